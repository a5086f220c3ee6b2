/*
 * Builds the member page: a filter bar over three tabs holding the member list (qryM), the current
 * member's front-desk purchases (qryD) and their points adjustments (qryS). The list is read page
 * by page through m_pager and written straight back to the member table, limited to
 * kMemberColumns. Each move in the list reloads both detail sets and the member labels without a
 * date range; a detail page applies its dates only when its own 查询 button is pressed. Adding and
 * modifying run the editor dialog against qryM, so every post passes through qryMBeforePost, which
 * validates the row and fills its calculated columns. qryType caches the member types for
 * typeName.
 */
#include "masterdata/Member.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "masterdata/MemberAdj.h"
#include "masterdata/MemberData.h"
#include "masterdata/MemberMdy.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DisplayFormat.h"
#include "widgets/KeyNav.h"
#include "widgets/KitIcons.h"
#include "widgets/PagedList.h"
#include "widgets/PickerEdit.h"
#include "widgets/ToolBar.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The member columns the editor writes. Points earned (hjscore), spending
// (hjje) and the card dates belong to the front desk and the adjustments:
// a change in the editor never writes back what it loaded of them.
const QStringList kMemberColumns = {
    QStringLiteral("membercode"), QStringLiteral("membername"), QStringLiteral("typeno"),
    QStringLiteral("sex"),        QStringLiteral("phone"),      QStringLiteral("addr"),
    QStringLiteral("email"),      QStringLiteral("sfz"),        QStringLiteral("birthday"),
    QStringLiteral("qcscore"),    QStringLiteral("state"),      QStringLiteral("mm"),
    QStringLiteral("createdate")};

// "日期" [start] "至" [end] "查询" and, at the right, whose details these are.
QWidget* DateBar(QWidget* parent, DateEdit*& start, DateEdit*& end, QPushButton*& query, QLabel*& member,
                 const QString& suffix) {
    auto* bar = new QWidget(parent);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    start = new DateEdit(bar);
    start->setObjectName(QStringLiteral("edtSDT") + suffix);
    // The start is set to the first second of its day and the end to the last, so the range takes
    // in the whole of both end days.
    start->setTimeOfDay(QTime(0, 0, 0));
    end = new DateEdit(bar);
    end->setObjectName(QStringLiteral("edtEDT") + suffix);
    end->setTimeOfDay(QTime(23, 59, 59));
    query = new QPushButton(QStringLiteral("查询"), bar);
    member = new QLabel(bar);
    // The first bar has an empty suffix, so its label becomes lblMember1 while its date edits stay
    // edtSDT and edtEDT; the second bar gets "2" on every name.
    member->setObjectName(QStringLiteral("lblMember") + (suffix.isEmpty() ? QStringLiteral("1") : suffix));
    h->addWidget(new QLabel(QStringLiteral("日期"), bar));
    h->addWidget(start);
    h->addWidget(new QLabel(QStringLiteral("至"), bar));
    h->addWidget(end);
    h->addWidget(query);
    h->addStretch(1);
    h->addWidget(member);
    return bar;
}

} // namespace

// m_qD and m_qS read a member's details on the main connection; their rows are then copied into
// qryD and qryS.
TfrmMember::TfrmMember(QWidget* parent)
    : TfrmInBase(parent), qryType(dmMain->conn), m_qD(dmMain->conn), m_qS(dmMain->conn) {
    setObjectName(QStringLiteral("frmMember"));
    setWindowTitle(QStringLiteral("会员档案"));

    ToolBar1 = new ToolBar(this);
    btnType =
        ToolBar1->addButton(QStringLiteral("btnType"), QStringLiteral("类别设置"), QStringLiteral("folder"));
    ToolBar1->addSeparator();
    btnAppend =
        ToolBar1->addButton(QStringLiteral("btnAppend"), QStringLiteral("添加"), QStringLiteral("add"));
    btnMdy = ToolBar1->addButton(QStringLiteral("btnMdy"), QStringLiteral("修改"), QStringLiteral("edit"));
    btnDel = ToolBar1->addButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QStringLiteral("delete"));
    ToolBar1->addSeparator();
    btnAdj =
        ToolBar1->addButton(QStringLiteral("btnAdj"), QStringLiteral("积分调整"), QStringLiteral("edit"));
    // The button is created with the "edit" icon, which is then replaced by its own points icon.
    btnAdj->setIcon(QIcon(QStringLiteral(":/members/icons/points.svg")));

    // Filter bar.
    auto* pnlFilter = new QWidget(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    cboType = new QComboBox(pnlFilter);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->setMinimumWidth(150);
    edtCon = new QLineEdit(pnlFilter);
    edtCon->setObjectName(QStringLiteral("edtCon"));
    edtCon->setMinimumWidth(220);
    btnQuery = new QPushButton(KitIcon(QStringLiteral("find")), QStringLiteral("查询"), pnlFilter);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnQuery->setAutoDefault(false);
    lblMore = new QLabel(pnlFilter);
    lblMore->setObjectName(QStringLiteral("lblMore"));
    btnAll = new QPushButton(QStringLiteral("列出全部"), pnlFilter);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnAll->setAutoDefault(false);
    auto* filter = new QHBoxLayout(pnlFilter);
    filter->setContentsMargins(10, 8, 10, 4);
    filter->setSpacing(8);
    filter->addWidget(new QLabel(QStringLiteral("会员类别"), pnlFilter));
    filter->addWidget(cboType);
    filter->addSpacing(12);
    filter->addWidget(new QLabel(QStringLiteral("卡号、名称或电话"), pnlFilter));
    filter->addWidget(edtCon);
    filter->addWidget(btnQuery);
    filter->addStretch(1);
    filter->addWidget(lblMore);
    filter->addWidget(btnAll);
    EnterMovesFocus({cboType, edtCon});
    setTabOrder(cboType, edtCon);
    setTabOrder(edtCon, btnQuery);

    // Pages.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* tsList = new QWidget;
    grid = new DataGrid(tsList);
    grid->setObjectName(QStringLiteral("grid"));
    auto* listLayout = new QVBoxLayout(tsList);
    listLayout->setContentsMargins(6, 6, 6, 6);
    listLayout->addWidget(grid);
    PageControl1->addTab(tsList, QStringLiteral("会员列表"));

    auto* tsSales = new QWidget;
    DBGridEh1 = new DataGrid(tsSales);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    auto* salesLayout = new QVBoxLayout(tsSales);
    salesLayout->setContentsMargins(6, 8, 6, 6);
    salesLayout->setSpacing(6);
    // The empty suffix gives this bar's widgets the unsuffixed names (see DateBar).
    salesLayout->addWidget(DateBar(tsSales, edtSDT, edtEDT, BitBtn1, lblMember1, {}));
    salesLayout->addWidget(DBGridEh1, 1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    PageControl1->addTab(tsSales, QStringLiteral("消费明细"));

    auto* tsAdj = new QWidget;
    DBGridEh2 = new DataGrid(tsAdj);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    auto* adjLayout = new QVBoxLayout(tsAdj);
    adjLayout->setContentsMargins(6, 8, 6, 6);
    adjLayout->setSpacing(6);
    adjLayout->addWidget(DateBar(tsAdj, edtSDT2, edtEDT2, BitBtn2, lblMember2, QStringLiteral("2")));
    adjLayout->addWidget(DBGridEh2, 1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    PageControl1->addTab(tsAdj, QStringLiteral("积分调整记录"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(pnlFilter);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 8);
    body->addWidget(PageControl1, 1);
    layout->addLayout(body, 1);

    // The member list: written by the editor's post and by "删除".
    qryM.setFields(
        {{QStringLiteral("_typename"), FieldType::Text}, {QStringLiteral("_score"), FieldType::Float}});
    // Only kMemberColumns are written, keyed on membercode; calculated columns such as _typename
    // and _score, and hjscore, never reach the table.
    qryM.setUpdateTable(&dmMain->conn, QStringLiteral("member"), {QStringLiteral("membercode")},
                        RecordSet::UpdateMode::Immediate, kMemberColumns);
    // Every new row starts with the state "正常".
    qryM.onNewRecord = [](RecordSet& rs) { rs.setField(QStringLiteral("state"), QStringLiteral("正常")); };
    // When qryMBeforePost returns false, the post is refused.
    qryM.beforePost = [this](RecordSet& rs) { return qryMBeforePost(rs); };
    qryM.afterScroll = [this](RecordSet&) { qryMAfterScroll(); };
    grid->setColumns({
        Column("membercode", "会员卡号"),
        Column("membername", "会员名称"),
        Column("_typename", "会员类别"),
        Column("phone", "电话"),
        Column("_score", "当前积分"),
        Column("hjje", "累计消费金额").withFormat("0.00"),
        Column("state", "状态"),
        Column("addr", "地址"),
        Column("sex", "性别"),
        Column("email", "Email"),
        Column("sfz", "身份证号"),
        Column("birthday", "出生日期").withFormat("yyyy-MM-dd"),
        Column("createdate", "创建日期").withFormat("yyyy-MM-dd"),
        Column("mm", "备注"),
    });
    grid->setRecordSet(&qryM);
    // Only kFirstRows members are read at first; the rest are read when the grid reaches the end
    // of them, or all at once through 列出全部.
    m_pager = new PagedList(&qryM, dmMain->conn, PagedList::Mode::OnDemand, this);
    m_pager->firstPageSize = kFirstRows;
    ReadRestFromGrid(m_pager, grid);

    DBGridEh1->setColumns({
        Column("djdate", "单据时间").withFooter(FooterText("合计")),
        Column("djno", "单据编号"),
        Column("spno", "商品编码"),
        Column("spname", "商品名称"),
        Column("spmodal", "商品型号"),
        Column("spdw", "商品单位"),
        Column("sl", "数量").withFooter(FooterSum()),
        Column("price", "单价").withFormat("0.00"),
        Column("je", "金额").withFormat("0.00").withFooter(FooterSum("0.00")),
        Column("opertype", "销售类型"),
    });
    DBGridEh1->setRecordSet(&qryD);
    DBGridEh2->setColumns({
        Column("addate", "调整时间").withWidth(170),
        Column("ad_psn", "调整人").withWidth(110),
        Column("adscore", "调整积分").withWidth(110),
        Column("admm", "调整备注").withWidth(320),
    });
    DBGridEh2->setRecordSet(&qryS);

    connect(btnType, &QToolButton::clicked, this, &TfrmMember::btnTypeClick);
    connect(btnAppend, &QToolButton::clicked, this, &TfrmMember::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &TfrmMember::btnMdyClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmMember::btnDelClick);
    connect(btnAdj, &QToolButton::clicked, this, &TfrmMember::btnAdjClick);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMember::btnQueryClick);
    connect(btnAll, &QPushButton::clicked, m_pager, &PagedList::fetchAll);
    // The explicit buttons pass true, so the page's date range applies; the reloads after a scroll
    // pass false.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { QueryConsumption(true); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { QueryAdjustments(true); });
    connect(grid, &DataGrid::doubleClicked, this, [this](int row) {
        // A negative row means no row was hit, and nothing is opened.
        if (row >= 0)
            btnMdyClick();
    });
    connect(m_pager, &PagedList::moreChanged, this, [this](bool more) {
        // The notice and 列出全部 are visible only while the pager reports unread members.
        lblMore->setText(more ? QStringLiteral("已列出前%1名会员").arg(kFirstRows) : QString());
        lblMore->setVisible(more);
        btnAll->setVisible(more);
    });
    // Both stay hidden until the pager first reports more rows.
    lblMore->setVisible(false);
    btnAll->setVisible(false);
    setFocusProxy(edtCon);
}

TfrmMember::~TfrmMember() {
    // The record sets are members and are destroyed before the child grids; unbinding here keeps
    // the grids from holding pointers to them.
    grid->setRecordSet(nullptr);
    DBGridEh1->setRecordSet(nullptr);
    DBGridEh2->setRecordSet(nullptr);
}

void TfrmMember::showEvent(QShowEvent* event) {
    TfrmInBase::showEvent(event);
    // FormShow runs on the first show only; later shows keep the filter, the dates and the list as
    // the user left them.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmMember::FormShow() {
    PageControl1->setCurrentIndex(0);
    const QDate today = QDate::currentDate();
    // Both date ranges run from the first of the current month to today; on the 15th this gives
    // the 1st to the 15th.
    const QDate first(today.year(), today.month(), 1);
    edtSDT->setDate(first);
    edtSDT2->setDate(first);
    edtEDT->setDate(today);
    edtEDT2->setDate(today);
    // The combo must be filled before btnQueryClick reads its current type.
    LoadTypeCombo();
    btnQueryClick();
}

bool TfrmMember::CanClosePage() {
    // The cached type list is released, and closing is always allowed; typeName reopens it if
    // needed.
    qryType.close();
    return true;
}

void TfrmMember::LoadTypeCombo() {
    cboType->clear();
    // "全部" carries an empty key; btnAppendClick uses that same empty test to leave the new
    // member's type unset.
    cboType->addItem(QStringLiteral("全部"), QString());
    // The shared query is closed again so that other code can reuse it.
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select * from membertype order by typeno"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        cboType->addItem(q.fieldText(QStringLiteral("typename")), q.fieldText(QStringLiteral("typeno")));
    q.close();
    // The selection returns to 全部 on every reload, including the one after the type editor.
    cboType->setCurrentIndex(0);
}

void TfrmMember::btnQueryClick() {
    // Reopened on each query so that type names changed in the meantime appear in rows posted
    // later.
    qryType.close();
    qryType.setSql(QStringLiteral("select * from membertype"));
    qryType.open();
    QueryMembers();
}

void TfrmMember::QueryMembers() {
    const QString typeno = cboType->currentData().toString();
    const QString text = edtCon->text();
    const MemberQuery s = MemberListQuery(typeno, text);
    m_pager->open(s.columns, s.from, s.where, s.binds, s.key, s.keyField);
    // An empty list leaves no current row to scroll to, so the previous member's details and
    // labels are cleared here.
    if (qryM.isEmpty()) {
        qryD.close();
        qryS.close();
        updateMemberLabels();
    }
}

void TfrmMember::qryMAfterScroll() {
    if (qryM.state() == RecordSet::State::Insert)
        return; // a member being added has no details yet
    // The scroll reload ignores the dates; the page's button applies them.
    QueryConsumption(false);
    QueryAdjustments(false);
    updateMemberLabels();
}

void TfrmMember::updateMemberLabels() {
    QString text;
    // The label stays blank for an empty list and for a member still being added.
    if (!qryM.isEmpty() && qryM.state() != RecordSet::State::Insert)
        text =
            QStringLiteral("会员：") + PickerEdit::BracketText(qryM.fieldText(QStringLiteral("membercode")),
                                                               qryM.fieldText(QStringLiteral("membername")));
    lblMember1->setText(text);
    lblMember2->setText(text);
}

void TfrmMember::QueryConsumption(bool withRange) {
    // Without a member, nothing is loaded and the previous rows remain.
    if (qryM.isEmpty())
        return;
    // Without withRange the range stays default-constructed; the date edits are read only when
    // requested.
    MemberDateRange range;
    if (withRange)
        range = {edtSDT->dbText(), edtEDT->dbText()};
    OpenMemberSales(m_qD, qryM.fieldText(QStringLiteral("membercode")), range);
    // The rows are copied into qryD and m_qD is closed, so the same query is reused on every move.
    qryD.load(m_qD);
    m_qD.close();
}

void TfrmMember::QueryAdjustments(bool withRange) {
    if (qryM.isEmpty())
        return;
    MemberDateRange range;
    if (withRange)
        range = {edtSDT2->dbText(), edtEDT2->dbText()};
    OpenMemberAdjustments(m_qS, qryM.fieldText(QStringLiteral("membercode")), range);
    qryS.load(m_qS);
    m_qS.close();
}

QString TfrmMember::typeName(const QString& typeno) {
    // The cache is opened lazily, for example after CanClosePage closed it.
    if (!qryType.isOpen()) {
        qryType.setSql(QStringLiteral("select * from membertype"));
        qryType.open();
    }
    // The search runs linearly over the cached rows; an unknown typeno yields an empty string.
    const int code = qryType.fieldIndex(QStringLiteral("typeno"));
    const int name = qryType.fieldIndex(QStringLiteral("typename"));
    for (const auto& row : qryType.rows())
        if (row.value(code).toString() == typeno)
            return row.value(name).toString();
    return {};
}

bool TfrmMember::qryMBeforePost(RecordSet& rs) {
    const QString code = rs.fieldText(QStringLiteral("membercode"));
    const QString name = rs.fieldText(QStringLiteral("membername"));
    // Code, name and type are checked in that order; the first missing one shows its message and
    // refuses the post.
    if (code.isEmpty()) {
        Messages::information(QStringLiteral("会员卡号不能为空"));
        return false;
    }
    if (name.isEmpty()) {
        Messages::information(QStringLiteral("会员名称不能为空"));
        return false;
    }
    const QString typeno = rs.fieldText(QStringLiteral("typeno"));
    if (typeno.isEmpty()) {
        Messages::information(QStringLiteral("会员类别不能为空"));
        return false;
    }
    // The editor asks about a duplicate name itself; its answer stands.
    const bool answered = m_editor && m_editor->NameConfirmed(code, name);
    // MemberNameExists is consulted only when the editor has not already confirmed this code and
    // name.
    if (!answered && MemberNameExists(code, name) &&
        !Messages::question(QStringLiteral("相同名称的会员已存在，继续保存吗？")))
        return false;
    // A duplicate code is checked only on insert; modifying disables the code field, so the key
    // cannot change.
    if (rs.state() == RecordSet::State::Insert &&
        RecordExists(QStringLiteral("member"), QStringLiteral("membercode"), code)) {
        Messages::information(QStringLiteral("会员编码已存在，不能重复"));
        return false;
    }
    // A new card is dated now, in the list as in the database.
    if (rs.state() == RecordSet::State::Insert && rs.fieldText(QStringLiteral("createdate")).isEmpty())
        rs.setField(QStringLiteral("createdate"), DateTimeToDb(QDateTime::currentDateTime()));
    // The calculated fields of the row as it will be.
    const QString tname = typeName(typeno);
    rs.setField(QStringLiteral("_typename"), tname.isEmpty() ? QVariant() : QVariant(tname));
    rs.setField(QStringLiteral("_score"), VariantToFloat(rs.field(QStringLiteral("qcscore"))) +
                                              VariantToFloat(rs.field(QStringLiteral("hjscore"))));
    return true;
}

void TfrmMember::btnTypeClick() {
    // The combo is reloaded afterwards so that types added or renamed in the modal editor appear.
    ShowModalForm(QStringLiteral("TfrmMemberType"));
    LoadTypeCombo();
}

void TfrmMember::btnAppendClick() {
    TfrmMemberMdy dlg(this);
    // m_editor points at the dialog only while it is open, so qryMBeforePost can ask it about a
    // duplicate name; it is cleared before the dialog is destroyed at the end of the scope.
    m_editor = &dlg;
    dlg.setWindowTitle(QStringLiteral("添加会员信息"));
    dlg.EditMode = 1;
    dlg.TargetQuery = &qryM;
    const QString key = cboType->currentData().toString();
    // A type chosen in the filter is preset for the new member; 全部 leaves the type empty.
    if (!key.isEmpty())
        dlg.edtType->setValue(key, cboType->currentText());
    dlg.exec();
    m_editor = nullptr;
    // The details and labels are refreshed for whichever row is now current, whether or not a
    // member was added.
    qryMAfterScroll();
}

void TfrmMember::btnMdyClick() {
    if (qryM.isEmpty()) {
        Messages::information(QStringLiteral("请选择会员"));
        return;
    }
    TfrmMemberMdy dlg(this);
    m_editor = &dlg;
    dlg.setWindowTitle(QStringLiteral("修改会员信息"));
    dlg.EditMode = 2;
    dlg.TargetQuery = &qryM;
    // The card number is locked, so a modify never changes the key.
    dlg.edtNo->setEnabled(false);
    dlg.FillEditor();
    dlg.edtName->setFocus();
    dlg.exec();
    m_editor = nullptr;
    // Only the labels are refreshed, since the name may have changed; the details are keyed on the
    // code, which stays the same.
    updateMemberLabels();
}

void TfrmMember::btnDelClick() {
    if (qryM.isEmpty()) {
        Messages::information(QStringLiteral("请选择会员"));
        return;
    }
    try {
        // Both the in-use check and the delete run inside the try, so a database error in either
        // is reported with its text.
        if (MemberInUse(qryM.fieldText(QStringLiteral("membercode")))) {
            Messages::information(QStringLiteral("会员正在使用，不能删除"));
            return;
        }
        if (!Messages::question(QStringLiteral("确定要删除吗？")))
            return;
        // The removal is written to the member table through the list's update binding.
        qryM.remove();
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("删除失败(") + ErrorText(e) + u')');
        return;
    }
    if (qryM.isEmpty()) {
        qryD.close();
        qryS.close();
        updateMemberLabels();
    }
}

void TfrmMember::btnAdjClick() {
    if (qryM.isEmpty())
        return;
    TfrmMemberAdj dlg(this);
    // The dialog shows the same calculated score that the grid displays.
    dlg.lblScore->setText(GeneralNumberText(qryM.fieldFloat(QStringLiteral("_score"))));
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString code = qryM.fieldText(QStringLiteral("membercode"));
    try {
        AdjustScore(code, dlg.cboMm->currentText(), dlg.AdjValue);
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')', QStringLiteral("错误"));
    }
    // Whatever the outcome: the list again, on the same member.
    const int row = qryM.recNo();
    m_pager->reopen();
    if (!qryM.locate(QStringLiteral("membercode"), code) && row >= 0)
        qryM.seek(std::min(row, qryM.recordCount() - 1));
    if (qryM.isEmpty()) {
        qryD.close();
        qryS.close();
        updateMemberLabels();
    }
}

REGISTER_FORM_CLASS(TfrmMember);

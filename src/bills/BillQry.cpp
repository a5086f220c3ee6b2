/*
 * A bill query dialog for one list kind. The user sets a date range, an optional supplier, a bill
 * number range, a state and an operator; the dialog lists the matching bills and shows the current
 * bill's lines beneath them. btnQueryClick fills qryM through OpenBillList, and every scroll of
 * qryM calls ShowLines, which reloads qryD for that bill's pid. ShowLines uses the voided flag
 * saved by the last query, not the combo's current text. Choosing a bill by button, F3, Enter or
 * double-click stores SelPid and SelVoided and accepts; done unhooks the scroll callback and
 * closes both sets before the base closes the dialog.
 */
#include "bills/BillQry.h"

#include "app/MainDM.h"
#include "bills/SelSeller.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/KeyNav.h"
#include "widgets/PickerEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// These are the combo's only items. btnQueryClick compares the current text against kVoided, so
// editing either string changes both the choice shown and the filter.
const QString kNormal = QStringLiteral("正常");
const QString kVoided = QStringLiteral("作废");

// The caption column is right-aligned in both layouts, so the caption text ends right next to the
// count in the column after it.
QVector<GridColumn> BillColumns(bool withSeller) {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    QVector<GridColumn> c;
    if (withSeller) {
        // "条数：" stands right beside the count under the supplier.
        c << Column("djdate", "单据日期").withFormat("yyyy-MM-dd").withWidth(100)
          << Column("djno", "单据编号").withWidth(120).withAlignment(right).withFooter(FooterText("条数："))
          << Column("sellername", "厂商").withWidth(200).withFooter(FooterCount());
    } else {
        // Without a supplier column the count goes under the bill number.
        c << Column("djdate", "单据日期")
                 .withFormat("yyyy-MM-dd")
                 .withWidth(100)
                 .withAlignment(right)
                 .withFooter(FooterText("条数："))
          << Column("djno", "单据编号").withWidth(120).withFooter(FooterCount());
    }
    // These columns follow whichever layout came first; the amount column sums its values in the
    // footer in 0.00 form.
    c << Column("hjje", "合计金额").withFormat("0.00").withWidth(100).withFooter(FooterSum("0.00"))
      << Column("psn_dj", "操作员").withWidth(90) << Column("mm", "摘要").withWidth(240);
    return c;
}

// The "合计：" caption sits under the unit column, so it stands just before the quantity and amount
// sums.
QVector<GridColumn> LineColumns() {
    return {
        Column("spno", "商品编码").withWidth(110),
        Column("spname", "商品名称").withWidth(200),
        Column("spmodal", "商品型号").withWidth(110),
        Column("spdw", "商品单位").withWidth(70).withFooter(FooterText("合计：")),
        Column("sl", "数量").withWidth(80).withFooter(FooterSum()),
        Column("price", "单价").withFormat("0.00").withWidth(90),
        Column("je", "金额").withFormat("0.00").withWidth(100).withFooter(FooterSum("0.00")),
    };
}

// Moves the focus to the next control of the window as Tab would between
// controls. (Tab itself moves between the year, month and day of a date box.)
void FocusNext(QWidget* from) {
    QWidget* window = from->window();
    // The walk starts after from and stops once it wraps back to from, so the focus stays put when
    // no other control qualifies.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        // Skips controls outside this window and from's own children, such as the inner edit of a
        // date box. It also skips widgets that hand their focus to a proxy, since the proxy is
        // reached on its own.
        if (!window->isAncestorOf(w) || from->isAncestorOf(w) || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisibleTo(window) || !w->isEnabled())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

// Right-aligned so each caption sits against the box to its right in the condition grid.
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TfrmBillQry::TfrmBillQry(const BillListKind& kind, QWidget* parent) : TfrmModalBase(parent), m_kind(kind) {
    setWindowTitle(QStringLiteral("查询单据"));

    // Conditions, created in the order Enter walks through them.
    gbQuery = new QGroupBox(QStringLiteral("查询条件"), this);
    gbQuery->setObjectName(QStringLiteral("gbQuery"));
    edtSDT = new DateEdit(gbQuery);
    edtSDT->setObjectName(QStringLiteral("edtSDT"));
    // The start box carries 00:00:00 and the end box 23:59:59, so a range whose two dates are
    // equal can span that whole day.
    edtSDT->setTimeOfDay(QTime(0, 0, 0));
    edtEDT = new DateEdit(gbQuery);
    edtEDT->setObjectName(QStringLiteral("edtEDT"));
    edtEDT->setTimeOfDay(QTime(23, 59, 59));
    if (m_kind.withSeller) {
        edtSeller = new PickerEdit(gbQuery);
        edtSeller->setObjectName(QStringLiteral("edtSeller"));
        // Only the supplier name is shown, and Delete empties the box. btnQueryClick reads the
        // stored code, not the shown text.
        edtSeller->setDisplay(PickerEdit::Display::NameOnly);
        edtSeller->setClearOnDelete(true);
        edtSeller->setPlaceholderText(QStringLiteral("全部厂商"));
    }
    edtDjno = new QLineEdit(gbQuery);
    edtDjno->setObjectName(QStringLiteral("edtDjno"));
    edtDjno2 = new QLineEdit(gbQuery);
    edtDjno2->setObjectName(QStringLiteral("edtDjno2"));
    cboState = new QComboBox(gbQuery);
    cboState->setObjectName(QStringLiteral("cboState"));
    cboState->addItems({kNormal, kVoided});
    cboState->setCurrentIndex(0);
    edtOper = new QLineEdit(gbQuery);
    edtOper->setObjectName(QStringLiteral("edtOper"));
    btnQuery = new QPushButton(QStringLiteral("查询[F2]"), gbQuery);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnBrowse = new QPushButton(QStringLiteral("查看[F3]"), gbQuery);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnClose = new QPushButton(QStringLiteral("关闭[ESC]"), gbQuery);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    for (QWidget* w : std::initializer_list<QWidget*>{edtSDT, edtEDT, edtDjno, edtDjno2})
        w->setFixedWidth(130);
    cboState->setFixedWidth(80);
    edtOper->setFixedWidth(110);

    // Row 0 holds the dates and the supplier, which spans columns 5 to 7; row 1 holds the numbers,
    // the state and the operator. Column 8 stretches, which pushes the button column 9 (spanning
    // both rows) to the right edge.
    auto* g = new QGridLayout(gbQuery);
    g->setContentsMargins(10, 8, 10, 8);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(8);
    g->addWidget(Caption(QStringLiteral("日期[F1]"), gbQuery), 0, 0);
    g->addWidget(edtSDT, 0, 1);
    g->addWidget(Caption(QStringLiteral("至"), gbQuery), 0, 2);
    g->addWidget(edtEDT, 0, 3);
    if (edtSeller) {
        g->addWidget(Caption(QStringLiteral("厂商"), gbQuery), 0, 4);
        g->addWidget(edtSeller, 0, 5, 1, 3);
    }
    g->addWidget(Caption(QStringLiteral("单号"), gbQuery), 1, 0);
    g->addWidget(edtDjno, 1, 1);
    g->addWidget(Caption(QStringLiteral("至"), gbQuery), 1, 2);
    g->addWidget(edtDjno2, 1, 3);
    g->addWidget(Caption(QStringLiteral("状态"), gbQuery), 1, 4);
    g->addWidget(cboState, 1, 5);
    g->addWidget(Caption(QStringLiteral("操作员"), gbQuery), 1, 6);
    g->addWidget(edtOper, 1, 7);
    g->setColumnStretch(8, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* b : {btnQuery, btnBrowse, btnClose}) {
        b->setFixedHeight(32);
        b->setMinimumWidth(96);
        // With no auto-default button, Enter is never turned into a button press by the dialog;
        // FormEnter alone decides what Enter does.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    g->addLayout(buttons, 0, 9, 2, 1, Qt::AlignVCenter);

    // The bills, and under them the lines of the current one.
    qryM = new RecordSet;
    qryD = new RecordSet;
    gbBills = new QGroupBox(QStringLiteral("单据信息[F4]"), this);
    gbBills->setObjectName(QStringLiteral("gbBills"));
    grid = new DataGrid(gbBills);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setIndicatorVisible(true);
    grid->setColumns(BillColumns(m_kind.withSeller));
    // The memo takes the room that is left.
    grid->view()->horizontalHeader()->setSectionResizeMode(grid->columnOfField("mm"), QHeaderView::Stretch);
    grid->setRecordSet(qryM);
    auto* billLayout = new QVBoxLayout(gbBills);
    billLayout->setContentsMargins(6, 8, 6, 6);
    billLayout->addWidget(grid);

    gbLines = new QGroupBox(QStringLiteral("商品列表"), this);
    gbLines->setObjectName(QStringLiteral("gbLines"));
    gridD = new DataGrid(gbLines);
    gridD->setObjectName(QStringLiteral("gridD"));
    // The line grid never takes the focus, so FocusNext and the function keys skip it; it only
    // follows the bill list.
    gridD->setFocusPolicy(Qt::NoFocus);
    gridD->view()->setFocusPolicy(Qt::NoFocus);
    gridD->setColumns(LineColumns());
    gridD->view()->horizontalHeader()->setSectionResizeMode(gridD->columnOfField("spname"),
                                                             QHeaderView::Stretch);
    gridD->setRecordSet(qryD);
    auto* lineLayout = new QVBoxLayout(gbLines);
    lineLayout->setContentsMargins(6, 8, 6, 6);
    lineLayout->addWidget(gridD);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    split->addWidget(gbBills);
    split->addWidget(gbLines);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->addWidget(gbQuery);
    root->addWidget(split, 1);
    // The window is wider when the supplier column is present.
    resize(m_kind.withSeller ? 980 : 900, 620);

    // This hook is set before the first query, so the initial load already shows the first bill's
    // lines.
    qryM->afterScroll = [this](RecordSet&) { ShowLines(); };
    connect(btnQuery, &QPushButton::clicked, this, &TfrmBillQry::btnQueryClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmBillQry::btnBrowseClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A negative row is ignored, so only a double-click on a bill opens it.
    connect(grid, &DataGrid::doubleClicked, this, [this](int row) {
        if (row >= 0)
            btnBrowseClick();
    });
    // Another state lists other tables: the list follows at once, so that
    // what is shown always is what the state says.
    connect(cboState, &QComboBox::currentIndexChanged, this, [this](int) { btnQueryClick(); });
    if (edtSeller) {
        connect(edtSeller, &PickerEdit::buttonClicked, this, &TfrmBillQry::edtSellerButtonClick);
    }
    // KeyPreview passes keys to FormKeyDown before the focused control sees them; a true result
    // consumes the key.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return FormKeyDown(e, target); });

    // Today's bills.
    edtSDT->setDate(QDate::currentDate());
    edtEDT->setDate(QDate::currentDate());
    btnQueryClick();
    grid->view()->setFocus();
}

TfrmBillQry::~TfrmBillQry() {
    // The grids are detached first, so they never hold pointers to deleted record sets.
    grid->setRecordSet(nullptr);
    gridD->setRecordSet(nullptr);
    delete qryM;
    delete qryD;
}

void TfrmBillQry::done(int result) {
    // The hook is cleared first, so closing qryM cannot call ShowLines and reload qryD while the
    // dialog is closing.
    qryM->afterScroll = nullptr;
    qryM->close();
    qryD->close();
    TfrmModalBase::done(result);
}

// The text conditions are trimmed, so a box holding only spaces counts the same as an empty one.
void TfrmBillQry::btnQueryClick() {
    BillListFilter f;
    f.sdt = edtSDT->dbText();
    f.edt = edtEDT->dbText();
    f.djnoFrom = edtDjno->text().trimmed();
    f.djnoTo = edtDjno2->text().trimmed();
    if (edtSeller)
        f.sellerno = edtSeller->code();
    f.oper = edtOper->text().trimmed();
    f.voided = cboState->currentText() == kVoided;

    Query q(dmMain->conn);
    OpenBillList(q, m_kind, f);
    // This must be stored before load, because load moves to the first bill and ShowLines reads
    // m_listedVoided for that bill's lines.
    m_listedVoided = f.voided;
    qryM->load(q); // the first bill's lines follow (afterScroll)
    // An empty result may not scroll, so the previous bill's lines are cleared here instead of
    // being left on screen.
    if (qryM->isEmpty())
        qryD->close();
}

void TfrmBillQry::ShowLines() {
    // A negative recNo means there is no current bill.
    if (qryM->isEmpty() || qryM->recNo() < 0) {
        qryD->close();
        return;
    }
    Query q(dmMain->conn);
    // Lines are read with the state of the listing, so they come from the same tables as the bill
    // they belong to.
    OpenBillLines(q, qryM->field(QStringLiteral("pid")).toInt(), m_listedVoided);
    qryD->load(q);
}

void TfrmBillQry::btnBrowseClick() {
    // With no bill chosen, SelPid and SelVoided keep their earlier values.
    if (qryM->isEmpty() || qryM->recNo() < 0)
        return; // nothing to choose: the dialog stays open
    SelPid = qryM->field(QStringLiteral("pid")).toInt();
    // This comes from the last query, which matches the list the pid was taken from.
    SelVoided = m_listedVoided;
    accept();
}

void TfrmBillQry::edtSellerButtonClick() {
    if (!edtSeller)
        return;
    TfrmSelSeller dlg(this);
    // If the picker is cancelled, the supplier box keeps its current value.
    if (dlg.exec() != QDialog::Accepted)
        return;
    edtSeller->setValue(dlg.SelCode, dlg.SelName);
    edtSeller->setFocus();
}

bool TfrmBillQry::FormKeyDown(QKeyEvent* e, QWidget* target) {
    // A plain Enter is handled before the modifier check below.
    if (IsPlainEnter(e))
        return FormEnter(target);
    // Any Ctrl or Alt combination passes through unhandled. For example, Ctrl+F2 does not run the
    // query; only the bare key or Shift+key does.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (e->key()) {
    case Qt::Key_Escape:
        btnClose->click();
        return true;
    case Qt::Key_F1:
        edtSDT->setFocus();
        return true;
    case Qt::Key_F2:
        btnQuery->click();
        return true;
    case Qt::Key_F3:
        btnBrowse->click();
        return true;
    case Qt::Key_F4:
        grid->view()->setFocus();
        return true;
    default:
        return false;
    }
}

bool TfrmBillQry::FormEnter(QWidget* target) {
    // A focused button is pressed; Enter on the bill list opens the bill.
    if (auto* b = qobject_cast<QAbstractButton*>(target)) {
        b->click();
        return true;
    }
    // The check covers both the grid itself and its inner view, which is what actually holds the
    // focus.
    if (target == grid || grid->isAncestorOf(target)) {
        btnBrowseClick();
        return true;
    }
    // An empty supplier box opens its picker itself.
    if (edtSeller && target == edtSeller && edtSeller->isEmpty())
        return false;
    // Everywhere else Enter moves on (after the state box: the operator box).
    FocusNext(target);
    return true;
}

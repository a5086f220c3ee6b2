/*
 * Runs the opening-balance page: a grid over a RecordSet of bala rows, each joined with its item's
 * name, model, unit and bar code for display. Posting a row writes spno, qcsl and qcje straight to
 * bala, keyed by spno. ADOQuery1BeforePost refuses the row once bills exist, when the item is
 * unknown or already has a row, or when a value lies outside 0 to kMaxValue. Codes come in through
 * gridEditorEnter, PickGoods and SetGoods, which use zero-delay timers to hold dialogs and focus
 * moves until the cell editor has closed. m_storedSpno, set by StateChanged, lets the duplicate
 * check skip an unchanged code.
 */
#include "bills/Qcye.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "bills/SelGoods.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/ToolBar.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString kSpno = QStringLiteral("spno");
const QString kQcsl = QStringLiteral("qcsl");
const QString kQcje = QStringLiteral("qcje");

const QString kRefused = QStringLiteral("系统已开始业务，不允许操作");

// The underscore fields are for display only; the update list passed to setUpdateTable writes just
// spno, qcsl and qcje.
QList<FieldDef> BalanceFields() {
    return {{kSpno, FieldType::Text},
            {kQcsl, FieldType::Float},
            {kQcje, FieldType::Float},
            {QStringLiteral("_spname"), FieldType::Text},
            {QStringLiteral("_spmodal"), FieldType::Text},
            {QStringLiteral("_spdw"), FieldType::Text},
            {QStringLiteral("_barcode"), FieldType::Text}};
}

// What is wrong with a typed opening value; "" when it is fine.
QString CheckValue(const QVariant& v, const QString& what) {
    // An invalid (empty) value counts as 0, so an emptied box passes this check;
    // ADOQuery1BeforePost later stores 0 for it.
    const double x = v.isValid() ? v.toDouble() : 0;
    if (x < 0)
        return what + QStringLiteral("不能小于0");
    // For example, 100000000 fails, and the limit is shown without decimals as 99999999.
    if (x > TfrmQcye::kMaxValue)
        return what + QStringLiteral("不能大于") + QString::number(TfrmQcye::kMaxValue, 'f', 0);
    return {};
}

} // namespace

TfrmQcye::TfrmQcye(QWidget* parent) : TfrmInBase(parent) {
    setObjectName(QStringLiteral("frmQcye"));
    setWindowTitle(QStringLiteral("期初余额"));

    ToolBar1 = new ToolBar(this);
    btnAppend =
        ToolBar1->addButton(QStringLiteral("btnAppend"), QStringLiteral("添加"), QStringLiteral("add"));
    btnMdy = ToolBar1->addButton(QStringLiteral("btnMdy"), QStringLiteral("修改"), QStringLiteral("edit"));
    btnDel = ToolBar1->addButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QStringLiteral("delete"));
    ToolBar1->addSeparator();
    btnSave = ToolBar1->addButton(QStringLiteral("btnSave"), QStringLiteral("保存"), QStringLiteral("save"));
    btnCancel =
        ToolBar1->addButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), QStringLiteral("cancel"));
    pnlTitle = new TitlePanel(QStringLiteral("期初余额"), this);

    gbGoods = new QGroupBox(
        QStringLiteral("商品列表(输入商品编码、名称、型号、简码或条码回车；F1获取焦点；F2选择)"), this);
    gbGoods->setObjectName(QStringLiteral("gbGoods"));
    const QColor blue(0, 0, 255);
    grid = new DataGrid(gbGoods);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setIndicatorVisible(true);
    grid->setColumns({
        Column("spno", "商品编码").withWidth(130).withEditButton().withTitleColor(blue),
        Column("_spname", "商品名称").withWidth(220).readOnlyColumn(),
        Column("_spmodal", "商品型号").withWidth(110).readOnlyColumn(),
        Column("_spdw", "商品单位").withWidth(70).readOnlyColumn(),
        Column("_barcode", "商品条码").withWidth(130).readOnlyColumn().withFooter(FooterText("合计：")),
        Column("qcsl", "期初数量").withWidth(100).withTitleColor(blue).withFooter(FooterSum()),
        Column("qcje", "期初金额").withFormat("0.00").withWidth(110).withTitleColor(blue).withFooter(
            FooterSum("0.00")),
    });
    // The name column takes the grid's spare width; the other columns keep the widths set above.
    grid->view()->horizontalHeader()->setSectionResizeMode(grid->columnOfField("_spname"), QHeaderView::Stretch);
    grid->setReadOnly(false);
    grid->setEnterMovesToNextCell(true);
    ADOQuery1 = new RecordSet(BalanceFields());
    // Rows are keyed by spno and written when posted; only the three listed fields go to bala.
    ADOQuery1->setUpdateTable(&dmMain->conn, QStringLiteral("bala"), {kSpno}, RecordSet::UpdateMode::Immediate,
                              {kSpno, kQcsl, kQcje});
    ADOQuery1->beforePost = [this](RecordSet& rs) { return ADOQuery1BeforePost(rs); };
    ADOQuery1->onNewRecord = [this](RecordSet& rs) { ADOQuery1NewRecord(rs); };
    ADOQuery1->onFieldChange = [this](RecordSet& rs, const QString& f) { ADOQuery1FieldChange(rs, f); };
    ADOQuery1->onStateChange = [this](RecordSet&) { StateChanged(); };
    grid->setRecordSet(ADOQuery1);
    grid->onEditorEnter = [this](int row, int column, const QString& text) {
        return gridEditorEnter(row, column, text);
    };
    auto* goodsLayout = new QVBoxLayout(gbGoods);
    goodsLayout->setContentsMargins(6, 8, 6, 6);
    goodsLayout->addWidget(grid);

    LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 8, 8, 8))->addWidget(gbGoods, 1);
    setFocusProxy(grid->view());

    connect(btnAppend, &QToolButton::clicked, this, &TfrmQcye::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &TfrmQcye::btnMdyClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmQcye::btnDelClick);
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QToolButton::clicked, this, &TfrmQcye::btnCancelClick);
    connect(grid, &DataGrid::editButtonClicked, this, [this](int, int) { PickGoods(QString()); });
    new KeyPreview(this, [this](QKeyEvent* e, QWidget*) { return FormKeyDown(e); });

    // The rows are loaded as soon as the page is built.
    FormShow();
}

TfrmQcye::~TfrmQcye() {
    // The grid is detached first, so it holds no pointer to the RecordSet deleted next.
    grid->setRecordSet(nullptr);
    delete ADOQuery1;
}

void TfrmQcye::FormShow() {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral(
        "select b.spno, b.qcsl, b.qcje, g.spname as _spname, g.spmodal as _spmodal, g.spdw as _spdw, "
        "g.barcode as _barcode from bala b left join goods g on b.spno=g.spno order by b.spno"));
    q.open();
    ADOQuery1->load(q);
    StateChanged();
}

bool TfrmQcye::FormKeyDown(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        grid->view()->setFocus();
        return true;
    }
    return false;
}

void TfrmQcye::StateChanged() {
    const bool browse = !ADOQuery1->isEditing();
    btnAppend->setEnabled(browse);
    btnMdy->setEnabled(browse);
    btnSave->setEnabled(!browse);
    btnCancel->setEnabled(!browse);
    // Entering edit records the code as stored, before any change, for the duplicate check. Insert
    // clears it, because a new row is always checked.
    if (ADOQuery1->state() == RecordSet::State::Edit)
        m_storedSpno = ADOQuery1->fieldText(kSpno); // before the first change of the row
    else if (ADOQuery1->state() == RecordSet::State::Insert)
        m_storedSpno.clear();
}

void TfrmQcye::ADOQuery1NewRecord(RecordSet& rs) {
    rs.setField(kQcsl, 0.0);
    rs.setField(kQcje, 0.0);
}

void TfrmQcye::ADOQuery1FieldChange(RecordSet& rs, const QString& field) {
    // Only a change of spno starts the lookup; changes to qcsl and qcje pass through.
    if (field.compare(kSpno, Qt::CaseInsensitive) != 0)
        return;
    // The item's name, model, unit and bar code follow its code.
    QVariant name, modal, unit, barcode;
    const QString code = rs.fieldText(kSpno);
    // An empty code, or a code not found in goods, leaves all four values invalid, which blanks
    // the descriptive columns.
    if (!code.isEmpty()) {
        // qryExec belongs to dmMain, so it is closed again after reading.
        Query& q = dmMain->qryExec;
        q.setSql(QStringLiteral("select spname, spmodal, spdw, barcode from goods where spno=:spno"));
        q.bind(QStringLiteral("spno"), code);
        q.open();
        if (!q.isEmpty()) {
            name = q.field(0);
            modal = q.field(1);
            unit = q.field(2);
            barcode = q.field(3);
        }
        q.close();
    }
    rs.setField(QStringLiteral("_spname"), name);
    rs.setField(QStringLiteral("_spmodal"), modal);
    rs.setField(QStringLiteral("_spdw"), unit);
    rs.setField(QStringLiteral("_barcode"), barcode);
}

bool TfrmQcye::ADOQuery1BeforePost(RecordSet& rs) {
    // The check runs here as well as in the buttons, so a row that is already in edit is refused
    // too once any bill exists.
    if (HasBills()) {
        Messages::information(kRefused);
        return false;
    }
    const QString code = rs.fieldText(kSpno);
    if (code.isEmpty()) {
        Messages::error(QStringLiteral("请选择商品"));
        return false;
    }
    if (!RecordExists(QStringLiteral("goods"), kSpno, code)) {
        Messages::error(QStringLiteral("商品不存在"));
        return false;
    }
    // Only a new row or a changed code can meet another row of the item;
    // a changed quantity or amount alone cannot.
    const bool isNew = rs.state() == RecordSet::State::Insert;
    // For example, a row stored as A001 whose quantity changes keeps code A001 and skips the
    // lookup. Changing its code to A002 while A002 already has a row is refused.
    if ((isNew || code != m_storedSpno) && RecordExists(QStringLiteral("bala"), kSpno, code)) {
        Messages::information(QStringLiteral("商品已存在"));
        return false;
    }
    // The first bad value stops the save, and its column becomes current so the user can correct
    // it.
    for (const auto& [field, what] : {std::pair{kQcsl, QStringLiteral("期初数量")},
                                      std::pair{kQcje, QStringLiteral("期初金额")}}) {
        const QString wrong = CheckValue(rs.field(field), what);
        if (!wrong.isEmpty()) {
            Messages::error(wrong);
            grid->setCurrentColumn(grid->columnOfField(field));
            return false;
        }
    }
    // An emptied box is no quantity: 0. The amount is money, to the cent.
    if (rs.isNull(kQcsl))
        rs.setField(kQcsl, 0.0);
    // The amount is stored rounded by RoundFixed to two decimals.
    rs.setField(kQcje, RoundFixed(rs.fieldFloat(kQcje), 2));
    return true;
}

bool TfrmQcye::Post() {
    // Without this, the value still in the open cell would be missing from the posted row.
    grid->commitEditor(); // the cell being typed goes into the row
    try {
        // post runs ADOQuery1BeforePost; a refusal or an exception leaves the row in edit.
        return ADOQuery1->post();
    } catch (const std::exception& e) {
        // The row stays in edit with everything typed.
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')');
        return false;
    }
}

void TfrmQcye::btnAppendClick() {
    if (HasBills()) {
        Messages::information(kRefused);
        return;
    }
    // A row in edit is saved first; if it is refused or fails, no new row is appended.
    if (!Post())
        return;
    ADOQuery1->append();
    grid->view()->setFocus();
    grid->setCurrentColumn(grid->columnOfField(kSpno));
}

void TfrmQcye::btnMdyClick() {
    // Nothing can be edited in an empty set or with no current row.
    if (ADOQuery1->isEmpty() || ADOQuery1->recNo() < 0)
        return;
    if (HasBills()) {
        Messages::information(kRefused);
        return;
    }
    ADOQuery1->edit();
    grid->view()->setFocus();
}

bool TfrmQcye::btnSaveClick() {
    if (!ADOQuery1->isEditing())
        return false;
    return Post();
}

void TfrmQcye::btnCancelClick() {
    ADOQuery1->cancel();
}

void TfrmQcye::btnDelClick() {
    if (ADOQuery1->isEmpty() || ADOQuery1->recNo() < 0)
        return;
    // An inserted row has no bala row yet, so it is only cancelled; this path does not check
    // HasBills.
    if (ADOQuery1->state() == RecordSet::State::Insert) {
        // A row not yet saved is only dropped.
        if (Messages::question(QStringLiteral("确定要删除吗？")))
            ADOQuery1->cancel();
        return;
    }
    if (HasBills()) {
        Messages::information(kRefused);
        return;
    }
    if (!Messages::question(QStringLiteral("确定要删除吗？")))
        return;
    try {
        // Any unsaved change is cancelled first, so remove acts on the stored row and not on one
        // in edit.
        ADOQuery1->cancel(); // a half-typed change of the row goes with it
        ADOQuery1->remove();
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("删除失败(") + ErrorText(e) + u')');
    }
}

bool TfrmQcye::CanClosePage() {
    grid->commitEditor();
    if (ADOQuery1->isEditing()) {
        // A modified row asks whether to save. An unmodified row, or the answer No, discards the
        // edit instead.
        if (ADOQuery1->isModified() && Messages::question(QStringLiteral("数据已修改，是否保存？"))) {
            if (!Post())
                return false; // refused or failed: the page stays with what was typed
        } else {
            ADOQuery1->cancel();
        }
    }
    // The page leaves its rows closed once it may close.
    ADOQuery1->close();
    return true;
}

bool TfrmQcye::gridEditorEnter(int row, int column, const QString& text) {
    // Only Enter in the spno cell of the current row is handled here; false lets the grid move to
    // the next cell.
    if (column != grid->columnOfField(kSpno) || row != ADOQuery1->recNo())
        return false; // Enter moves to the next cell
    // Dialogs open once the cell editor has closed: a dialog opened from the
    // editor would take the focus from it, and the editor would hand over
    // the typed text as the item code.
    auto later = [this](std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); };
    if (text.isEmpty()) {
        later([this] { PickGoods(QString()); });
        return true;
    }
    // Pressing Enter again on the code already in the row moves on instead of searching again.
    if (text == ADOQuery1->fieldText(kSpno))
        return false; // unchanged: on to the quantity
    QString code;
    // FindGoods gives the number of matches. With 1, its code goes into the row; with 0, the typed
    // text stays and a message follows; with more, the picker opens preset with the text.
    const int found = FindGoods(text, code);
    if (found == 1) {
        SetGoods(code);
    } else if (found == 0) {
        // The typed text stays in the cell for correcting.
        ADOQuery1->setField(kSpno, text);
        later([] { Messages::information(QStringLiteral("商品不存在")); });
    } else {
        later([this, text] { PickGoods(text); });
    }
    return true;
}

void TfrmQcye::PickGoods(const QString& preset) {
    // Without a current row there is nowhere to put the chosen item.
    if (ADOQuery1->recNo() < 0)
        return;
    TfrmSelGoods dlg(this);
    if (!preset.isEmpty())
        dlg.edt->setText(preset);
    const bool chosen = dlg.exec() == QDialog::Accepted;
    // Back to the grid, its cell editor open again.
    activateWindow();
    grid->view()->setFocus();
    if (chosen)
        SetGoods(dlg.SelCode);
}

void TfrmQcye::SetGoods(const QString& spno) {
    // Setting spno runs ADOQuery1FieldChange, which fills the name, model, unit and bar code.
    ADOQuery1->setField(kSpno, spno);
    // On to the quantity, once the code's cell editor has closed (moving
    // while it is open would hand its text over once more).
    QTimer::singleShot(0, this, [this] {
        grid->view()->setFocus();
        grid->setCurrentColumn(grid->columnOfField(kQcsl));
    });
}

// Registers the page with the form registry.
REGISTER_FORM_CLASS(TfrmQcye);

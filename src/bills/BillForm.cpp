/*
 * Builds the stock bill window around a BillDoc: a tool bar, a title with the bill number, header
 * boxes for date, an optional supplier and the memo, an optional bar-code entry box, the line grid
 * bound to doc.D and an optional totals panel. Buttons, keys and boxes call the document's
 * commands, and the document answers through onMessage (shown as message boxes) and onStateChange
 * (ApplyEditMode). A MasterWatch observer on doc.M redraws the header whenever the master row
 * changes, and m_showing marks the time ShowMaster writes into the boxes so that their change
 * signals are not taken as user edits. Item pickers opened from the grid, and focus moves after a
 * supplier is chosen, wait for the current editor or focus change through zero-delay timers.
 */
#include "bills/BillForm.h"

#include "app/MainDM.h"
#include "app/Messages.h"
#include "bills/SelGoods.h"
#include "bills/SelSeller.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/KeyNav.h"
#include "widgets/KitIcons.h"
#include "widgets/PickerEdit.h"
#include "widgets/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Grid title colours: blue marks the columns the user must fill, grey the shown stock column.
const QColor kRequiredTitle(0, 0, 255);
const QColor kInfoTitle(128, 128, 128);

// Right-aligned so that each label sits against the box it names.
QLabel* MakeLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Follows the master row: the header boxes show what it holds.
class TfrmBillForm::MasterWatch final : public RecordSet::Observer {
  public:
    // The form pointer is not owned; the form removes and deletes this observer in its destructor,
    // so it never outlives the form.
    explicit MasterWatch(TfrmBillForm* form) : m_form(form) {}
    // Every notification, whatever rows it names, redraws the whole header, since the master set
    // holds a single row.
    void recordSetReset() override { m_form->ShowMaster(); }
    void recordChanged(int, int) override { m_form->ShowMaster(); }
    void recordsInserted(int, int) override { m_form->ShowMaster(); }
    void recordsRemoved(int, int) override { m_form->ShowMaster(); }

  private:
    TfrmBillForm* m_form;
};

// Which optional parts exist depends on the spec: the line buttons go to the tool bar or beside
// the entry box, the supplier box only for kinds that name a seller, and the entry box and footer
// panel only when the spec asks. The later code tests edtSeller, edtInput, lblInput, edtHjje and
// edtPsnDj before using them.
TfrmBillForm::TfrmBillForm(const BillFormSpec& spec, QWidget* parent)
    : TfrmInBase(parent), doc(spec.kind), m_spec(spec) {
    ToolBar1 = new ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    btnList = ToolBar1->addButton(QStringLiteral("btnList"), QStringLiteral("单据列表"), QStringLiteral("list"));
    btnAppend = ToolBar1->addButton(QStringLiteral("btnAppend"), QStringLiteral("增加"), QStringLiteral("add"));
    btnMdy = ToolBar1->addButton(QStringLiteral("btnMdy"), QStringLiteral("修改"), QStringLiteral("edit"));
    btnSave = ToolBar1->addButton(QStringLiteral("btnSave"), QStringLiteral("保存"), QStringLiteral("save"));
    btnCancel = ToolBar1->addButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), QStringLiteral("cancel"));
    btnZf = ToolBar1->addButton(QStringLiteral("btnZf"), QStringLiteral("作废"), QStringLiteral("void"));
    btnHc = ToolBar1->addButton(QStringLiteral("btnHc"), QStringLiteral("红冲"), QStringLiteral("reverse"));
    btnList->setToolTip(QStringLiteral("单据列表 (Ctrl+L)"));
    btnAppend->setToolTip(QStringLiteral("增加 (Ctrl+N)"));
    btnSave->setToolTip(QStringLiteral("保存 (Ctrl+S)"));

    // Non-null only when the line buttons were made as free tool buttons; the entry box then takes
    // them over as its own children.
    QWidget* lineButtonsHost = nullptr;
    if (spec.lineButtonsInToolBar) {
        ToolBar1->addSeparator();
        btnDAdd = ToolBar1->addButton(QStringLiteral("btnDAdd"), QStringLiteral("增行"), QStringLiteral("add"));
        btnDDel = ToolBar1->addButton(QStringLiteral("btnDDel"), QStringLiteral("删行"), QStringLiteral("delete"));
    } else {
        lineButtonsHost = this;
        btnDAdd = new QToolButton(this);
        btnDAdd->setObjectName(QStringLiteral("btnDAdd"));
        btnDAdd->setText(QStringLiteral("增行"));
        btnDAdd->setIcon(KitIcon(QStringLiteral("add")));
        btnDDel = new QToolButton(this);
        btnDDel->setObjectName(QStringLiteral("btnDDel"));
        btnDDel->setText(QStringLiteral("删行"));
        btnDDel->setIcon(KitIcon(QStringLiteral("delete")));
        for (QToolButton* b : {btnDAdd, btnDDel})
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    btnDAdd->setToolTip(QStringLiteral("增行 (Insert)"));
    btnDDel->setToolTip(QStringLiteral("删行 (Ctrl+Delete)"));

    // Title with the bill number on its right.
    pnlTitle = new TitlePanel(spec.title, this);
    // Read-only and out of the focus chain: the number is shown only, and it is filled from the
    // master row.
    edtDjNo = new QLineEdit(pnlTitle);
    edtDjNo->setObjectName(QStringLiteral("edtDjNo"));
    edtDjNo->setReadOnly(true);
    edtDjNo->setFocusPolicy(Qt::NoFocus);
    edtDjNo->setProperty("tag", 1);
    edtDjNo->setFixedWidth(150);
    edtDjNo->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffe1; }"));
    {
        auto* h = new QHBoxLayout(pnlTitle);
        h->setContentsMargins(8, 4, 12, 4);
        h->addStretch(1);
        h->addWidget(new QLabel(QStringLiteral("单据编号"), pnlTitle));
        h->addWidget(edtDjNo);
    }

    // Header boxes.
    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* header = new QHBoxLayout(Panel1);
    header->setContentsMargins(0, 0, 0, 0);
    edtDt = new DateEdit(Panel1);
    edtDt->setObjectName(QStringLiteral("edtDt"));
    edtDt->setMinimumWidth(130);
    header->addWidget(MakeLabel(QStringLiteral("单据日期"), Panel1));
    header->addWidget(edtDt);
    header->addSpacing(16);
    if (spec.kind.needsSeller) {
        edtSeller = new PickerEdit(Panel1);
        edtSeller->setObjectName(QStringLiteral("edtSeller"));
        edtSeller->setTypeable(true);
        edtSeller->setMinimumWidth(220);
        header->addWidget(MakeLabel(QStringLiteral("厂  商"), Panel1));
        header->addWidget(edtSeller, 2);
        header->addSpacing(16);
    }
    edtMm = new QLineEdit(Panel1);
    edtMm->setObjectName(QStringLiteral("edtMm"));
    edtMm->setMaxLength(200);
    header->addWidget(MakeLabel(QStringLiteral("摘  要"), Panel1));
    header->addWidget(edtMm, 3);
    // The hint goes into the header only when there is no entry box; with one, the entry box shows
    // the same hint beside its input.
    if (!spec.entryBox && !spec.hint.isEmpty()) {
        auto* hint = new QLabel(spec.hint, Panel1);
        hint->setObjectName(QStringLiteral("lblHint"));
        header->addSpacing(12);
        header->addWidget(hint);
    }

    // The line entry under the header (purchase bills).
    QGroupBox* GroupBox1 = nullptr;
    if (spec.entryBox) {
        GroupBox1 = new QGroupBox(this);
        GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
        auto* h = new QHBoxLayout(GroupBox1);
        h->setContentsMargins(8, 4, 8, 4);
        if (lineButtonsHost) {
            btnDAdd->setParent(GroupBox1);
            btnDDel->setParent(GroupBox1);
            h->addWidget(btnDAdd);
            h->addWidget(btnDDel);
            h->addSpacing(12);
        }
        lblInput = new QLabel(QStringLiteral("条码输入"), GroupBox1);
        lblInput->setObjectName(QStringLiteral("lblInput"));
        edtInput = new PickerEdit(GroupBox1);
        edtInput->setObjectName(QStringLiteral("edtInput"));
        edtInput->setTypeable(true);
        edtInput->setMinimumWidth(260);
        edtInput->setStyleSheet(QStringLiteral("PickerEdit { background: rgb(240,251,255); }"
                                               "PickerEdit:focus { background: rgb(166,202,240); }"));
        h->addWidget(lblInput);
        h->addWidget(edtInput, 1);
        h->addSpacing(12);
        h->addWidget(new QLabel(spec.hint, GroupBox1), 2);
    }

    // Bound straight to doc.D, so cell edits land in the document's line set and pass through its
    // post rules. Only spno, 数量 and 进货单价 take input; the underscore fields and 金额 are read-only
    // here.
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setIndicatorVisible(true);
    grid->setColumns({
        Column("spno", "商品编码").withEditButton().withTitleColor(kRequiredTitle).withWidth(120),
        Column("_spname", "商品名称").readOnlyColumn().withWidth(200),
        Column("_spmodal", "商品型号").readOnlyColumn().withWidth(110),
        Column("_spdw", "商品单位").readOnlyColumn().withWidth(70),
        Column("sl", "数量").withTitleColor(kRequiredTitle).withFooter(FooterSum()).withWidth(90),
        Column("price", "进货单价").withFormat("0.00").withTitleColor(kRequiredTitle).withWidth(90),
        Column("je", "金额").readOnlyColumn().withFormat("0.00").withFooter(FooterSum("0.00")).withWidth(100),
        Column("_kc", "当前库存").readOnlyColumn().withTitleColor(kInfoTitle).withWidth(90),
    });
    grid->setEnterMovesToNextCell(true);
    grid->setColumnsFitWidth(true);
    grid->setRecordSet(&doc.D);
    // Returning true means GridCodeEnter has taken the Enter itself; false lets the grid move on
    // to the next cell.
    grid->onEditorEnter = [this](int row, int column, const QString& text) {
        return GridCodeEnter(row, column, text);
    };
    // The edit button of the spno column opens the item picker after a zero-delay timer, outside
    // the click's own handling.
    connect(grid, &DataGrid::editButtonClicked, this, [this](int, int column) {
        if (grid->column(column).field == QLatin1String("spno"))
            QTimer::singleShot(0, this, [this] { PickLineItem(QString()); });
    });

    QVBoxLayout* body = LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 6, 8, 8));
    body->addWidget(Panel1);
    if (GroupBox1)
        body->addWidget(GroupBox1);
    // With a footer panel the grid sits behind a fixed 8-pixel spacer, and the total and operator
    // boxes follow it; otherwise the grid alone takes the stretch.
    if (spec.footerPanel) {
        auto* row = new QHBoxLayout;
        auto* Panel4 = new QWidget(this);
        Panel4->setObjectName(QStringLiteral("Panel4"));
        Panel4->setFixedWidth(8);
        row->addWidget(Panel4);
        row->addWidget(grid, 1);
        body->addLayout(row, 1);
        auto* Panel2 = new QWidget(this);
        Panel2->setObjectName(QStringLiteral("Panel2"));
        auto* h = new QHBoxLayout(Panel2);
        h->setContentsMargins(0, 0, 0, 0);
        edtHjje = new QLineEdit(Panel2);
        edtHjje->setObjectName(QStringLiteral("edtHjje"));
        edtPsnDj = new QLineEdit(Panel2);
        edtPsnDj->setObjectName(QStringLiteral("edtPsnDj"));
        for (QLineEdit* e : {edtHjje, edtPsnDj}) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setProperty("tag", 1);
            e->setFixedWidth(140);
        }
        edtHjje->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addStretch(1);
        h->addWidget(MakeLabel(QStringLiteral("合计金额"), Panel2));
        h->addWidget(edtHjje);
        h->addSpacing(16);
        h->addWidget(MakeLabel(QStringLiteral("操 作 员"), Panel2));
        h->addWidget(edtPsnDj);
        body->addWidget(Panel2);
    } else {
        body->addWidget(grid, 1);
    }

    // The frame's rules report through message boxes; the screen follows the state.
    doc.onMessage = [this](const BillMessage& m) { ShowMessage(m); };
    doc.onStateChange = [this] { ApplyEditMode(); };
    // Registered before LoadLatestBill, so loading the first bill already redraws the header.
    m_watch = new MasterWatch(this);
    doc.M.addObserver(m_watch);

    connect(btnList, &QToolButton::clicked, this, &TfrmBillForm::btnListClick);
    connect(btnAppend, &QToolButton::clicked, this, &TfrmBillForm::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &TfrmBillForm::btnMdyClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmBillForm::btnSaveClick);
    connect(btnCancel, &QToolButton::clicked, this, &TfrmBillForm::btnCancelClick);
    connect(btnZf, &QToolButton::clicked, this, &TfrmBillForm::btnZfClick);
    connect(btnHc, &QToolButton::clicked, this, &TfrmBillForm::btnHcClick);
    connect(btnDAdd, &QToolButton::clicked, this, &TfrmBillForm::btnDAddClick);
    connect(btnDDel, &QToolButton::clicked, this, &TfrmBillForm::btnDDelClick);

    // dateChanged also fires when ShowMaster sets the date; the m_showing test keeps that from
    // going back to SetDate, which would be refused outside the edit states or mark the bill
    // changed.
    connect(edtDt, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (!m_showing)
            doc.SetDate(d);
    });
    // textEdited fires only for the user's typing, not for setText, so the memo needs no m_showing
    // guard.
    connect(edtMm, &QLineEdit::textEdited, this, [this](const QString& t) { doc.SetMemo(t); });
    EnterMovesFocus({edtDt, edtMm});
    if (edtSeller) {
        connect(edtSeller, &PickerEdit::enterPressed, this, &TfrmBillForm::edtSellerEnter);
        connect(edtSeller, &PickerEdit::buttonClicked, this, &TfrmBillForm::edtSellerButtonClick);
        // The filter resolves typed supplier text when the box loses focus.
        edtSeller->installEventFilter(this);
    }
    if (edtInput) {
        connect(edtInput, &PickerEdit::enterPressed, this, &TfrmBillForm::edtInputEnter);
        connect(edtInput, &PickerEdit::buttonClicked, this, &TfrmBillForm::edtInputButtonClick);
    }

    // WidgetWithChildrenShortcut makes each key act only while the focus is inside this page, so
    // several open bill pages do not compete for Ctrl+S.
    const auto shortcut = [this](const QKeySequence& keys, void (TfrmBillForm::*slot)()) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmBillForm::btnSaveClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), &TfrmBillForm::btnAppendClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &TfrmBillForm::btnListClick);
    shortcut(QKeySequence(Qt::Key_Insert), &TfrmBillForm::btnDAddClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), &TfrmBillForm::btnDDelClick);

    // The newest bill of the type until the user starts one.
    doc.LoadLatestBill();
    // Drawn explicitly once, so that the boxes and buttons match the loaded bill from the start.
    ShowMaster();
    ApplyEditMode();
}

// The observer is removed before it is deleted, so doc.M holds no dangling pointer.
TfrmBillForm::~TfrmBillForm() {
    doc.M.removeObserver(m_watch);
    delete m_watch;
}

void TfrmBillForm::ShowMessage(const BillMessage& m) {
    if (m.icon == BillMessage::Icon::Information)
        Messages::information(m.text, m.caption);
    else
        Messages::error(m.text, m.caption);
}

// The screen ---------------------------------------------------------------------------------

void TfrmBillForm::ShowMaster() {
    // Without a bill every box is blanked and the date shows today. m_showing stays set for the
    // whole redraw so that the box signals it triggers are not taken as edits.
    m_showing = true;
    const bool has = doc.HasBill();
    const auto text = [&](const char* f) { return has ? doc.M.fieldText(QLatin1String(f)) : QString(); };
    edtDjNo->setText(text("djno"));
    // A missing or unreadable djdate also falls back to today.
    const QDate d = has ? DbToDateTime(doc.M.field(QStringLiteral("djdate"))).date() : QDate::currentDate();
    edtDt->setDate(d.isValid() ? d : QDate::currentDate());
    // Set only when the text differs, so redraws caused by the user's own typing do not move the
    // cursor.
    if (edtMm->text() != text("mm"))
        edtMm->setText(text("mm"));
    // Left alone while it has focus, so a redraw does not overwrite the supplier text the user is
    // still typing.
    if (edtSeller && !edtSeller->hasFocus()) {
        const QString code = text("sellerno");
        // The name shown is kept so that later code can tell typed supplier text from what the
        // document holds.
        m_sellerShown = doc.SellerName();
        edtSeller->setValue(code, m_sellerShown);
        edtSeller->setText(m_sellerShown);
    }
    if (edtHjje)
        edtHjje->setText(has ? FormatFixed(VariantToFloat(doc.M.field(QStringLiteral("hjje"))), 2) : QString());
    if (edtPsnDj)
        edtPsnDj->setText(text("psn_dj"));
    QString title = m_spec.title;
    if (doc.IsVoided())
        title += QStringLiteral("（已作废）");
    pnlTitle->setText(title);
    m_showing = false;
}

void TfrmBillForm::ApplyEditMode() {
    // In browse every box is read-only and the line, save and cancel buttons are off, while 增加 and
    // 单据列表 are on; the edit states turn this around. 修改, 作废 and 红冲 also need an open bill: a
    // voided archive bill in browse leaves only 增加 and 单据列表 enabled.
    const bool browse = doc.EditState == BillDoc::StateBrowse;
    const bool has = doc.HasBill();
    const bool open = has && !doc.IsVoided();
    // While browsing nothing on the screen can change the stored bill: every
    // box is read-only until "修改" (or "增加").
    edtDt->setReadOnly(browse);
    edtMm->setReadOnly(browse);
    if (edtSeller) {
        edtSeller->setTypeable(!browse);
        edtSeller->buttonAction()->setEnabled(!browse);
    }
    grid->setReadOnly(browse);
    for (QWidget* w : {static_cast<QWidget*>(btnDAdd), static_cast<QWidget*>(btnDDel),
                       static_cast<QWidget*>(btnSave), static_cast<QWidget*>(btnCancel)})
        w->setEnabled(!browse);
    if (lblInput)
        lblInput->setEnabled(!browse);
    if (edtInput)
        edtInput->setEnabled(!browse);
    btnAppend->setEnabled(browse);
    btnList->setEnabled(browse);
    btnMdy->setEnabled(browse && open);
    btnZf->setEnabled(browse && open);
    btnHc->setEnabled(browse && open);
    ShowMaster();
}

void TfrmBillForm::FocusGridColumn(const QString& field) {
    grid->setFocus();
    // An unknown field leaves the grid focused on its current column.
    const int c = grid->columnOfField(field);
    if (c >= 0)
        grid->setCurrentColumn(c);
}

// Tool bar ------------------------------------------------------------------------------------

void TfrmBillForm::btnAppendClick() {
    // Each tool bar command checks the state itself, because its shortcut still fires when the
    // button is disabled.
    if (doc.EditState != BillDoc::StateBrowse)
        return;
    doc.Append();
    if (QWidget* w = FirstInput())
        w->setFocus();
}

void TfrmBillForm::btnMdyClick() {
    if (doc.EditState != BillDoc::StateBrowse)
        return;
    // Modify reports its own refusal, so focus moves to the quantity column only on success.
    if (doc.Modify())
        FocusGridColumn(QStringLiteral("sl"));
}

void TfrmBillForm::btnSaveClick() {
    if (doc.EditState == BillDoc::StateBrowse)
        return;
    // The box being edited hands its text over first.
    grid->commitEditor();
    // With focus still in the supplier box no focus-out has run, so typed text is resolved here;
    // text matching no supplier stops the save.
    if (edtSeller && edtSeller->hasFocus() && edtSeller->text() != m_sellerShown && !TakeSellerText(edtSeller->text()))
        return;
    // The memo is taken again from the box so that the master holds its exact text.
    doc.SetMemo(edtMm->text());
    // The result is not needed here: refusals and outcomes arrive through onMessage, and the new
    // state through onStateChange.
    doc.Save();
}

void TfrmBillForm::btnCancelClick() {
    if (doc.EditState == BillDoc::StateBrowse)
        return;
    doc.Cancel();
}

void TfrmBillForm::btnListClick() {
    if (doc.EditState != BillDoc::StateBrowse)
        return;
    int pid = 0;
    bool voided = false;
    // ReactivateWindow follows the dialog in either case; a cancelled choice or pid 0 keeps the
    // shown bill.
    const bool chosen = ChooseBill(pid, voided);
    ReactivateWindow();
    if (!chosen || pid == 0)
        return;
    doc.LoadBill(pid, voided);
    // Called after loading so that the buttons reflect whether the chosen bill is voided.
    ApplyEditMode();
}

void TfrmBillForm::btnZfClick() {
    // The refusal is checked first so that the user is never asked to confirm an action that would
    // be refused.
    if (const BillMessage m = doc.VoidRefusal(); !m.text.isEmpty()) {
        ShowMessage(m);
        return;
    }
    if (!Messages::question(QStringLiteral("确认要作废吗？")))
        return;
    doc.Void();
}

void TfrmBillForm::btnHcClick() {
    if (const BillMessage m = doc.ReverseRefusal(); !m.text.isEmpty()) {
        ShowMessage(m);
        return;
    }
    if (!Messages::question(QStringLiteral("确认要红冲吗？")))
        return;
    doc.Reverse();
}

void TfrmBillForm::btnDAddClick() {
    if (doc.EditState == BillDoc::StateBrowse)
        return;
    grid->commitEditor();
    // A line still in edit must post first; a refused post keeps the user on that line and adds no
    // new one.
    if (doc.D.isEditing() && !doc.D.post())
        return;
    doc.AppendLine();
    FocusGridColumn(QStringLiteral("spno"));
}

void TfrmBillForm::btnDDelClick() {
    // With no lines there is nothing to delete, and no question is asked.
    if (doc.EditState == BillDoc::StateBrowse || doc.D.isEmpty())
        return;
    if (!Messages::question(QStringLiteral("要删除当前行吗？")))
        return;
    doc.DeleteLine();
}

// True lets the page close. Declining the save closes without saving; accepting runs the same save
// as the button, and the page closes only if the document is back in browse, where a committed
// save leaves it.
bool TfrmBillForm::CanClosePage() {
    grid->commitEditor();
    if (!doc.IsModified())
        return true;
    if (!Messages::question(QStringLiteral("数据已修改，是否保存？")))
        return true;
    // A refused or failed save keeps the page and the bill.
    btnSaveClick();
    return doc.EditState == BillDoc::StateBrowse;
}

// Supplier box ---------------------------------------------------------------------------------

bool TfrmBillForm::PickSeller(const QString& preset) {
    QString code;
    {
        TfrmSelSeller dlg(this);
        if (!preset.isEmpty())
            dlg.edt->setText(preset);
        if (dlg.exec() == QDialog::Accepted)
            code = dlg.SelCode;
    }
    ReactivateWindow();
    if (code.isEmpty())
        return false;
    doc.SetSeller(code);
    return true;
}

// Empty text clears the supplier and one match is taken at once. Several matches open the picker
// preset with the text, and the result is true even if the picker is cancelled, so callers go on
// with the supplier unchanged. Only text matching nothing returns false, with nothing set.
bool TfrmBillForm::TakeSellerText(const QString& text) {
    if (text.isEmpty()) {
        doc.SetSeller(QString());
        return true;
    }
    QString code, name;
    const int hits = FindSeller(text, code, name);
    if (hits == 0)
        return false;
    if (hits == 1)
        doc.SetSeller(code);
    else
        PickSeller(text);
    return true;
}

void TfrmBillForm::edtSellerEnter() {
    if (doc.EditState == BillDoc::StateBrowse)
        return;
    const QString text = edtSeller->text();
    // Text equal to the shown name is no change, so Enter only moves on.
    if (text == m_sellerShown) {
        FocusAfterSeller();
        return;
    }
    if (!TakeSellerText(text)) {
        // Nothing matches: the box is emptied for a new try.
        edtSeller->clear();
        return;
    }
    ShowMaster();
    FocusAfterSeller();
}

void TfrmBillForm::edtSellerButtonClick() {
    if (doc.EditState == BillDoc::StateBrowse)
        return;
    if (PickSeller(QString())) {
        ShowMaster();
        FocusAfterSeller();
    }
}

void TfrmBillForm::FocusAfterSeller() {
    // After the picker has closed and the window is active again.
    QTimer::singleShot(0, this, [this] {
        // Unless the user has gone on meanwhile.
        const QWidget* f = QApplication::focusWidget();
        // The memo takes the focus only if the focus stayed in the supplier box, is nowhere, or
        // lies outside this page.
        if (!f || f == edtSeller || !isAncestorOf(f))
            edtMm->setFocus();
    });
}

bool TfrmBillForm::eventFilter(QObject* watched, QEvent* event) {
    // Typed supplier text leaving the box is taken as on Enter, except that a
    // text that matches nothing is refused and the stored supplier shown again.
    if (watched == edtSeller && event->type() == QEvent::FocusOut && doc.EditState != BillDoc::StateBrowse &&
        !m_showing) {
        const auto* fe = static_cast<QFocusEvent*>(event);
        // A focus loss to a popup or to another window is ignored, so opening the box's own popup
        // or switching windows does not resolve half-typed text.
        if (fe->reason() != Qt::PopupFocusReason && fe->reason() != Qt::ActiveWindowFocusReason &&
            edtSeller->text() != m_sellerShown) {
            const QString text = edtSeller->text();
            if (!TakeSellerText(text))
                Messages::error(QStringLiteral("厂商不存在"), QStringLiteral("错误"));
            // Queued so that the redraw runs after the focus has left the box; ShowMaster rewrites
            // the supplier box only when it lacks focus, so the stored supplier reappears.
            QMetaObject::invokeMethod(this, [this] { ShowMaster(); }, Qt::QueuedConnection);
        }
    }
    return TfrmInBase::eventFilter(watched, event);
}

// Items ---------------------------------------------------------------------------------------

QString TfrmBillForm::PickGoods(const QString& preset) {
    // The dialog is scoped so that it is gone before reactivation; an empty result means the
    // picker was cancelled.
    QString code;
    {
        TfrmSelGoods dlg(this);
        if (!preset.isEmpty())
            dlg.edt->setText(preset);
        if (dlg.exec() == QDialog::Accepted)
            code = dlg.SelCode;
    }
    ReactivateWindow();
    return code;
}

void TfrmBillForm::ReactivateWindow() {
    // After a dialog closes no window is active until one is made so, and
    // neither the focus nor the shortcuts would work until then.
    window()->activateWindow();
}

void TfrmBillForm::edtInputEnter() {
    // Scanned or typed code: no match shows a notice, one match adds a line at once, several open
    // the picker preset with the text. The box is emptied and refocused in every case, ready for
    // the next scan.
    if (doc.EditState == BillDoc::StateBrowse)
        return;
    const QString text = edtInput->text();
    QString code;
    const int hits = FindGoods(text, code);
    if (hits == 0) {
        Messages::information(QStringLiteral("商品不存在"));
    } else {
        if (hits > 1)
            code = PickGoods(text);
        if (!code.isEmpty())
            doc.AddItemLine(code);
    }
    edtInput->clear();
    edtInput->setFocus();
}

void TfrmBillForm::edtInputButtonClick() {
    if (doc.EditState == BillDoc::StateBrowse)
        return;
    const QString code = PickGoods(QString());
    if (!code.isEmpty())
        doc.AddItemLine(code);
    edtInput->clear();
    edtInput->setFocus();
}

bool TfrmBillForm::GridCodeEnter(int row, int column, const QString& text) {
    // Only the spno cell in an edit state is handled; any other Enter goes back to the grid.
    if (doc.EditState == BillDoc::StateBrowse || grid->column(column).field != QLatin1String("spno"))
        return false;
    // The document's line calls act on the current record, so an Enter on another row is left to
    // the grid.
    if (row != doc.D.recNo())
        return false;
    // The picker opens once the cell editor has closed: a dialog opened from
    // inside it would take its focus, and the editor would write the typed text.
    const auto pickLater = [this](const QString& preset) {
        QTimer::singleShot(0, this, [this, preset] { PickLineItem(preset); });
    };
    if (text.isEmpty()) {
        pickLater(QString());
        return true;
    }
    if (text == doc.D.fieldText(QStringLiteral("spno")))
        return false; // unchanged: Enter moves on
    QString code;
    const int hits = FindGoods(text, code);
    if (hits == 0) {
        // No match clears the code on the line and keeps the Enter, so the user stays in the cell
        // to type again.
        doc.D.setField(QStringLiteral("spno"), QVariant());
        return true;
    }
    if (hits > 1) {
        pickLater(text);
        return true;
    }
    doc.SetLineItem(code);
    // Focus moves to the quantity after the editor has closed, so the editor's own close does not
    // take it back.
    QTimer::singleShot(0, this, [this] { FocusGridColumn(QStringLiteral("sl")); });
    return true;
}

void TfrmBillForm::PickLineItem(const QString& preset) {
    // A negative recNo means there is no current line to put the item on.
    if (doc.EditState == BillDoc::StateBrowse || doc.D.recNo() < 0)
        return;
    const QString code = PickGoods(preset);
    if (code.isEmpty())
        return; // cancelled: the line stays as it was
    doc.SetLineItem(code);
    FocusGridColumn(QStringLiteral("sl"));
}

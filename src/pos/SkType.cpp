/*
 * Edits the sktype table in place through one RecordSet, ADOQuery1: the grid and the boxes on the
 * right both show its current row, and what the user types into a box goes straight into that row
 * through edited. The RecordSet's callbacks tie the parts together: each scroll and each return to
 * browse refill the boxes through ShowRow, each state change switches the toolbar buttons, and
 * beforePost runs CheckPayType before a row is written. ShowRow raises m_showing while it fills
 * the boxes, so edited ignores any box signal raised then. Closing and Esc both go through
 * confirmClose, which can post unsaved changes or keep the window open.
 */
#include "pos/SkType.h"

#include "app/Application.h"
#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "masterdata/PayTypeRules.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"
#include "widgets/ToolBar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The columns written back to sktype on each post, with skno as the key that picks the row.
const QStringList kPayTypeColumns = {
    QStringLiteral("skno"),    QStringLiteral("skname"),   QStringLiteral("xh"),     QStringLiteral("shift"),
    QStringLiteral("hotkey"),  QStringLiteral("stopflag"), QStringLiteral("jfflag"), QStringLiteral("zlflag"),
    QStringLiteral("btnflag"), QStringLiteral("sysflag"),  QStringLiteral("score")};

// A check box state in the T/F form the flag columns hold, the same form ShowRow compares against
// when it reads them back.
QString Flag(bool ticked) {
    return ticked ? QStringLiteral("T") : QStringLiteral("F");
}

} // namespace

TfrmSkType::TfrmSkType(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmSkType"));
    setWindowTitle(QStringLiteral("零售收款方式"));

    ToolBar1 = new ToolBar(this);
    btnAppend =
        ToolBar1->addButton(QStringLiteral("btnAppend"), QStringLiteral("添加"), QStringLiteral("add"));
    btnMdy = ToolBar1->addButton(QStringLiteral("btnMdy"), QStringLiteral("修改"), QStringLiteral("edit"));
    btnDel = ToolBar1->addButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QStringLiteral("delete"));
    ToolBar1->addSeparator();
    btnSave = ToolBar1->addButton(QStringLiteral("btnSave"), QStringLiteral("保存"), QStringLiteral("save"));
    btnCancel =
        ToolBar1->addButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), QStringLiteral("cancel"));
    ToolBar1->addSeparator();
    btnClose =
        ToolBar1->addButton(QStringLiteral("btnClose"), QStringLiteral("退出"), QStringLiteral("close"));
    pnlTitle = new TitlePanel(QStringLiteral("零售收款方式"), this);

    gbList = new QGroupBox(QStringLiteral("收款方式列表"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    grid = new DataGrid(gbList);
    grid->setObjectName(QStringLiteral("grid"));
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(6, 10, 6, 6);
    listLayout->addWidget(grid);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget;
    edtNo = new QLineEdit(page);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    edtNo->setMaxLength(20);
    edtName = new QLineEdit(page);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(30);
    edtXh = new NumberEdit(page);
    edtXh->setObjectName(QStringLiteral("edtXh"));
    edtXh->setIntegerOnly(true);
    edtXh->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cboShift = new QComboBox(page);
    cboShift->setObjectName(QStringLiteral("cboShift"));
    // The empty first item means no modifier; ShowRow falls back to index 0 when the stored text
    // is not in the list, so an unknown stored value shows as blank.
    cboShift->addItems({QString(), QStringLiteral("Shift"), QStringLiteral("Alt"), QStringLiteral("Ctrl")});
    cboKey = new QComboBox(page);
    cboKey->setObjectName(QStringLiteral("cboKey"));
    cboKey->addItem(QString());
    // F1 to F12 follow the empty item, which means no key.
    for (int i = 1; i <= 12; ++i)
        cboKey->addItem(QStringLiteral("F%1").arg(i));
    chkStop = new QCheckBox(QStringLiteral("停用"), page);
    chkStop->setObjectName(QStringLiteral("chkStop"));
    chkJf = new QCheckBox(QStringLiteral("不计积分"), page);
    chkJf->setObjectName(QStringLiteral("chkJf"));
    chkZl = new QCheckBox(QStringLiteral("不允许找零"), page);
    chkZl->setObjectName(QStringLiteral("chkZl"));

    auto* form = new QGridLayout(page);
    form->setContentsMargins(20, 20, 20, 20);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(14);
    form->addWidget(new QLabel(QStringLiteral("方式编码"), page), 0, 0);
    form->addWidget(edtNo, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("方式名称"), page), 1, 0);
    form->addWidget(edtName, 1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("排序号"), page), 2, 0);
    form->addWidget(edtXh, 2, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("快捷键"), page), 3, 0);
    form->addWidget(cboShift, 3, 1);
    form->addWidget(cboKey, 3, 2);
    auto* flags = new QHBoxLayout;
    flags->setSpacing(18);
    flags->addWidget(chkStop);
    flags->addWidget(chkJf);
    flags->addWidget(chkZl);
    flags->addStretch(1);
    form->addLayout(flags, 4, 1, 1, 2);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(2, 1);
    form->setColumnMinimumWidth(1, 110);
    form->setColumnMinimumWidth(2, 110);
    form->setRowStretch(5, 1);
    PageControl1->addTab(page, QStringLiteral("基本信息"));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(gbList);
    split->addWidget(PageControl1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({430, 400});

    LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 6, 8, 8))->addWidget(split, 1);
    resize(860, 480);

    setTabOrder(edtNo, edtName);
    setTabOrder(edtName, edtXh);
    setTabOrder(edtXh, cboShift);
    setTabOrder(cboShift, cboKey);
    setTabOrder(cboKey, chkStop);
    setTabOrder(chkStop, chkJf);
    setTabOrder(chkJf, chkZl);
    EnterMovesFocus({edtNo, edtName, edtXh, cboShift});

    // The list, written at each post and delete.
    ADOQuery1.setFields(
        {{QStringLiteral("xh"), FieldType::Integer}, {QStringLiteral("score"), FieldType::Float}});
    // Each post and each delete goes to sktype at once (Immediate), keyed on skno and writing only
    // the kPayTypeColumns; setFields just before gives xh an integer type and score a float type.
    ADOQuery1.setUpdateTable(&dmMain->conn, QStringLiteral("sktype"), {QStringLiteral("skno")},
                             RecordSet::UpdateMode::Immediate, kPayTypeColumns);
    // A new row gets its defaults from SetNewPayTypeDefaults before the user types anything into
    // it.
    ADOQuery1.onNewRecord = [](RecordSet& rs) { SetNewPayTypeDefaults(rs); };
    // A false return from the check refuses the post and leaves the row in edit.
    ADOQuery1.beforePost = [this](RecordSet& rs) { return ADOQuery1BeforePost(rs); };
    ADOQuery1.afterScroll = [this](RecordSet&) { ShowRow(); };
    // The toolbar buttons follow every state change; during edit the boxes are left as the user
    // typed them.
    ADOQuery1.onStateChange = [this](RecordSet& rs) {
        DataSource1StateChange();
        if (!rs.isEditing()) // a post or a cancel: the boxes show the row as it is now
            ShowRow();
    };
    // The grid shows only code, name, order and hot key; the three flags are visible only in the
    // check boxes.
    grid->setColumns({
        Column("skno", "方式编码"),
        Column("skname", "方式名称"),
        Column("xh", "排序号"),
        Column("shift", "Shift"),
        Column("hotkey", "Key"),
    });
    grid->setColumnsFitWidth(true);
    grid->setRecordSet(&ADOQuery1);

    {
        Query q(dmMain->conn);
        // Rows come in xh order, the order number edited in edtXh.
        q.setSql(QStringLiteral("select * from sktype order by xh"));
        q.open();
        ADOQuery1.load(q);
    }
    // Boxes and buttons are set once here for the loaded list, including the empty case, where
    // ShowRow blanks them.
    ShowRow();
    DataSource1StateChange();

    connect(btnAppend, &QToolButton::clicked, this, &TfrmSkType::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &TfrmSkType::btnMdyClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmSkType::btnDelClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmSkType::btnSaveClick);
    connect(btnCancel, &QToolButton::clicked, this, &TfrmSkType::btnCancelClick);
    // close runs closeEvent, so the close button also passes through confirmClose.
    connect(btnClose, &QToolButton::clicked, this, &QDialog::close);

    // Each box writes one column of the current row. textEdited, activated and clicked are emitted
    // only for user actions, not for the setText, setCurrentIndex and setChecked calls in ShowRow.
    connect(edtNo, &QLineEdit::textEdited, this,
            [this](const QString& t) { edited(QStringLiteral("skno"), t); });
    connect(edtName, &QLineEdit::textEdited, this,
            [this](const QString& t) { edited(QStringLiteral("skname"), t); });
    // xh is written as NumberEdit's value, not as its text.
    connect(edtXh, &QLineEdit::textEdited, this, [this] { edited(QStringLiteral("xh"), edtXh->value()); });
    connect(cboShift, &QComboBox::activated, this,
            [this] { edited(QStringLiteral("shift"), cboShift->currentText()); });
    connect(cboKey, &QComboBox::activated, this,
            [this] { edited(QStringLiteral("hotkey"), cboKey->currentText()); });
    connect(chkStop, &QCheckBox::clicked, this,
            [this](bool on) { edited(QStringLiteral("stopflag"), Flag(on)); });
    connect(chkJf, &QCheckBox::clicked, this,
            [this](bool on) { edited(QStringLiteral("jfflag"), Flag(on)); });
    connect(chkZl, &QCheckBox::clicked, this,
            [this](bool on) { edited(QStringLiteral("zlflag"), Flag(on)); });
}

TfrmSkType::~TfrmSkType() {
    // The grid is a child widget and is destroyed only after the member ADOQuery1, so it is
    // unbound here first and is never left pointing at a destroyed record set.
    grid->setRecordSet(nullptr);
}

// Browse allows append and modify, edit allows save and cancel, and delete is left enabled in
// both. The code box is writable only during an insert, so the key of a stored row cannot be
// retyped.
void TfrmSkType::DataSource1StateChange() {
    const bool browse = !ADOQuery1.isEditing();
    btnAppend->setEnabled(browse);
    btnMdy->setEnabled(browse);
    btnSave->setEnabled(!browse);
    btnCancel->setEnabled(!browse);
    edtNo->setReadOnly(ADOQuery1.state() != RecordSet::State::Insert);
}

void TfrmSkType::ShowRow() {
    // Raised for the whole fill, so that edited ignores any signal the boxes emit meanwhile.
    m_showing = true;
    const bool any = !ADOQuery1.isEmpty();
    auto text = [&](const char* f) { return any ? ADOQuery1.fieldText(QString::fromLatin1(f)) : QString(); };
    edtNo->setText(text("skno"));
    edtName->setText(text("skname"));
    edtXh->setValue(any ? ADOQuery1.field(QStringLiteral("xh")) : QVariant());
    // findText returns -1 for text not in the list, and std::max turns that into 0, the empty
    // item; for example a stored hotkey absent from F1 to F12 shows as no key.
    cboShift->setCurrentIndex(std::max(0, cboShift->findText(text("shift"))));
    cboKey->setCurrentIndex(std::max(0, cboKey->findText(text("hotkey"))));
    // Cash is paid and changed through checkout's cash box: no hot key, never
    // stopped, always gives change. It may still earn no points.
    const bool cash = text("skno") == kCashPayType && ADOQuery1.state() != RecordSet::State::Insert;
    cboShift->setEnabled(!cash);
    cboKey->setEnabled(!cash);
    chkZl->setEnabled(!cash);
    chkStop->setEnabled(!cash);
    chkStop->setChecked(text("stopflag") == QLatin1String("T"));
    chkJf->setChecked(text("jfflag") == QLatin1String("T"));
    chkZl->setChecked(text("zlflag") == QLatin1String("T"));
    m_showing = false;
}

void TfrmSkType::edited(const QString& field, const QVariant& value) {
    // Ignores changes made by ShowRow itself.
    if (m_showing)
        return;
    // With no row to take the value, ShowRow blanks the box the user typed into again.
    if (ADOQuery1.isEmpty()) { // nothing to edit: the boxes stay empty
        ShowRow();
        return;
    }
    ADOQuery1.setField(field, value);
}

// CheckPayType gets code, name, modifier, key and whether the row is new, and returns an empty
// text when the row may be written; otherwise that text is shown as an error and the post is
// refused.
bool TfrmSkType::ADOQuery1BeforePost(RecordSet& rs) {
    const QString message =
        CheckPayType(rs.fieldText(QStringLiteral("skno")), rs.fieldText(QStringLiteral("skname")),
                     rs.fieldText(QStringLiteral("shift")), rs.fieldText(QStringLiteral("hotkey")),
                     rs.state() == RecordSet::State::Insert);
    if (message.isEmpty())
        return true;
    Messages::error(message);
    return false;
}

void TfrmSkType::btnAppendClick() {
    ADOQuery1.append();
    // The code box is writable now, because the append put the list into insert state.
    edtNo->setFocus();
}

// With an empty list there is no row to edit. Focus goes to the name because the code stays
// read-only outside an insert.
void TfrmSkType::btnMdyClick() {
    if (ADOQuery1.isEmpty())
        return;
    ADOQuery1.edit();
    edtName->setFocus();
}

void TfrmSkType::btnSaveClick() {
    try {
        // Errors thrown by the post, such as a database failure, are passed to
        // HandleApplicationException and go no further.
        ADOQuery1.post();
    } catch (const std::exception& e) {
        HandleApplicationException(e);
    }
}

void TfrmSkType::btnCancelClick() {
    ADOQuery1.cancel();
}

void TfrmSkType::btnDelClick() {
    if (ADOQuery1.isEmpty())
        return;
    try {
        // PayTypeDeleteRefusal decides from the code and sysflag whether the type may be deleted;
        // a non-empty answer is shown and nothing is asked or deleted.
        const QString refusal = PayTypeDeleteRefusal(ADOQuery1.fieldText(QStringLiteral("skno")),
                                                     ADOQuery1.fieldText(QStringLiteral("sysflag")));
        if (!refusal.isEmpty()) {
            Messages::information(refusal);
            return;
        }
        if (!Messages::question(QStringLiteral("确认要删除吗？")))
            return;
        // Written to sktype at once, per the Immediate update mode.
        ADOQuery1.remove();
    } catch (const std::exception& e) {
        HandleApplicationException(e);
    }
}

// Asks only when a row is in edit and has changed. Yes posts it, and a refusal by the check or a
// thrown error keeps the window open; No, or no change at all, falls through to the cancel, which
// drops the edits.
bool TfrmSkType::confirmClose() {
    if (ADOQuery1.isEditing() && ADOQuery1.isModified() &&
        Messages::question(QStringLiteral("数据已修改，是否保存？"))) {
        bool posted = false;
        try {
            posted = ADOQuery1.post();
        } catch (const std::exception& e) {
            HandleApplicationException(e);
        }
        if (!posted) // refused: the window stays open with the row in edit
            return false;
    }
    ADOQuery1.cancel(); // unposted changes go with the list
    ADOQuery1.close();
    return true;
}

void TfrmSkType::closeEvent(QCloseEvent* event) {
    if (!confirmClose()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmSkType::reject() {
    // Esc closes as the close button does.
    if (confirmClose())
        QDialog::reject();
}

REGISTER_FORM_CLASS(TfrmSkType);

/*
 * CodeListDialog drives a single-table code list through a RecordSet in Immediate update mode.
 * OpenList loads the rows and binds the table and key field, and the tool buttons call append,
 * edit, post, cancel and remove on the record set. The record set's callbacks send every post
 * through BeforePost and every state change through StateChanged. Derived windows supply InUse and
 * FocusNewRow, and may add CheckMore and CommitInput; CommitInput runs before each post and before
 * a close, so a cell still being typed is not lost. TfrmBrand shows the brand table in an editable
 * DataGrid and lets the code column be typed only for a new row.
 */
#include "masterdata/Brand.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "widgets/DataGrid.h"
#include "widgets/RecordSetModel.h"
#include "widgets/ToolBar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// CodeListDialog ----------------------------------------------------------------------------

CodeListDialog::CodeListDialog(const QString& caption, const QString& table, const QString& keyField,
                               const QString& nameField, const QString& sql, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_table(table), m_keyField(keyField), m_nameField(nameField), m_sql(sql) {
    setWindowTitle(caption);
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
    pnlTitle = new TitlePanel(caption, this);

    // The record set has no Qt parent, which is why the destructor deletes it. The lambdas below
    // capture this, and the record set does not outlive the dialog.
    ADOQuery1 = new RecordSet;
    ADOQuery1->beforePost = [this](RecordSet& rs) { return BeforePost(rs); };
    ADOQuery1->onStateChange = [this](RecordSet&) { StateChanged(); };

    connect(btnAppend, &QToolButton::clicked, this, &CodeListDialog::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &CodeListDialog::btnMdyClick);
    connect(btnDel, &QToolButton::clicked, this, &CodeListDialog::btnDelClick);
    connect(btnSave, &QToolButton::clicked, this, &CodeListDialog::btnSaveClick);
    connect(btnCancel, &QToolButton::clicked, this, &CodeListDialog::btnCancelClick);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::close);
}

CodeListDialog::~CodeListDialog() {
    delete ADOQuery1;
}

// StateChanged is virtual. Because OpenList is called from the derived constructor body, a derived
// override runs, so the derived window's controls must already exist.
void CodeListDialog::OpenList() {
    Query q(dmMain->conn);
    q.setSql(m_sql);
    q.open();
    ADOQuery1->load(q);
    // In Immediate mode each post or remove goes to the table at once, with rows identified by
    // m_keyField alone.
    ADOQuery1->setUpdateTable(&dmMain->conn, m_table, {m_keyField}, RecordSet::UpdateMode::Immediate);
    // Sets the buttons, and any derived column lock, for the state the record set is in right
    // after loading.
    StateChanged();
}

void CodeListDialog::showEvent(QShowEvent* event) {
    // This block runs on the first show only. The size reached by then (520×460 for TfrmBrand)
    // becomes fixed, and the dialog is centred on the parent's screen, or on the primary screen
    // when there is no parent.
    if (!m_placed) {
        m_placed = true;
        setFixedSize(size()); // a single border
        QScreen* s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (s)
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void CodeListDialog::StateChanged() {
    // isEditing covers both edit and insert. While browsing, 添加 and 修改 are on and 保存 and 取消 are
    // off; while editing the reverse holds. 删除 is left as it is.
    const bool browse = !ADOQuery1->isEditing();
    btnAppend->setEnabled(browse);
    btnMdy->setEnabled(browse);
    btnSave->setEnabled(!browse);
    btnCancel->setEnabled(!browse);
}

bool CodeListDialog::BeforePost(RecordSet& rs) {
    // Each refusal leaves the row as it is (in edit or insert) for correcting.
    if (rs.fieldText(m_keyField).isEmpty()) {
        Messages::error(QStringLiteral("编码不能为空"));
        return false;
    }
    if (rs.fieldText(m_nameField).isEmpty()) {
        Messages::error(QStringLiteral("名称不能为空"));
        return false;
    }
    if (!CheckMore(rs))
        return false;
    // Only an inserted row is checked against the table for an existing code.
    if (rs.state() == RecordSet::State::Insert &&
        RecordExists(m_table, m_keyField, rs.fieldText(m_keyField))) {
        Messages::error(QStringLiteral("编码已存在"));
        return false;
    }
    return true;
}

bool CodeListDialog::Post() {
    CommitInput();
    try {
        // When post() returns false the refusal is passed on unchanged; BeforePost has already
        // shown its message. Exceptions from the write are reported here instead.
        return ADOQuery1->post();
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')');
        return false;
    }
}

void CodeListDialog::btnAppendClick() {
    // Posting first saves any row still being edited. If the post is refused, no new row is
    // appended.
    if (!Post())
        return;
    ADOQuery1->append();
    FocusNewRow();
}

void CodeListDialog::btnMdyClick() {
    // A recNo below 0 means there is no current row to edit.
    if (ADOQuery1->recNo() < 0)
        return;
    ADOQuery1->edit();
}

void CodeListDialog::btnSaveClick() {
    Post();
}

void CodeListDialog::btnCancelClick() {
    ADOQuery1->cancel();
}

void CodeListDialog::btnDelClick() {
    if (ADOQuery1->isEmpty() || ADOQuery1->recNo() < 0)
        return;
    // A row in insert state is dropped with cancel rather than removed from the table.
    if (ADOQuery1->state() == RecordSet::State::Insert) {
        // A row not yet saved is in use nowhere.
        if (Messages::question(QStringLiteral("确认要删除吗？")))
            ADOQuery1->cancel();
        return;
    }
    if (InUse(ADOQuery1->fieldText(m_keyField))) {
        Messages::information(QStringLiteral("正在使用，不允许删除！"));
        return;
    }
    if (!Messages::question(QStringLiteral("确认要删除吗？")))
        return;
    try {
        ADOQuery1->remove();
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("删除失败(") + ErrorText(e) + u')');
    }
}

// If a row is being edited and has changed, the user is asked: yes posts it, and a failed post
// keeps the window open. No, or an unchanged row, cancels it. Then the record set is closed.
bool CodeListDialog::FormClose() {
    CommitInput();
    if (ADOQuery1->isEditing()) {
        if (ADOQuery1->isModified() && Messages::question(QStringLiteral("数据已修改，是否保存？"))) {
            if (!Post())
                return false;
        } else {
            ADOQuery1->cancel();
        }
    }
    ADOQuery1->close();
    return true;
}

void CodeListDialog::done(int result) {
    // Every close, whether from the 退出 button or Esc, reaches done, so FormClose always runs.
    // Returning here without calling the base keeps the dialog open.
    if (!FormClose())
        return;
    QDialog::done(result);
}

// TfrmBrand ---------------------------------------------------------------------------------

TfrmBrand::TfrmBrand(QWidget* parent)
    : CodeListDialog(QStringLiteral("品牌设置"), QStringLiteral("brand"), QStringLiteral("brandno"),
                     QStringLiteral("brandname"), QStringLiteral("select * from brand order by brandno"),
                     parent) {
    setObjectName(QStringLiteral("frmBrand"));
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setIndicatorVisible(true);
    // Column 0 is brandno, the one that StateChanged makes read-only outside insert.
    DBGridEh1->setColumns({Column("brandno", "品牌编码").withWidth(140), Column("brandname", "品牌名称")});
    DBGridEh1->setColumnsFitWidth(true);
    DBGridEh1->setReadOnly(false);
    DBGridEh1->setEnterMovesToNextCell(true);
    DBGridEh1->setRecordSet(ADOQuery1);

    LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 8, 8, 8))->addWidget(DBGridEh1, 1);
    resize(520, 460);

    // The list is opened last, after the grid is bound to ADOQuery1, because the StateChanged
    // override reaches the grid's model.
    OpenList();
}

bool TfrmBrand::InUse(const QString& code) {
    return BrandInUse(code);
}

void TfrmBrand::FocusNewRow() {
    // Focus goes to the grid at the first column, the brand code, ready for typing the new row.
    DBGridEh1->view()->setFocus();
    DBGridEh1->setCurrentColumn(0);
}

void TfrmBrand::CommitInput() {
    DBGridEh1->commitEditor(); // a cell still open for typing goes into the row
}

void TfrmBrand::StateChanged() {
    CodeListDialog::StateChanged();
    // A code is typed only for a new row.
    DBGridEh1->model()->columnRef(0).readOnly = ADOQuery1->state() != RecordSet::State::Insert;
}

REGISTER_FORM_CLASS(TfrmBrand);

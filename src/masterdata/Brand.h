#pragma once

// The flat code lists edited in their own record set: brands (TfrmBrand,
// "品牌设置", in a grid edited in place) and member types (TfrmMemberType,
// MemberType.h, in boxes beside a list). Both are plain dialogs on one
// CodeListDialog: the tool bar follows the record set's state, a post checks
// the row first and writes it at once, and closing asks about a changed row.

#include <QDialog>
#include <QString>
#include <QStringList>

class DataGrid;
class QToolButton;
class RecordSet;
class TitlePanel;
class ToolBar;

class CodeListDialog : public QDialog {
    Q_OBJECT
  public:
    ~CodeListDialog() override;

    ToolBar* ToolBar1;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnDel;
    QToolButton* btnSave;
    QToolButton* btnCancel;
    QToolButton* btnClose;
    TitlePanel* pnlTitle;
    RecordSet* ADOQuery1;

    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();

  protected:
    // table and its key and name fields; sql reads the list.
    CodeListDialog(const QString& caption, const QString& table, const QString& keyField,
                   const QString& nameField, const QString& sql, QWidget* parent);
    // Reads the list (called by the derived window once its controls exist).
    void OpenList();

    // True when records elsewhere still name the code.
    virtual bool InUse(const QString& code) = 0;
    // Checks between the name and the duplicate code; false after telling why.
    virtual bool CheckMore(RecordSet& rs) {
        (void)rs;
        return true;
    }
    // The focus after "添加".
    virtual void FocusNewRow() = 0;
    // Pending input of the controls into the record set (before a post or a close).
    virtual void CommitInput() {}
    // The dataset's state changed (DataSource1StateChange).
    virtual void StateChanged();

    // FormClose: a changed row is saved or dropped first; false keeps the window open.
    bool FormClose();
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

  private:
    bool BeforePost(RecordSet& rs);
    bool Post();

    QString m_table;
    QString m_keyField;
    QString m_nameField;
    QString m_sql;
    bool m_placed = false;
};

// "品牌设置": the brands, edited in the grid.
class TfrmBrand : public CodeListDialog {
    Q_OBJECT
  public:
    explicit TfrmBrand(QWidget* parent = nullptr);

    DataGrid* DBGridEh1;

  protected:
    bool InUse(const QString& code) override;
    void FocusNewRow() override;
    void CommitInput() override;
    void StateChanged() override;
};

#pragma once

// "零售收款方式": the payment types that checkout offers, with their order,
// hot key and flags. One list, edited in place: the boxes on the right show
// the selected type and typing into them edits it.

#include "db/RecordSet.h"

#include <QDialog>

class DataGrid;
class NumberEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TitlePanel;
class ToolBar;

class TfrmSkType : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSkType(QWidget* parent = nullptr);
    ~TfrmSkType() override;

    ToolBar* ToolBar1;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnDel;
    QToolButton* btnSave;
    QToolButton* btnCancel;
    QToolButton* btnClose;
    TitlePanel* pnlTitle;
    QGroupBox* gbList;
    DataGrid* grid;
    QTabWidget* PageControl1;
    QLineEdit* edtNo;
    QLineEdit* edtName;
    NumberEdit* edtXh;
    QComboBox* cboShift;
    QComboBox* cboKey;
    QCheckBox* chkStop;
    QCheckBox* chkJf;
    QCheckBox* chkZl;

    RecordSet ADOQuery1; // sktype, written at each post and delete

    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The question about unsaved changes; false keeps the window open.
    bool confirmClose();
    void DataSource1StateChange();
    void ShowRow();
    bool ADOQuery1BeforePost(RecordSet& rs);
    // A value typed or chosen by the user goes into the current row.
    void edited(const QString& field, const QVariant& value);

    bool m_showing = false;
};

#pragma once

// "查询单据": the list from which the purchase and stock-take windows open a
// stored bill. One dialog, described by the bill type it lists and whether it
// shows the supplier (TfrmDjCgQry in DjCgQry.h, TfrmDjPdQry in DjPdQry.h).
//
//   TfrmDjCgQry dlg;
//   if (dlg.exec() == QDialog::Accepted) open(dlg.SelPid, dlg.SelVoided);
//
// It opens on today's bills. SelVoided is true when the bill was chosen from
// the list of voided bills ("作废"): the bill window then shows it read-only
// from the archive tables.

#include "app/ModalBase.h"
#include "bills/BillQuery.h"

class DataGrid;
class DateEdit;
class PickerEdit;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class RecordSet;

class TfrmBillQry : public TfrmModalBase {
    Q_OBJECT
  public:
    ~TfrmBillQry() override;

    // The chosen bill (with the Accepted result).
    int SelPid = 0;
    bool SelVoided = false;

    QGroupBox* gbQuery;
    DateEdit* edtSDT;
    DateEdit* edtEDT;
    PickerEdit* edtSeller = nullptr; // only in a list with the supplier
    QLineEdit* edtDjno;
    QLineEdit* edtDjno2;
    QComboBox* cboState; // "正常", "作废"
    QLineEdit* edtOper;
    QPushButton* btnQuery;
    QPushButton* btnBrowse;
    QPushButton* btnClose;
    QGroupBox* gbBills;
    DataGrid* grid;
    QGroupBox* gbLines;
    DataGrid* gridD;
    RecordSet* qryM;
    RecordSet* qryD;

    const BillListKind& kind() const { return m_kind; }
    // True while the list shows voided bills (the state it was queried in).
    bool listsVoided() const { return m_listedVoided; }

    void btnQueryClick();
    void btnBrowseClick();
    void edtSellerButtonClick();

  protected:
    TfrmBillQry(const BillListKind& kind, QWidget* parent);
    void done(int result) override;

  private:
    bool FormKeyDown(QKeyEvent* e, QWidget* target);
    bool FormEnter(QWidget* target);
    void ShowLines();

    BillListKind m_kind;
    bool m_listedVoided = false;
};

#pragma once

// "查询单据单据": the front-desk sales of a date range with their lines;
// reprints a receipt (F3) or hands one sale back for a whole return (F4, SelPid).

#include "app/ModalBase.h"
#include "db/RecordSet.h"

class DataGrid;
class DateEdit;
class QKeyEvent;
class QPushButton;

class TfrmThDj : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmThDj(QWidget* parent = nullptr);

    int SelPid = 0;
    RecordSet qryM;
    RecordSet qryD;
    DateEdit* edtSDT;
    DateEdit* edtEDT;
    QPushButton* btnQuery;
    QPushButton* btnPrint;
    QPushButton* btnTh;
    QPushButton* btnClose;
    DataGrid* gridM;
    DataGrid* gridD;

    void btnQueryClick();
    void btnPrintClick();
    void btnThClick();

  private:
    void ShowLines();
    bool FormKeyDown(QKeyEvent* e);
};

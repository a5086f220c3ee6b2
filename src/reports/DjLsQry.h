#pragma once

// "销售单据查询": the front-desk bills of a day range (bill number, operator,
// member), and under the list the lines ("明细数据") and payments ("收款数据")
// of the current bill, following every move in the list. While the print
// preview runs (Printing) the detail grids stay as they are.

#include "reports/ReportForm.h"

class QGroupBox;

class TfrmDjLsQry final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmDjLsQry(QWidget* parent = nullptr);
    ~TfrmDjLsQry() override;

    // The chosen member's card number ("" when the box is empty).
    QString MemberCode() const;
    bool Printing = false;

    QGroupBox* gbD;
    DataGrid* gridD;
    RecordSet* qryD;
    QGroupBox* gbSk;
    DataGrid* gridSk;
    RecordSet* qrySk;

    bool CanClosePage() override;

  private:
    void qryMAfterScroll();
};

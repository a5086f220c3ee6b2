#pragma once

// "销售收款统计": the payments per day, operator and payment type, with the number of payments (the change row is no payment).
// A description over the report kit (reports/SalesReports.h, ReportForm.h).

#include "reports/ReportForm.h"

class TfrmLsskSum final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmLsskSum(QWidget* parent = nullptr);
};

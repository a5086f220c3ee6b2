#pragma once

// "销售收款明细表": every payment of the front-desk bills of a day range, by payment type and operator.
// A description over the report kit (reports/SalesReports.h, ReportForm.h).

#include "reports/ReportForm.h"

class TfrmLsskQry final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmLsskQry(QWidget* parent = nullptr);
};

#pragma once

// "商品进货汇总表": received quantity and amount per item over the purchase bills, for all suppliers or one; the column titles sort.
// A description over the report kit (reports/SalesReports.h, ReportForm.h).

#include "reports/ReportForm.h"

class TfrmCgSpSum final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmCgSpSum(QWidget* parent = nullptr);
};

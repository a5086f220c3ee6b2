#pragma once

// "商品销售汇总表": quantity and amount sold per item, by category and brand.
// A description over the report kit (reports/SalesReports.h, ReportForm.h).

#include "reports/ReportForm.h"

class TfrmLsspSum final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmLsspSum(QWidget* parent = nullptr);
};

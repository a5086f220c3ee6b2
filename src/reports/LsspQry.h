#pragma once

// "商品销售明细表": every line of the front-desk bills, by category (with the categories under it), brand, item and bill number.
// A description over the report kit (reports/SalesReports.h, ReportForm.h).

#include "reports/ReportForm.h"

class TfrmLsspQry final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmLsspQry(QWidget* parent = nullptr);
};

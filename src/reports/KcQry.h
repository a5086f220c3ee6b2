#pragma once

// "库存数量查询": the stock on hand of every item from its stock counters, by
// category (and everything under it), brand or item. A description over the
// report kit (reports/StockReports.h, ReportForm.h).

#include "reports/ReportForm.h"

class TfrmKcQry final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmKcQry(QWidget* parent = nullptr);
};

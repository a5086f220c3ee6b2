#pragma once

// "经营利润分析": per item the quantity sold, the sales amount, the cost of
// sales written by the month costing, the gross profit and margin of a date
// range (reports/StockReports.h) over the report kit. Says so above the grid
// when the range holds sales of months not yet costed.

#include "reports/ReportForm.h"

class QLabel;
class QProgressBar;

class TfrmSpMlb final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmSpMlb(QWidget* parent = nullptr);

    QProgressBar* prg;
    QLabel* lblNotice;
};

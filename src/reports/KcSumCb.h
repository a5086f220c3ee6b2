#pragma once

// "库存成本分析": per item the opening stock and cost, the purchases,
// stock-take corrections and front-desk sales (at cost) of a date range, and
// the closing quantity, unit cost and cost. Worked out set-based with a
// progress bar (reports/StockReports.h) over the report kit.

#include "reports/ReportForm.h"

class QLabel;
class QProgressBar;

class TfrmKcSumCb final : public TfrmReport {
    Q_OBJECT
  public:
    explicit TfrmKcSumCb(QWidget* parent = nullptr);

    QProgressBar* prg;
};

// The analyses' row under the filters: "进度指示：" and the bar prg, which the
// frame's computation then moves. Returns the bar.
QProgressBar* AddAnalysisProgress(TfrmReport* w);
// A line in red between the filters and the grid for ReportDef::notice,
// filled after every query (hidden when there is nothing to say).
QLabel* AddAnalysisNotice(TfrmReport* w);

#pragma once

// The stock and cost reports: the stock on hand from the stock counters
// ("库存数量查询", TfrmKcQry), and the month-end analyses over the costs the
// costing engine wrote ("库存成本分析", TfrmKcSumCb; "经营利润分析", TfrmSpMlb).
// No widgets here; "tallo-admin report stock|stock-cost|profit" reads the same
// descriptions.
//
// The two analyses are worked out set-based: one grouped query per figure
// (opening balances, movements before the range, movements within it, the
// items' names; the sales of the range), then the closing figures per item in
// memory. Their results are those of walking the items one by one: the rows
// come in the same order (items with an opening balance by code, then the
// items that only moved, as they are met) and every figure is the same sum.
//
// Both category filters take the chosen category and everything under it.

#include "reports/ReportDef.h"

#include <QVariant>

ReportDef StockQtyReport();  // "stock"
ReportDef StockCostReport(); // "stock-cost"
ReportDef ProfitReport();    // "profit"

// One item of the stock cost analysis. Movement figures are Null when the
// item had no bill of that kind in the range; the opening and closing
// figures are always numbers.
struct StockCostRow {
    QString spno, spname, spmodal, spdw, typeName;
    QVariant qcsl, qcje; // opening quantity and cost
    QVariant grsl, grje; // purchases (101)
    QVariant fgsl, fgje; // purchase returns (102)
    QVariant pdsl, pdje; // stock-take corrections (302)
    QVariant xssl, xsje; // sales (201), at cost
    QVariant fxsl, fxje; // sale returns (202), at cost
    QVariant lssl, lsje; // front-desk sales (203), at cost
    QVariant qmsl, qmje, qmprice; // closing quantity, cost and unit cost
};

// The stock cost analysis of p.from .. p.to with the filters "type" and
// "brand"; progress runs from 0 to 100.
QVector<StockCostRow> StockCostRows(const ReportParams& p, const ReportProgress& progress = {});

// Closing figures from the opening and movements: qmsl and qmje rounded to
// two places, qmprice the unit cost from the unrounded figures (0 when the
// quantity is 0).
void CalcClosing(StockCostRow& r);

// One item of the profit analysis.
struct ProfitRow {
    QString spno, spname, spmodal, spdw;
    double sl = 0, cbje = 0, xsje = 0;
    QVariant mlje, mlv; // gross profit; margin in percent, Null when nothing was sold for money
};

QVector<ProfitRow> ProfitRows(const ReportParams& p, const ReportProgress& progress = {});
// mlje = xsje − cbje, mlv = mlje × 100 / xsje (Null when xsje is 0), both rounded.
void CalcProfit(ProfitRow& r);

// The warning of a profit analysis whose range runs past the last costed month
// and holds sales there (their cost is still 0); empty otherwise.
QString UncostedSalesNotice(const ReportParams& p);

/*
 * Builds the list of report descriptions once, on the first call. Entries are found by
 * command-line name or window class with a linear search that returns nullptr when nothing
 * matches.
 */
#include "reports/ReportCatalog.h"

#include "reports/SalesReports.h"
#include "reports/StockReports.h"

const QVector<ReportDef>& AllReports() {
    static const QVector<ReportDef> reports = {
        SalesBillReport(),        PaymentDetailReport(), PaymentSumReport(),
        GoodsSalesDetailReport(), GoodsSalesSumReport(), PurchaseSumReport(),
        StockQtyReport(),         StockCostReport(),     ProfitReport(),
    };
    return reports;
}

const ReportDef* FindReport(const QString& name) {
    // The first match wins; the pointer points into the static list, which is never changed, so it
    // stays valid.
    for (const ReportDef& d : AllReports())
        if (d.name == name)
            return &d;
    return nullptr;
}

const ReportDef* FindReportByClass(const QString& formClass) {
    for (const ReportDef& d : AllReports())
        if (d.formClass == formClass)
            return &d;
    return nullptr;
}

/*
 * Profit analysis page with an analysis progress bar and an uncosted-sales notice added.
 */
#include "reports/SpMlb.h"

#include "app/FormRegistry.h"
#include "reports/KcSumCb.h"
#include "reports/StockReports.h"

TfrmSpMlb::TfrmSpMlb(QWidget* parent) : TfrmReport(ProfitReport(), parent) {
    prg = AddAnalysisProgress(this);
    lblNotice = AddAnalysisNotice(this);
}

REGISTER_FORM_CLASS(TfrmSpMlb);

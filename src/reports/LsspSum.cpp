/*
 * Sets up the goods sales summary window from its shared report description.
 */
#include "reports/LsspSum.h"

#include "app/FormRegistry.h"
#include "reports/SalesReports.h"

TfrmLsspSum::TfrmLsspSum(QWidget* parent) : TfrmReport(GoodsSalesSumReport(), parent) {}

REGISTER_FORM_CLASS(TfrmLsspSum);

/*
 * Sets up the purchase summary window from its shared report description.
 */
#include "reports/CgSpSum.h"

#include "app/FormRegistry.h"
#include "reports/SalesReports.h"

TfrmCgSpSum::TfrmCgSpSum(QWidget* parent) : TfrmReport(PurchaseSumReport(), parent) {}

REGISTER_FORM_CLASS(TfrmCgSpSum);

/*
 * Sets up the payment summary window from its shared report description.
 */
#include "reports/LsskSum.h"

#include "app/FormRegistry.h"
#include "reports/SalesReports.h"

TfrmLsskSum::TfrmLsskSum(QWidget* parent) : TfrmReport(PaymentSumReport(), parent) {}

REGISTER_FORM_CLASS(TfrmLsskSum);

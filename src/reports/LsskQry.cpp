/*
 * Sets up the payment detail window from its shared report description.
 */
#include "reports/LsskQry.h"

#include "app/FormRegistry.h"
#include "reports/SalesReports.h"

TfrmLsskQry::TfrmLsskQry(QWidget* parent) : TfrmReport(PaymentDetailReport(), parent) {}

REGISTER_FORM_CLASS(TfrmLsskQry);

/*
 * Sets up the goods sales detail window from its shared report description.
 */
#include "reports/LsspQry.h"

#include "app/FormRegistry.h"
#include "reports/SalesReports.h"

TfrmLsspQry::TfrmLsspQry(QWidget* parent) : TfrmReport(GoodsSalesDetailReport(), parent) {}

REGISTER_FORM_CLASS(TfrmLsspQry);

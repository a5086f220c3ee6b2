/*
 * Sets up the stock quantity window from its shared report description.
 */
#include "reports/KcQry.h"

#include "app/FormRegistry.h"
#include "reports/StockReports.h"

TfrmKcQry::TfrmKcQry(QWidget* parent) : TfrmReport(StockQtyReport(), parent) {}

REGISTER_FORM_CLASS(TfrmKcQry);

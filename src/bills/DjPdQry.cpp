#include "bills/DjPdQry.h"

#include "app/FormRegistry.h"

// Ties the shared query dialog to the stock-take list without the supplier.
TfrmDjPdQry::TfrmDjPdQry(QWidget* parent) : TfrmBillQry(StockTakeBillList(), parent) {
    setObjectName(QStringLiteral("frmDjPdQry"));
}

REGISTER_FORM_CLASS(TfrmDjPdQry);

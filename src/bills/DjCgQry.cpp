/*
 * Ties the shared query dialog to the purchase list and registers it.
 */
#include "bills/DjCgQry.h"

#include "app/FormRegistry.h"

TfrmDjCgQry::TfrmDjCgQry(QWidget* parent) : TfrmBillQry(PurchaseBillList(), parent) {
    setObjectName(QStringLiteral("frmDjCgQry"));
}

REGISTER_FORM_CLASS(TfrmDjCgQry);

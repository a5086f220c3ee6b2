/*
 * Defines the purchase bill window: the shared bill form set up for purchase bills with the item
 * entry box. The form is registered, and stored bills are opened through the purchase query
 * dialog.
 */
#include "bills/DjCg.h"

#include "app/FormRegistry.h"
#include "bills/DjCgQry.h"
#include "widgets/PickerEdit.h"

REGISTER_FORM_CLASS(TfrmDjCg);

namespace {

BillFormSpec PurchaseForm() {
    BillFormSpec s;
    s.kind = PurchaseBillKind();
    s.title = QStringLiteral("进 货 单");
    s.hint = QStringLiteral("输入商品编码、名称、型号、简码或条码回车");
    s.entryBox = true;
    return s;
}

} // namespace

TfrmDjCg::TfrmDjCg(QWidget* parent) : TfrmBillForm(PurchaseForm(), parent) {
    setObjectName(QStringLiteral("frmDjCg"));
    setWindowTitle(QStringLiteral("进货单"));
}

// pid and voided are written only when a bill was chosen; when this returns false they keep the
// caller's values.
bool TfrmDjCg::ChooseBill(int& pid, bool& voided) {
    TfrmDjCgQry dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    pid = dlg.SelPid;
    voided = dlg.SelVoided;
    return true;
}

QWidget* TfrmDjCg::FirstInput() const { return edtSeller; }

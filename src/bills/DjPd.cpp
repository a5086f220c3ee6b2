/*
 * Defines the stock-take bill window: the shared bill form set up for stock-take bills, with no
 * entry box, the line buttons in the toolbar and a footer panel. Stored bills are opened through
 * the stock-take query dialog.
 */
#include "bills/DjPd.h"

#include "app/FormRegistry.h"
#include "bills/DjPdQry.h"

#include <QLineEdit>

REGISTER_FORM_CLASS(TfrmDjPd);

namespace {

BillFormSpec StockTakeForm() {
    BillFormSpec s;
    s.kind = StockTakeBillKind();
    s.title = QStringLiteral("盘 点 单");
    s.hint = QStringLiteral("输入商品编码、名称、型号、简码或条码回车；F2选择");
    s.entryBox = false;
    s.lineButtonsInToolBar = true;
    s.footerPanel = true;
    return s;
}

} // namespace

TfrmDjPd::TfrmDjPd(QWidget* parent) : TfrmBillForm(StockTakeForm(), parent) {
    setObjectName(QStringLiteral("frmDjPd"));
    setWindowTitle(QStringLiteral("盘点单"));
}

// When the dialog is cancelled, pid and voided are left untouched.
bool TfrmDjPd::ChooseBill(int& pid, bool& voided) {
    TfrmDjPdQry dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    pid = dlg.SelPid;
    voided = dlg.SelVoided;
    return true;
}

QWidget* TfrmDjPd::FirstInput() const { return edtMm; }

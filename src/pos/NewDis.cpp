/*
 * Builds the discount-amount dialog with an F1 button for the current line and an F2 button for
 * the whole sale. Its check compares the amount with the LineAmount or BillTotal the caller
 * preset.
 */
#include "pos/NewDis.h"

#include "pos/LineAdjust.h"

TfrmNewDis::TfrmNewDis(QWidget* parent)
    : NumberInputDialog(QStringLiteral("请输入优惠金额"), QStringLiteral("优惠金额"), parent) {
    setObjectName(QStringLiteral("frmNewDis"));
    btn1 = addConfirm(QStringLiteral("btn1"), QStringLiteral("单项优惠F1"), 1, Qt::Key_F1);
    btn2 = addConfirm(QStringLiteral("btn2"), QStringLiteral("合计优惠F2"), 2, Qt::Key_F2);
}

QString TfrmNewDis::Check(int mode, double value) const {
    return CheckDiscountAmount(mode, value, LineAmount, BillTotal);
}

/*
 * Builds the new-price dialog: Enter confirms through the default btn1 with tag 1, and CheckPrice
 * alone decides acceptance.
 */
#include "pos/NewPrice.h"

#include "pos/LineAdjust.h"

#include <QPushButton>

TfrmNewPrice::TfrmNewPrice(QWidget* parent)
    : NumberInputDialog(QStringLiteral("请输入新价格"), QStringLiteral("新价格"), parent) {
    setObjectName(QStringLiteral("frmNewPrice"));
    setEnterMovesFocus(false);
    btn1 = addConfirm(QStringLiteral("btn1"), QStringLiteral("确定Enter"), 1, 0);
    btn1->setDefault(true);
}

QString TfrmNewPrice::Check(int, double value) const {
    return CheckPrice(value);
}

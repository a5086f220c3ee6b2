/*
 * Builds the quantity dialog with four buttons whose tags 1–4 are ApplyQuantity's modes (set one
 * line or all, multiply one or all). Every mode gets the same CheckQuantity test.
 */
#include "pos/NewSl.h"

#include "pos/LineAdjust.h"

TfrmNewSl::TfrmNewSl(QWidget* parent)
    : NumberInputDialog(QStringLiteral("请输入数量值"), QStringLiteral("数量值"), parent) {
    setObjectName(QStringLiteral("frmNewSl"));
    btn1 = addConfirm(QStringLiteral("btn1"), QStringLiteral("单项数量F1"), 1, Qt::Key_F1);
    btn2 = addConfirm(QStringLiteral("btn2"), QStringLiteral("全部数量F2"), 2, Qt::Key_F2);
    btn3 = addConfirm(QStringLiteral("btn3"), QStringLiteral("单项倍数F3"), 3, Qt::Key_F3);
    btn4 = addConfirm(QStringLiteral("btn4"), QStringLiteral("全部倍数F4"), 4, Qt::Key_F4);
}

QString TfrmNewSl::Check(int, double value) const {
    return CheckQuantity(value);
}

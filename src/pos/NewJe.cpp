/*
 * Builds the amount-paid dialog. The base dialog's label and number box move out of their row into
 * a group box under the bold amount due, and a single Enter button confirms with tag 1, checked
 * only against the amount limit.
 */
#include "pos/NewJe.h"

#include "pos/InputLimits.h"
#include "widgets/NumberEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNewJe::TfrmNewJe(QWidget* parent)
    : NumberInputDialog(QStringLiteral("请输入金额"), QStringLiteral("金额："), parent) {
    setObjectName(QStringLiteral("frmNewJe"));
    // With this off, Enter in the number box lets the default btn1 confirm at once. addConfirm
    // reads the flag, so it must be set before the button is added.
    setEnterMovesFocus(false);
    // The number box and its label move into the group with the amount due.
    gbInput = new QGroupBox(QStringLiteral("输入金额"), this);
    gbInput->setObjectName(QStringLiteral("gbInput"));
    auto* g = new QGridLayout(gbInput);
    lblYs = new QLabel(QStringLiteral("应收："), gbInput);
    lblYsje = new QLabel(QStringLiteral("0.00"), gbInput);
    lblYsje->setObjectName(QStringLiteral("lblYsje"));
    QFont f = lblYsje->font();
    f.setPixelSize(20);
    f.setBold(true);
    lblYsje->setFont(f);
    g->addWidget(lblYs, 0, 0);
    g->addWidget(lblYsje, 0, 1);
    inputRow->removeWidget(lblInput);
    inputRow->removeWidget(edtInput);
    g->addWidget(lblInput, 1, 0);
    g->addWidget(edtInput, 1, 1);
    body->insertWidget(0, gbInput);
    btn1 = addConfirm(QStringLiteral("btn1"), QStringLiteral("确定Enter"), 1, 0);
    btn1->setDefault(true);
    edtInput->setFocus();
}

QString TfrmNewJe::Check(int, double value) const {
    return CheckAmountLimit(value);
}

/*
 * Takes one manual points adjustment: the caller puts the current score in lblScore, and the user
 * enters an amount with up to four decimals and a remark, picked or typed, of at most 50
 * characters. The 确定 button and F2 both go through btn1Click, which stores the amount in AdjValue
 * and accepts the dialog only when AdjustmentAccepted passes. After Accepted, the caller reads
 * AdjValue and cboMm's current text.
 */
#include "masterdata/MemberAdj.h"

#include "app/Messages.h"
#include "masterdata/MemberData.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMemberAdj::TfrmMemberAdj(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmMemberAdj"));
    setWindowTitle(QStringLiteral("积分调整"));

    gbInput = new QGroupBox(QStringLiteral("输入金额"), this);
    gbInput->setObjectName(QStringLiteral("gbInput"));
    lblScore = new QLabel(QStringLiteral("0"), gbInput);
    lblScore->setObjectName(QStringLiteral("lblScore"));
    lblScore->setProperty("emphasis", true); // red and bold
    edtInput = new NumberEdit(gbInput);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    edtInput->setDecimals(4);
    cboMm = new QComboBox(gbInput);
    cboMm->setObjectName(QStringLiteral("cboMm"));
    cboMm->setEditable(true);
    // Typed remarks are kept as the current text but never added to the list.
    cboMm->setInsertPolicy(QComboBox::NoInsert);
    cboMm->addItems({QStringLiteral("增加积分"), QStringLiteral("减少积分"), QStringLiteral("积分清零")});
    // No remark is preselected, so the text starts empty.
    cboMm->setCurrentIndex(-1);
    cboMm->lineEdit()->setMaxLength(50);

    auto* form = new QGridLayout(gbInput);
    form->setContentsMargins(18, 20, 18, 16);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(12);
    form->addWidget(new QLabel(QStringLiteral("当前积分："), gbInput), 0, 0);
    form->addWidget(lblScore, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("调整积分："), gbInput), 1, 0);
    form->addWidget(edtInput, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("调整备注："), gbInput), 2, 0);
    form->addWidget(cboMm, 2, 1);
    form->setColumnStretch(1, 1);
    form->setColumnMinimumWidth(1, 200);

    btn1 = new QPushButton(QStringLiteral("确定(F2)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoDefault(false);
    btn5 = new QPushButton(QStringLiteral("关闭ESC"), this);
    btn5->setObjectName(QStringLiteral("btn5"));
    btn5->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(btn5);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(14);
    layout->addWidget(gbInput);
    layout->addLayout(buttons);

    setTabOrder(edtInput, cboMm);
    setTabOrder(cboMm, btn1);
    setTabOrder(btn1, btn5);

    connect(btn1, &QPushButton::clicked, this, &TfrmMemberAdj::btn1Click);
    connect(btn5, &QPushButton::clicked, this, &QDialog::reject);
    // F2 anywhere confirms; Enter moves on (and presses a focused button).
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
            btn1Click();
            return true;
        }
        // Only keys aimed at this dialog's own window are handled; anything else passes through.
        if (IsPlainEnter(e) && target->window() == this) {
            if (auto* b = qobject_cast<QPushButton*>(target))
                b->click();
            else
                FocusNextControl(target);
            return true;
        }
        return false;
    });
    // Focus starts on the amount so the user can type it at once.
    edtInput->setFocus();
}

void TfrmMemberAdj::btn1Click() {
    // AdjValue is stored even when refused, but the caller reads it only after the dialog is
    // accepted.
    AdjValue = edtInput->number();
    // A refused amount (per the message, zero) keeps the dialog open with focus back on the
    // amount.
    if (!AdjustmentAccepted(AdjValue)) {
        Messages::information(QStringLiteral("调整积分不能为0"));
        edtInput->setFocus();
        return;
    }
    accept();
}

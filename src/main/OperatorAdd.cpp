/*
 * A dialog for entering new operators: code, name and a password typed twice, laid out by
 * LayOutOperatorDialog, which also creates the save and cancel buttons. Saving hands the four
 * texts to AddOperator, which either throws, returns a refusal text, or returns "" on success. On
 * success Added grows and the boxes empty for the next operator. A KeyPreview turns plain Enter
 * into moving to the next control or pressing the focused button.
 */
#include "main/OperatorAdd.h"

#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/Operators.h"
#include "widgets/KeyNav.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOperatorAdd::TfrmOperatorAdd(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmOperatorAdd"));
    setWindowTitle(QStringLiteral("创建操作员"));

    auto edit = [this](const char* name, int maxLength, bool masked) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->setMinimumWidth(220);
        if (masked)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    // The code and password limits come from the lib/Operators constants; the name is capped at 50
    // characters.
    edtNo = edit("edtNo", kOperNoMaxLength, false);
    edtName = edit("edtName", 50, false);
    edtPwd = edit("edtPwd", kPasswordMaxLength, true);
    edtPwd1 = edit("edtPwd1", kPasswordMaxLength, true);

    // btnYes and btnCancel are only created here, through the reference parameters, so the tab
    // order and connections below must follow this call.
    LayOutOperatorDialog(this,
                         {QStringLiteral("操作员编码："), QStringLiteral("操作员名称："),
                             QStringLiteral("密    码："), QStringLiteral("确认密码：")},
                         {edtNo, edtName, edtPwd, edtPwd1}, QStringLiteral("取消"), btnYes, btnCancel);

    setTabOrder(edtNo, edtName);
    setTabOrder(edtName, edtPwd);
    setTabOrder(edtPwd, edtPwd1);
    setTabOrder(edtPwd1, btnYes);
    setTabOrder(btnYes, btnCancel);

    connect(btnYes, &QPushButton::clicked, this, &TfrmOperatorAdd::btnYesClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves to the next box and is not passed on; on a button it presses it.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        // Other keys, and Enter aimed at another window such as a message box, are passed on
        // untouched.
        if (!IsPlainEnter(e) || target->window() != this)
            return false;
        if (auto* b = qobject_cast<QPushButton*>(target))
            b->click();
        else
            FocusNextControl(target);
        return true;
    });
    edtNo->setFocus();
}

void TfrmOperatorAdd::btnYesClick() {
    QString refusal;
    try {
        // Both password entries are passed raw; the checks happen inside AddOperator, whose
        // refusal texts are compared below.
        refusal = AddOperator(edtNo->text(), edtName->text(), edtPwd->text(), edtPwd1->text());
    } catch (const std::exception& e) {
        // On an exception, nothing is cleared, so the user can correct the entries and press save
        // again.
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')');
        return;
    }
    if (!refusal.isEmpty()) {
        Messages::error(refusal);
        // The focus goes to the box the refusal concerns; any refusal other than these two lands
        // on the code box.
        if (refusal == kNoNameRefusal)
            edtName->setFocus();
        else if (refusal == kPasswordsDifferRefusal)
            edtPwd1->setFocus();
        else
            edtNo->setFocus();
        return;
    }
    ++Added;
    for (QLineEdit* e : {edtNo, edtName, edtPwd, edtPwd1})
        e->clear();
    edtNo->setFocus();
}

void LayOutOperatorDialog(QWidget* dialog, const QStringList& labels, const QList<QWidget*>& fields,
                          const QString& cancelCaption, QPushButton*& yes, QPushButton*& cancel) {
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(12);
    // labels is indexed by the fields' positions, so it needs at least as many entries as fields;
    // row i holds label i beside field i.
    for (int i = 0; i < fields.size(); ++i) {
        auto* l = new QLabel(labels[i], dialog);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(fields[i]);
        form->addWidget(l, i, 0);
        form->addWidget(fields[i], i, 1);
    }
    form->setColumnStretch(1, 1);

    yes = new QPushButton(QStringLiteral("保存"), dialog);
    yes->setObjectName(QStringLiteral("btnYes"));
    cancel = new QPushButton(cancelCaption, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {yes, cancel}) {
        // With auto-default off, no button becomes the dialog's default button; Enter is left to
        // each dialog's own key handling.
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(18);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

/*
 * Dialog in which the logged-in operator changes their own password. The name from CurOperName is
 * shown in a label. The dialog reuses LayOutOperatorDialog and the same Enter handling as the add
 * dialog. Saving passes CurOperNo and the three boxes to ChangeOwnPassword, which throws, returns
 * a refusal text, or returns "" on success. After a success the boxes empty and the dialog stays
 * open for another change.
 */
#include "main/OperatorPwd.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/Operators.h"
#include "main/OperatorAdd.h"
#include "widgets/KeyNav.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOperatorPwd::TfrmOperatorPwd(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmOperatorPwd"));
    setWindowTitle(QStringLiteral("修改密码"));

    // The name is a label, not an edit box, so it is laid out like a field but left out of the tab
    // order below.
    edtName = new QLabel(CurOperName, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setProperty("emphasis", true);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(kPasswordMaxLength); // the login takes no more
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(220);
        return e;
    };
    edtOldPwd = edit("edtOldPwd");
    edtPwd = edit("edtPwd");
    edtPwd1 = edit("edtPwd1");

    LayOutOperatorDialog(this,
                         {QStringLiteral("操作员名称："), QStringLiteral("旧密码："),
                             QStringLiteral("新密码："), QStringLiteral("新密码确认：")},
                         {edtName, edtOldPwd, edtPwd, edtPwd1}, QStringLiteral("退出"), btnYes, btnCancel);

    setTabOrder(edtOldPwd, edtPwd);
    setTabOrder(edtPwd, edtPwd1);
    setTabOrder(edtPwd1, btnYes);
    setTabOrder(btnYes, btnCancel);

    connect(btnYes, &QPushButton::clicked, this, &TfrmOperatorPwd::btnYesClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves to the next box and is not passed on; on a button it presses it.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        // Only a plain Enter aimed at this dialog's own widgets is taken; everything else goes on
        // as usual.
        if (!IsPlainEnter(e) || target->window() != this)
            return false;
        if (auto* b = qobject_cast<QPushButton*>(target))
            b->click();
        else
            FocusNextControl(target);
        return true;
    });
    edtOldPwd->setFocus();
}

void TfrmOperatorPwd::btnYesClick() {
    QString refusal;
    try {
        refusal = ChangeOwnPassword(CurOperNo, edtOldPwd->text(), edtPwd->text(), edtPwd1->text());
    } catch (const std::exception& e) {
        // After an exception, the typed passwords stay in place for another try.
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')');
        return;
    }
    if (!refusal.isEmpty()) {
        Messages::error(refusal);
        (refusal == kPasswordsDifferRefusal ? edtPwd1 : edtOldPwd)->setFocus();
        return;
    }
    // The boxes are emptied: the old password typed is no longer the password.
    for (QLineEdit* e : {edtOldPwd, edtPwd, edtPwd1})
        e->clear();
    Messages::information(QStringLiteral("密码修改成功"));
    edtOldPwd->setFocus();
}

REGISTER_FORM_CLASS(TfrmOperatorPwd);

#pragma once

// "修改密码": the operator logged in changes his own password (old password,
// new password twice). The dialog stays open after a change.

#include "app/ModalBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmOperatorPwd final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmOperatorPwd(QWidget* parent = nullptr);

    QLabel* edtName; // CurOperName
    QLineEdit* edtOldPwd;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QPushButton* btnYes;
    QPushButton* btnCancel;

    // "保存": checks the old password and stores the new one; a refusal
    // keeps everything typed.
    void btnYesClick();
};

#pragma once

// "积分调整": asks for a points adjustment of the member shown in the member
// list (an amount, signed, and a remark); the member list records it.

#include "app/ModalBase.h"

class NumberEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TfrmMemberAdj : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmMemberAdj(QWidget* parent = nullptr);

    double AdjValue = 0; // the accepted amount

    QGroupBox* gbInput;
    QLabel* lblScore; // the member's current points
    NumberEdit* edtInput;
    QComboBox* cboMm;
    QPushButton* btn1;
    QPushButton* btn5;

    // "确定(F2)": an amount of at least 0.00001 either way closes with OK.
    void btn1Click();
};

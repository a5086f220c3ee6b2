#pragma once

#include "pos/NewZk.h"

// "请输入数量值": quantity of the current line or all lines, or a multiple.
class TfrmNewSl : public NumberInputDialog {
    Q_OBJECT
  public:
    explicit TfrmNewSl(QWidget* parent = nullptr);
    QPushButton *btn1, *btn2, *btn3, *btn4;

  protected:
    QString Check(int mode, double value) const override;
};

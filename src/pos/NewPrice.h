#pragma once

#include "pos/NewZk.h"

// "请输入新价格": the new unit price of the current line; Enter confirms.
class TfrmNewPrice : public NumberInputDialog {
    Q_OBJECT
  public:
    explicit TfrmNewPrice(QWidget* parent = nullptr);
    QPushButton* btn1;

  protected:
    QString Check(int mode, double value) const override;
};

#pragma once

#include "pos/NewZk.h"

// "请输入优惠金额": a discount amount on the current line (mode 1) or the whole sale (2).
class TfrmNewDis : public NumberInputDialog {
    Q_OBJECT
  public:
    explicit TfrmNewDis(QWidget* parent = nullptr);
    double BillTotal = 0;
    double LineAmount = 0;
    QPushButton *btn1, *btn2;

  protected:
    QString Check(int mode, double value) const override;
    bool refocusOnRefusal() const override { return false; }
};

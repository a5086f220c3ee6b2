#pragma once

#include "pos/NewZk.h"

class QGroupBox;

// "请输入金额": the amount paid with a payment type; lblYsje shows what is due.
class TfrmNewJe : public NumberInputDialog {
    Q_OBJECT
  public:
    explicit TfrmNewJe(QWidget* parent = nullptr);
    QGroupBox* gbInput;
    QLabel* lblYs;
    QLabel* lblYsje;
    QPushButton* btn1;

  protected:
    // At most kMaxAmount either way (a bar code scanned into the box).
    QString Check(int, double value) const override;
};

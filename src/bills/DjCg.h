#pragma once

// "进货单": goods received from a supplier (bill type "101").

#include "bills/BillForm.h"

class TfrmDjCg final : public TfrmBillForm {
    Q_OBJECT
  public:
    explicit TfrmDjCg(QWidget* parent = nullptr);

  protected:
    bool ChooseBill(int& pid, bool& voided) override;
    QWidget* FirstInput() const override;
};

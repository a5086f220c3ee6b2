#pragma once

// "盘点单": stock corrections found by counting (bill type "302"); a line's
// quantity is the surplus (positive) or the shortage (negative). Saving checks
// under parameter "KC" that no item's stock goes below zero.

#include "bills/BillForm.h"

class TfrmDjPd final : public TfrmBillForm {
    Q_OBJECT
  public:
    explicit TfrmDjPd(QWidget* parent = nullptr);

  protected:
    bool ChooseBill(int& pid, bool& voided) override;
    QWidget* FirstInput() const override;
};

#pragma once

// "查询单据" of the purchase bill window: the purchase bills (type 101) with
// their suppliers. The dialog itself is TfrmBillQry (BillQry.h).

#include "bills/BillQry.h"

class TfrmDjCgQry : public TfrmBillQry {
    Q_OBJECT
  public:
    explicit TfrmDjCgQry(QWidget* parent = nullptr);
};

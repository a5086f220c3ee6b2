#pragma once

// "查询单据" of the stock-take bill window: the stock-take bills (type 302),
// which have no supplier. The dialog itself is TfrmBillQry (BillQry.h).

#include "bills/BillQry.h"

class TfrmDjPdQry : public TfrmBillQry {
    Q_OBJECT
  public:
    explicit TfrmDjPdQry(QWidget* parent = nullptr);
};

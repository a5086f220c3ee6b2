#pragma once

// "交班": the figures of the cashier's shift since his previous hand-over, as
// HandOver.h computes them. Enter ("交班并打印") closes it with OK; the till then
// records the hand-over and prints its slip. Esc cancels; nothing is written here.

#include "app/ModalBase.h"
#include "db/RecordSet.h"
#include "pos/HandOver.h"

#include <functional>

class DataGrid;
class QLabel;
class QPushButton;

class TfrmJiaoBan : public TfrmModalBase {
    Q_OBJECT
  public:
    TfrmJiaoBan(QWidget* parent, const HandOverFigures& figures);

    HandOverFigures Figures;
    RecordSet qryPay; // skname, skje
    QLabel* lblOper;
    QLabel* lblFromCaption;
    QLabel* lblFrom;
    QLabel* lblTo;
    QLabel* lblSaleCount;
    QLabel* lblSaleAmount;
    QLabel* lblReturnCount;
    QLabel* lblReturnAmount;
    QLabel* lblTotal;
    DataGrid* grid;
    QLabel* lblCashTaken;
    QLabel* lblChange;
    QLabel* lblCash;
    QPushButton* btnOk;
    QPushButton* btnReprint;
    QPushButton* btnCancel;

    // "重打上次交班单": shown only when the caller sets it (the operator has an
    // earlier hand-over); the dialog stays open.
    void SetReprint(std::function<void()> reprint);

  private:
    std::function<void()> m_reprint;
};

#pragma once

// "结账窗口": collects the payment of one front-desk sale over a Checkout
// (cash box, payment-type buttons, the payment rows). Writes nothing.

#include "app/ModalBase.h"
#include "db/RecordSet.h"
#include "pos/Checkout.h"

#include <QList>

class DataGrid;
class NumberEdit;
class PagedButtonList;
class QKeyEvent;
class QLabel;
class QPushButton;
class TfrmDjLs;

class TfrmCheck : public TfrmModalBase {
    Q_OBJECT
  public:
    // owner: the sale window (member key "*", preview key "/"); may be nullptr.
    TfrmCheck(TfrmDjLs* owner, Checkout& checkout, QWidget* parent = nullptr);

    Checkout& checkout() { return m_checkout; }
    QList<PayType> payTypes;

    QLabel* lblYs;
    QLabel* lblSk;
    QLabel* lblZl;
    NumberEdit* edtCash;
    QPushButton* btnCheck;
    DataGrid* grid;
    RecordSet tmp;
    PagedButtonList* menu;
    QLabel* lblPage;
    QPushButton* btnPageUp;
    QPushButton* btnPageDown;
    QPushButton* btnDel;
    QPushButton* btnVip;
    QPushButton* btnPreview;
    QPushButton* btnEsc;

    void btnCheckClick();
    void PayButtonClick(int index);
    void btnDelClick();
    void btnVipClick();
    void btnPreviewClick();

  private:
    bool FormKeyDown(QKeyEvent* e, QWidget* target);
    void ShowRows();
    void FocusCash();

    TfrmDjLs* m_owner;
    Checkout& m_checkout;
};

#pragma once

// "前台销售": the cashier's screen. The sale in progress is a SaleBill; this
// window shows it (lines grid, totals, bill and member boxes), loads its
// function buttons from menus2 (rights from rolelist2) and wires keys, buttons
// and dialogs to the sale's rules.

#include "app/InBase.h"
#include "db/RecordSet.h"
#include "pos/SaleBill.h"

#include <QList>
#include <QPointer>
#include <QString>

class DataGrid;
class PagedButtonList;
class PickerEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmCheck;

// "整单清除" with lines on the screen, closing the page and leaving the program
// with a sale not yet paid ask first (caption "询问").
inline const QString kAskClearSaleText = QStringLiteral("确认要清除本单的全部商品吗？");
inline const QString kAskCloseUnpaidText = QStringLiteral("本单尚未结账，关闭后将放弃本单，确认要关闭吗？");
inline const QString kUnpaidSaleText = QStringLiteral("前台销售有尚未结账的单据");

// The record behind every button of a front-desk side panel.
struct TFuncItemObject {
    QString code;
    QString caption;
    int key = 0;       // virtual-key code (HotKeyCode)
    int modifier = -1; // ShiftKeyIndex; checkout only
    QString jfflag;    // checkout only
    QString zlflag;    // checkout only
};

class TfrmDjLs : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmDjLs(QWidget* parent = nullptr);
    ~TfrmDjLs() override;

    SaleBill sale;
    RecordSet qryD; // the lines as the grid shows them
    QList<TFuncItemObject> funcs;

    QLabel* pnlTitle;
    QLabel* lblHint;
    QLabel* pnlTip;
    PickerEdit* edtInput;
    DataGrid* grid;
    QGroupBox* gbDj;
    QLineEdit* edtDjNo;
    QLineEdit* edtDjDate;
    QGroupBox* gbMember;
    QLineEdit* edtMCode;
    QLineEdit* edtMName;
    QLineEdit* edtMType;
    QLineEdit* edtMScore;
    PagedButtonList* menu;
    QWidget* pnlPage;
    QLabel* lblPage;
    QPushButton* btnPageUp;
    QPushButton* btnPageDown;

    void LoadFunctionMenu();
    void RunFunction(const TFuncItemObject& item);
    void NewBill();
    // "VIP", and checkout's "*".
    void ChooseMember();
    // Checkout's "/": the sale in progress with checkout's payments.
    void PreviewCurrentReceipt();
    void CheckoutSale();
    // The grid's current line, -1 without lines.
    int currentLine() const;

    // Asks before a sale with lines that is not paid is dropped.
    bool CanClosePage() override;
    // What the main window names before the program closes: kUnpaidSaleText
    // while a sale with lines is not paid, else "".
    Q_INVOKABLE QString PendingWorkText() const;
    bool HasUnpaidSale() const { return !sale.isEmpty() && !sale.isSaved(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool FormKeyDown(QKeyEvent* e, QWidget* target);
    void edtInputEnter();
    void PickGoods(const QString& preset);
    void AddLine(const QString& spno);
    // Shows the sale: lines, bill and member boxes, totals; keeps the current line
    // (current < 0: the last line).
    void ShowSale(int current = -2);
    void UpdateTotals();
    void AdjustLine(const QString& code);
    void HoldOrRecall();
    void LookUpSales();
    // "JB": the shift hand-over (refused while a sale is unpaid).
    void HandOverShift();
    void BackToInput();

    bool m_shown = false;
    bool m_navWasCollapsed = false;
    bool m_navTaken = false;
    QPointer<TfrmCheck> m_check;
};

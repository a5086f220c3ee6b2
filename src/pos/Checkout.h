#pragma once

// Checkout arithmetic of a front-desk sale: the payment rows, what is paid and
// the change, cash-and-confirm and payment by the other payment types. Writes nothing to the
// database. TfrmCheck shows it and wires its keys to it:
//
//   FormShow          buttons from LoadPayButtons() (caption PayType::caption());
//                     lblYs/lblSk/lblZl from receivableText()/paidText()/changeText();
//                     edtCash := CashPreset(), selected
//   btnCheckClick     (Enter): ok := CashAndConfirm(value of edtCash, empty = 0);
//                     clear edtCash when cashTaken(); close with OK when ok
//   payment button / its hot key: HandlesPayType(type.skno) false -> nothing; else
//                     clear edtCash, TfrmNewJe with lblYsje := DuePreset() and its
//                     amount box preset with the same (two decimals);
//                     on OK PayWith(type, InputValue) -> close with OK when true
//   btnDelClick (Del) DeleteRow(current row)
//   btnVipClick ("*") the sale window's member choice, then Refresh(): the amount due
//                     follows the repriced sale while the payment rows stay
//   grid              rows() (skname "收款方式", skje "收款金额", skcode "辅助代码")
//
// After OK the caller saves with SaveSale(sale, checkout) (SaveSale.h), which
// takes rows(), paid() and change().

#include <QList>
#include <QString>

class SaleBill;

// One payment row (the in-memory table tmp): becomes a djsk row and a receipt line.
struct PaymentRow {
    QString skno;
    QString skname;
    double skje = 0;
    QString skcode;
    QString mm;     // "找零" on the negative cash row that records change
    QString jfflag; // "T": earns no points
    QString zlflag; // of the payment type: "T" gives no change (not stored)
};

// A payment type offered as a checkout button (sktype row).
struct PayType {
    QString skno;
    QString skname;
    int xh = 0;
    QString shift;  // "", "Shift", "Alt", "Ctrl"
    QString hotkey; // "", "F1" ... "F12"
    QString jfflag;
    QString zlflag;
    // skname, then "(" + hotkey + shift + ")" when there is a hot key: "银行卡(F5Ctrl)".
    QString caption() const;
    int key() const;      // HotKeyCode(hotkey)
    int modifier() const; // ShiftKeyIndex(shift)
};

// "select * from sktype where stopflag<>'T' and btnflag='T' order by xh".
QList<PayType> LoadPayButtons();
// The first button whose key and modifier match a key press (modifier: 0 Shift,
// 1 Alt, 2 Ctrl when exactly that one is held, else -1); -1 when none. F1 never
// reaches here: it focuses the cash box.
int FindPayButton(const QList<PayType>& types, int key, int modifier);

class Checkout final {
public:
    // The amount due follows the sale: every action first takes the sale's
    // current total (see Refresh()). Reads the "CASH" row of sktype.
    explicit Checkout(const SaleBill& sale);
    // A fixed amount due (no sale behind it).
    explicit Checkout(double receivable);

    double receivable() const { return m_receivable; }
    double paid() const { return m_paid; }     // footer sum of the rows at the last recompute
    double change() const { return m_change; } // paid − receivable, or 0 after a no-change type
    const QList<PaymentRow>& rows() const { return m_rows; }
    QString cashName() const { return m_cashName; }
    QString receivableText() const; // "0.00"
    QString paidText() const;
    QString changeText() const;

    // receivable − paid: edtCash when the dialog shows, lblYsje of TfrmNewJe.
    double CashPreset() const { return m_receivable - m_paid; }
    double DuePreset() const { return m_receivable - m_paid; }

    // Enter with the cash box's value: sets (replaces) the cash row, nets it by the
    // change, and returns true when the amount due is covered (close with OK). A zero
    // entry while an amount is due adds nothing, except on a refund (a negative
    // amount due): an empty box pays out what is due in cash. A refund closes only
    // once the whole amount due is paid out, and never pays out more. An amount
    // beyond kMaxAmount adds nothing. cashTaken() tells whether the cash box is to
    // be cleared.
    bool CashAndConfirm(double cash);
    bool cashTaken() const { return m_cashTaken; }

    // Every type but cash takes an amount ("BANK", and the types the shop adds
    // such as 微信支付 or 支付宝); cash goes through the cash box.
    static bool HandlesPayType(const QString& skno);
    // Pays amount with the type (the amount dialog's value): adds its row, the
    // change row ("找零") when the type gives change, else keeps the overpayment in
    // paid; then cash-and-confirm with an empty cash box. True: close with OK.
    // The row carries the type's points flag. An amount beyond kMaxAmount adds nothing.
    bool PayWith(const PayType& type, double amount);

    // Deletes a payment row (Del) and recomputes. False for no such row.
    bool DeleteRow(int i);

    // Takes the sale's current total as the amount due (after the member key
    // repriced it) and recomputes. An overpayment that results is settled as the
    // payment that made it would have been: the first cash row is netted, or a
    // change row is added for a type that gives change.
    void Refresh();

    // True once an action returned true (the dialog closed with OK) and the amount
    // due has not changed since.
    bool isPaid() const;

private:
    void LoadCash();
    void Recompute();
    bool Covered() const;
    void AddRow(const PaymentRow& row);
    int FirstCashRow() const;
    PaymentRow CashRow(double amount, const QString& mm) const;

    const SaleBill* m_sale = nullptr;
    double m_receivable = 0;
    double m_paid = 0;
    double m_change = 0;
    QList<PaymentRow> m_rows;
    QString m_cashName;
    QString m_cashJfflag;
    bool m_cashTaken = false;
    bool m_paidInFull = false;
    double m_paidReceivable = 0; // the amount due when m_paidInFull was set
};

#pragma once

// Saving a front-desk sale as a bill of type "203", and the texts around it.
//
// The sale window's "SAVE" (CheckoutSale) runs:
//   1. CheckoutBlocker(sale): not empty -> show it (caption "提示", error icon);
//      for a sale that is already saved the window then calls sale.NewBill()
//      (startNewSale), and stops. A member card that is gone, blocked or expired
//      is refused here, before any payment is taken.
//   2. Checkout checkout(sale); TfrmCheck over it; not OK -> stop.
//   3. const PointsSnapshot before = RememberPoints(sale);
//   4. SaveResult r = SaveSale(sale, checkout); !r.ok -> show r.message (caption
//      "提示", error icon) and stop: the sale stays on the screen and a new checkout
//      runs the whole save again.
//   5. print the receipt: ReceiptOfSale(sale, checkout.rows()) (Receipt.h);
//   6. sale.NewBill();
//   7. pnlTip := SaleResultTip(checkout.receivable(), checkout.paid(), checkout.change()) in red;
//   8. when SaleResultTitle(before) has a value: pnlTitle := it, red, right-aligned.
// A printing error after step 4 leaves the saved sale on the screen; it is
// read-only (sale.isSaved()), and step 1 refuses to save it again.

#include <QString>
#include <optional>

class SaleBill;
class Checkout;

inline const QString kNoLinesText = QStringLiteral("请输入分录");
inline const QString kAlreadySavedText = QStringLiteral("本单已保存，不能重复保存");
inline const QString kNotPaidText = QStringLiteral("本单尚未收款完毕，不能保存");
// Follows a member refusal (MemberRefusal) at checkout and at save.
inline const QString kClearMemberHint = QStringLiteral("；请按“刷会员”清除本单会员后再结账");

struct CheckoutStart {
    QString message;      // empty: go ahead with checkout
    bool startNewSale = false; // the sale on the screen is already saved
};
CheckoutStart CheckoutBlocker(const SaleBill& sale);

struct SaveResult {
    bool ok = false;
    QString message; // on failure: "保存失败(" + error + ")", or a refusal text above
    int pid = 0;
    QString djno;
    std::optional<double> points; // set when the member's type earns points
};

// One transaction (BEGIN IMMEDIATE, so no other till can take the same id or number
// meanwhile): the bill id and number are taken inside it; the payment rows go to
// djsk (xh 1, 2, ...); the member is credited (hjscore += points, hjje += total)
// when attached and the type earns points; the master goes to djm with skje :=
// paid and zlje := change; djparams.maxno of "203" follows the number; the lines
// go to djd; PostBillStock(pid, 2). On success the sale gets its pid, number,
// received amount, change and points and becomes read-only (isSaved()).
// Refused without writing: a saved sale, a sale without lines, a checkout that
// has not closed with OK for the sale's current total, a member card no longer on
// file (or blocked or expired, except on a return). A return loaded from a saved
// bill (returnOf()) takes back at most the points that bill earned. Any error: everything rolled back, the sale
// unchanged.
SaveResult SaveSale(SaleBill& sale, const Checkout& checkout);

// Remembered before the save for the result texts: the card, the points rule and
// the points shown in the member box.
struct PointsSnapshot {
    QString card;
    QString jftype;
    double shownScore = 0;
};
PointsSnapshot RememberPoints(const SaleBill& sale);

// "            应收：%.2f  实收：%.2f  找零：%.2f"
QString SaleResultTip(double receivable, double paid, double change);
// No value without a card; otherwise "本单积分：" + Round(GetMemberScore(card) −
// shown points), halves to even, + "  " when the rule earns points, else "".
std::optional<QString> SaleResultTitle(const PointsSnapshot& before);

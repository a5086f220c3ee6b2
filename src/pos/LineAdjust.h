#pragma once

// Line adjustments of the front-desk sale and the checks of their input dialogs.
// Each keeps price1, zkd, price and je of a line consistent; every changed line's
// amount follows as RoundFixed(sl × price, 2) and the totals are recomputed.
//
// What the sale window calls (current = the grid's current line; every one of
// them does nothing and returns false on an empty or saved sale):
//
//   "ZK"    TfrmNewZk    on OK -> ApplyDiscountRate(sale, current, InputMode, InputValue)
//   "SL"    TfrmNewSl    on OK -> ApplyQuantity(sale, current, InputMode, InputValue)
//   "DIS"   TfrmNewDis   preset BillTotal := sale.hjje(), LineAmount := the current line's je;
//                        on OK -> ApplyDiscountAmount(sale, current, InputMode, InputValue)
//   "PRICE" TfrmNewPrice on OK -> ApplyNewPrice(sale, current, InputValue)
//   "FREE"                     -> MarkGift(sale, current)
//   "BACK"                     -> MarkReturn(sale, current)
//
// The dialogs confirm only when their check passes: the Check... functions
// return the message to show (caption "提示", information icon) or an empty text.

#include <QString>
#include <functional>

class SaleBill;

// Discount factor f (0 ≤ f ≤ 1). Mode 1 current line zkd := f; 2 all lines
// zkd := f; 3 current zkd := RoundFixed(zkd × f, 2); 4 all likewise. Then
// price := RoundFixed(zkd × price1, 2) on every changed line.
bool ApplyDiscountRate(SaleBill& sale, int current, int mode, double f);
// Quantity q (≥ 0). Mode 1 current sl := q; 2 all; 3 current sl := RoundFixed(sl × q, 2); 4 all.
// A return line keeps its kind.
bool ApplyQuantity(SaleBill& sale, int current, int mode, double q);
// Discount amount d. Mode 1 current line: price := RoundFixed((je − d) / sl, 2) when
// sl ≠ 0, then zkd := RoundFixed(price / price1, 2) when price1 ≠ 0. Mode 2 whole
// sale: factor := RoundFixed((hjje − d) / list amount, 2) (0 when the list amount
// is 0), and every line zkd := factor, price := RoundFixed(zkd × price1, 2). The
// list amount counts the charged lines only: a gift line stays at price 0.
bool ApplyDiscountAmount(SaleBill& sale, int current, int mode, double d);
// price := p; zkd := RoundFixed(p / price1, 2) when |price1| > 0.00001.
bool ApplyNewPrice(SaleBill& sale, int current, double p);
// "赠送": price 0, sl := |sl|, zkd kept.
bool MarkGift(SaleBill& sale, int current);
// "退货": price := RoundFixed(zkd × price1, 2), sl := −|sl|.
bool MarkReturn(SaleBill& sale, int current);

// Checks of the input dialogs -------------------------------------------------------

// TfrmNewZk: 0 < value ≤ 1, else "折扣值必须在0-1之间（不含0），95折请输入0.95".
QString CheckDiscountRate(double value);
// TfrmNewSl: value ≥ 0, else "数量值不能小于0"; at most kMaxQuantity.
QString CheckQuantity(double value);
// TfrmNewDis: mode 1 value − lineAmount ≤ 0.00001, else "优惠金额不能大于单项金额(" +
// lineAmount + ")"; mode 2 against billTotal, "优惠金额不能大于合计金额(...)". The
// amounts are written in the shortest general form (20, 12.5). No lower bound.
QString CheckDiscountAmount(int mode, double value, double lineAmount, double billTotal);
// TfrmNewPrice: value ≥ 0, else "价格不能小于0"; at most kMaxPrice.
QString CheckPrice(double value);

// "合计优惠F2": the factor the amount d leads to must be a discount factor in
// (0, 1] (an amount of the whole total or more, or a negative one, is refused).
QString CheckWholeSaleDiscount(const SaleBill& sale, double d);
// Every line's quantity, unit price and amount and the sale's total within the
// limits of InputLimits.h: the first text that refuses them, or "".
QString CheckSaleLimits(const SaleBill& sale);
// What adjust would leave, tried on a copy of the sale: CheckSaleLimits of it
// ("" when adjust changes nothing). The dialogs refuse a number that makes a
// line absurd (a quantity multiplied into the millions) before it is applied.
QString CheckAdjustedSale(const SaleBill& sale, const std::function<bool(SaleBill&)>& adjust);

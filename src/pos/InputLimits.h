#pragma once

// The ranges the shop's numbers may take, and the Chinese texts that refuse the
// others (caption "提示"). A bar code scanned into a quantity or amount box, a
// discount typed as "95" instead of 0.95, a negative price: each is refused with
// a text that says what is allowed, and the box keeps what was typed.

#include <QString>

// One line's quantity, one unit price, and any amount (a line, a sale, a payment).
inline constexpr double kMaxQuantity = 99999;
inline constexpr double kMaxPrice = 999999.99;
inline constexpr double kMaxAmount = 9999999.99;

// |q| ≤ kMaxQuantity, else "数量不能超过99999".
QString CheckQuantityLimit(double q);
// 0 ≤ p ≤ kMaxPrice, else what + "不能小于0" / what + "不能超过999999.99".
QString CheckPriceLimit(double p, const QString& what = QStringLiteral("价格"));
// |a| ≤ kMaxAmount, else what + "不能超过9999999.99".
QString CheckAmountLimit(double a, const QString& what = QStringLiteral("金额"));
// A discount factor in (0, 1], else what + "必须在0-1之间（不含0），95折请输入0.95".
QString CheckDiscountFactor(double f, const QString& what);
// An amount of money that earns one point: above 0 and at most kMaxAmount.
QString CheckPointsRate(double rate, const QString& what);

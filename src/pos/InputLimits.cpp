/*
 * Range checks for quantities, prices, amounts, discount factors and points rates: each returns an
 * empty string for an allowed value, otherwise the refusal text, built from the constant so the
 * text shows the limit in force.
 */
#include "pos/InputLimits.h"

#include <cmath>

namespace {

// A whole number prints without decimals, any other with two: 99999 gives "99999", 999999.99 gives
// "999999.99".
QString Plain(double v) { return QString::number(v, 'f', v == std::floor(v) ? 0 : 2); }

} // namespace

QString CheckQuantityLimit(double q) {
    if (!std::isfinite(q) || std::abs(q) > kMaxQuantity)
        return QStringLiteral("数量不能超过") + Plain(kMaxQuantity);
    return {};
}

QString CheckPriceLimit(double p, const QString& what) {
    if (p < 0)
        return what + QStringLiteral("不能小于0");
    if (!std::isfinite(p) || p > kMaxPrice)
        return what + QStringLiteral("不能超过") + Plain(kMaxPrice);
    return {};
}

QString CheckAmountLimit(double a, const QString& what) {
    if (!std::isfinite(a) || std::abs(a) > kMaxAmount)
        return what + QStringLiteral("不能超过") + Plain(kMaxAmount);
    return {};
}

QString CheckDiscountFactor(double f, const QString& what) {
    if (!(f > 0 && f <= 1))
        return what + QStringLiteral("必须在0-1之间（不含0），95折请输入0.95");
    return {};
}

QString CheckPointsRate(double rate, const QString& what) {
    if (!(rate > 0))
        return what + QStringLiteral("必须大于0（每消费多少元积1分）");
    return CheckAmountLimit(rate, what);
}

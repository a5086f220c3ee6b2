/*
 * Applies the sale window's adjustments (discount rate, quantity, discount amount, new price,
 * gift, return) to a SaleBill, and checks entered values and adjusted sales against the limits in
 * InputLimits. Every adjuster goes through Apply, so each one refuses a saved or empty sale by
 * returning false. CheckAdjustedSale runs an adjuster on a copy so the limits can be tested before
 * the real sale changes.
 */
#include "pos/LineAdjust.h"

#include "lib/MyFun.h"
#include "pos/InputLimits.h"
#include "pos/SaleBill.h"

#include <cmath>

namespace {

// The current line for single-line modes, all lines for the others.
bool Apply(SaleBill& sale, int current, bool allLines, const std::function<void(SaleLine&)>& fn) {
    // A saved sale must not change and an empty one has no line to edit.
    if (sale.isSaved() || sale.isEmpty())
        return false;
    return allLines ? sale.EditAllLines(fn) : sale.EditLine(current, fn);
}

// Up to 15 significant digits with trailing zeros dropped: 12.5 prints as "12.5", not "12.50".
QString ShortFloat(double v) { return QString::number(v, 'g', 15); }

// The amount at list price of the lines that are charged: a gift line keeps
// price 0 under a whole-sale discount, so its list price must not dilute it.
double ChargedListAmount(const SaleBill& sale) {
    double sum = 0;
    for (const SaleLine& l : sale.lines())
        if (l.opertype != kLineGift)
            sum += l.je1();
    return RoundFixed(sum, 2);
}

} // namespace

bool ApplyDiscountRate(SaleBill& sale, int current, int mode, double f) {
    if (mode < 1 || mode > 4)
        return false;
    // Modes: 1 sets the current line, 2 sets all lines, 3 and 4 multiply into the existing factor
    // of the current line or all lines.
    const bool stacked = mode == 3 || mode == 4;
    return Apply(sale, current, mode == 2 || mode == 4, [&](SaleLine& l) {
        // Stacked example: zkd 0.9 and f 0.9 give 0.81; with price1 100 the price becomes 81.
        l.zkd = stacked ? RoundFixed(l.zkd * f, 2) : f;
        l.price = RoundFixed(l.zkd * l.price1, 2);
    });
}

bool ApplyQuantity(SaleBill& sale, int current, int mode, double q) {
    if (mode < 1 || mode > 4)
        return false;
    const bool multiply = mode == 3 || mode == 4;
    return Apply(sale, current, mode == 2 || mode == 4,
                 [&](SaleLine& l) { l.sl = multiply ? RoundFixed(l.sl * q, 2) : q; });
}

bool ApplyDiscountAmount(SaleBill& sale, int current, int mode, double d) {
    if (mode == 1) {
        return Apply(sale, current, false, [&](SaleLine& l) {
            // Example: je 100, sl 4, d 10 give price 22.5; with price1 25, zkd 0.9. A zero
            // quantity leaves the price as it is.
            if (l.sl != 0)
                l.price = RoundFixed((l.je - d) / l.sl, 2);
            if (l.price1 != 0)
                l.zkd = RoundFixed(l.price / l.price1, 2);
        });
    }
    if (mode == 2) {
        const double total = sale.hjje();
        const double listAmount = ChargedListAmount(sale);
        // One factor for the whole sale: hjje 200, list amount 250, d 20 give (200-20)/250 = 0.72.
        // Without a charged list amount the factor is 0.
        const double factor = listAmount != 0 ? RoundFixed((total - d) / listAmount, 2) : 0.0;
        return Apply(sale, current, true, [&](SaleLine& l) {
            l.zkd = factor;
            l.price = RoundFixed(l.zkd * l.price1, 2);
        });
    }
    return false;
}

bool ApplyNewPrice(SaleBill& sale, int current, double p) {
    return Apply(sale, current, false, [&](SaleLine& l) {
        l.price = p;
        // With a list price of about 0 no factor can be derived, so zkd is kept.
        if (std::abs(l.price1) > 0.00001)
            l.zkd = RoundFixed(l.price / l.price1, 2);
    });
}

bool MarkGift(SaleBill& sale, int current) {
    return Apply(sale, current, false, [](SaleLine& l) {
        l.opertype = kLineGift;
        l.price = 0;
        // A gift is never a return: its quantity is made positive while its price becomes 0.
        l.sl = std::abs(l.sl);
    });
}

bool MarkReturn(SaleBill& sale, int current) {
    return Apply(sale, current, false, [](SaleLine& l) {
        l.opertype = kLineReturn;
        // The price is rebuilt from the discount and list price and the quantity made negative, so
        // the line amount comes out negative.
        l.price = RoundFixed(l.zkd * l.price1, 2);
        l.sl = -std::abs(l.sl);
    });
}

QString CheckDiscountRate(double value) { return CheckDiscountFactor(value, QStringLiteral("折扣值")); }

QString CheckQuantity(double value) {
    if (value < 0)
        return QStringLiteral("数量值不能小于0");
    return CheckQuantityLimit(value);
}

QString CheckDiscountAmount(int mode, double value, double lineAmount, double billTotal) {
    if (const QString over = CheckAmountLimit(value, QStringLiteral("优惠金额")); !over.isEmpty())
        return over;
    // The 0.00001 margin lets a discount equal to the amount pass despite rounding.
    if (mode == 1 && value - lineAmount > 0.00001)
        return QStringLiteral("优惠金额不能大于单项金额(") + ShortFloat(lineAmount) + u')';
    if (mode == 2 && value - billTotal > 0.00001)
        return QStringLiteral("优惠金额不能大于合计金额(") + ShortFloat(billTotal) + u')';
    return {};
}

QString CheckPrice(double value) { return CheckPriceLimit(value); }

QString CheckWholeSaleDiscount(const SaleBill& sale, double d) {
    const double listAmount = ChargedListAmount(sale);
    // With no charged list amount there is no factor to test.
    if (listAmount == 0)
        return {};
    // The same formula as ApplyDiscountAmount mode 2, so this refuses exactly when the applied
    // factor would leave (0, 1].
    const double factor = RoundFixed((sale.hjje() - d) / listAmount, 2);
    if (!CheckDiscountFactor(factor, QString()).isEmpty())
        return QStringLiteral("合计优惠后的折扣为") + ShortFloat(factor) +
               QStringLiteral("，折扣值必须在0-1之间（不含0），请检查优惠金额");
    return {};
}

QString CheckSaleLimits(const SaleBill& sale) {
    for (const SaleLine& l : sale.lines()) {
        if (QString m = CheckQuantityLimit(l.sl); !m.isEmpty())
            return m;
        // The sign is stripped so a negative price is judged by its size instead of refused as
        // below 0.
        if (QString m = CheckPriceLimit(std::abs(l.price), QStringLiteral("单价")); !m.isEmpty())
            return m;
        if (QString m = CheckAmountLimit(l.je); !m.isEmpty())
            return m;
    }
    return CheckAmountLimit(sale.hjje(), QStringLiteral("合计金额"));
}

QString CheckAdjustedSale(const SaleBill& sale, const std::function<bool(SaleBill&)>& adjust) {
    // The adjuster works on a copy; the sale on the screen is never changed here.
    SaleBill trial = sale;
    if (!adjust(trial))
        return {};
    return CheckSaleLimits(trial);
}

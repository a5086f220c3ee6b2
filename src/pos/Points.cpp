/*
 * Computes member points: the points base from the payment rows, a sale's points by rule type, and
 * rounding to whole points with halves going to the even neighbour.
 */
#include "pos/Points.h"

#include "lib/MyFun.h"
#include "pos/Checkout.h"

#include <cmath>

double RoundPoints(double x) {
    if (!std::isfinite(x))
        return x;
    const double v = RoundFixed(x, 6);
    const double lower = std::floor(v);
    const double diff = v - lower;
    double r;
    if (diff < 0.5)
        r = lower;
    else if (diff > 0.5)
        r = lower + 1;
    else
        r = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
    return r == 0 ? 0.0 : r; // no "-0"
}

double PointsBase(const QList<PaymentRow>& rows) {
    double b = 0;
    for (const PaymentRow& r : rows)
        if (r.jfflag != QLatin1String("T"))
            b += r.skje;
    return RoundFixed(b, 2);
}

bool EarnsPoints(const QString& jftype) { return !jftype.isEmpty() && jftype != QLatin1String("NOT"); }

double SalePoints(const QString& jftype, double jfrate, double billTotal, double base, double linePoints) {
    if (jftype == QLatin1String("JE")) {
        // JE caps the base at the bill total: base 120, total 100, rate 10 gives 10 points.
        const double b = billTotal < base ? billTotal : base;
        return jfrate != 0 ? RoundPoints(b / jfrate) : 0.0;
    }
    if (jftype == QLatin1String("SP"))
        return RoundPoints(linePoints);
    return 0;
}

#pragma once

// Member points of a front-desk sale.

#include <QList>
#include <QString>

struct PaymentRow;

// Whole points, halves to the even neighbour (9.5 -> 10, 8.5 -> 8, -2.5 -> -2).
// The value is first taken to 6 decimals, so that a quotient such as 0.35 / 0.1
// (3.4999999999999996 as a double) counts as the half it stands for.
double RoundPoints(double x);

// The points base B: the sum of the payment rows whose points flag is not "T"
// ("不计积分" types and, through the cash row, change), two decimals.
double PointsBase(const QList<PaymentRow>& rows);

// Points P of a sale by the member type's points rule:
//   "JE": B capped at the bill total, P := RoundPoints(B / rate) (0 when rate is 0);
//   "SP": P := RoundPoints(sum of the lines' item points);
//   anything else: 0.
// A return sale (negative total) gives negative points.
double SalePoints(const QString& jftype, double jfrate, double billTotal, double base, double linePoints);

// Whether the rule credits the member at all (neither empty nor "NOT").
bool EarnsPoints(const QString& jftype);

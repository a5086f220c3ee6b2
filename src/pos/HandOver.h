#pragma once

// Shift hand-over (交班) of a cashier: the figures of the front-desk sales (type
// "203") the operator made since his previous hand-over, recorded in jbjl (one
// row per hand-over) and jbsk (its amounts by payment type), and the slip that
// prints them on the receipt printer.
//
// "Since the previous hand-over" is counted by bill id, not by clock: a hand-over
// covers the operator's bills (psn_dj = his name) with frompid < pid <= topid,
// where frompid is the topid of his previous hand-over (0 for the first) and
// topid the largest bill id issued when it is recorded. Ids are taken under the
// write lock, so a sale saved after the hand-over always falls into the next one,
// whatever the clocks of the tills say.
//
// A bill whose total is negative is a return (money paid out), every other one a
// sale. The amounts by payment type are the sums of the bills' payment rows
// (djsk): the cash row of a sale paid in cash holds the cash kept (given less
// change), a card paid with change has a negative "找零" cash row. So
//   cash expected in the drawer = sum of the cash ("CASH") rows
//   change paid                 = sum of the bills' change (zlje)
//   cash taken                  = cash expected + change paid.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct HandOverPayment {
    QString skno;
    QString skname;
    double skje = 0;
};

struct HandOverFigures {
    int pid = 0; // jbjl.pid once recorded; 0 for figures not recorded
    QString operno;
    QString opername;
    int fromPid = 0;  // bills after this id ...
    int toPid = 0;    // ... up to this one
    QDateTime sdate;  // the previous hand-over; for the first one the first sale (invalid without any)
    QDateTime edate;  // when the figures were taken
    bool first = true; // no earlier hand-over of this operator
    int saleCount = 0;
    double saleAmount = 0;
    int returnCount = 0;
    double returnAmount = 0; // negative
    QList<HandOverPayment> payments; // ordered as the payment types (sktype.xh)
    double change = 0;
    double cashExpected = 0;

    double total() const;     // saleAmount + returnAmount
    double cashTaken() const; // cashExpected + change
    int billCount() const { return saleCount + returnCount; }
};

// The figures as they stand now (nothing written).
HandOverFigures ComputeHandOver(const QString& operno, const QString& opername);
// Records the hand-over in one transaction: the figures are taken again under the
// write lock and stored (jbjl, jbsk). Returns them with their pid. Throws SqlError.
HandOverFigures RecordHandOver(const QString& operno, const QString& opername);
// A recorded hand-over read back (pid 0 when there is none).
HandOverFigures StoredHandOver(int pid);
// The operator's latest recorded hand-over, pid 0 when he has none.
int LastHandOverPid(const QString& operno);

// A till with an unpaid sale on the screen may not hand over.
inline const QString kHandOverUnpaidText = QStringLiteral("本单尚未结账，请先结账或清除本单后再交班");
QString HandOverDoneText(const HandOverFigures& f);    // "交班完成，钱箱应有现金：…"
QString HandOverFailedText(const QString& error);      // "交班失败(" + error + ")"
QString HandOverSlipFailedText(const QString& error);  // "打印交班单失败(" + error + ")，交班已记录"

// The slip, line by line, for a receipt width of width cells (GBK bytes):
// "交班单" centred; operator, from, to; a "=" line; sales, returns, total; the
// amounts by payment type under "收款方式" centred in "="; a "=" line; cash taken,
// change, cash expected; an empty line and a line to sign.
QStringList BuildHandOverSlip(int width, const HandOverFigures& f);

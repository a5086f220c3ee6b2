#pragma once

// Costing periods (table kjq) and the costing run the cost window and
// tallo-admin share. Months are calculated in sequence; each calculated month
// is one kjq row.
//
// A period's end covers its whole last day: the engine runs from the first day
// at 00:00:00 to the last day at 23:59:59, so a front-desk bill stamped with a
// time on the last day of a month is costed with that month. kjq keeps the
// dates only (sdate and edate at 00:00:00); the next period starts the day
// after edate's date.

#include <QDate>
#include <QDateTime>
#include <QString>

struct CostPeriod {
    QDate start; // first day
    QDate end;   // last day

    bool isValid() const { return start.isValid() && end.isValid(); }
    QDateTime startTime() const; // first day 00:00:00
    QDateTime endTime() const;   // last day 23:59:59
    bool operator==(const CostPeriod&) const = default;
};

// The calendar month that holds day.
CostPeriod MonthPeriod(const QDate& day);
// The month after the last kjq row (table order); with no rows, the month of
// the earliest bill, or of today when there is no bill.
CostPeriod NextPeriod(const QDate& today = QDate::currentDate());
// The last kjq row's period; invalid when kjq is empty.
CostPeriod LastRecordedPeriod();

// Costing methods: "0" weighted average, "1" first in, first out, "2" batch.
bool IsCostMethod(const QString& method);
QString CostMethodName(const QString& method); // "加权平均法" ...; empty for others
// params "CBTYPE", trimmed.
QString ConfiguredCostMethod();

// Runs one method for the period inside the caller's transaction. An unknown
// method throws SqlError: a month must not be recorded as calculated when
// nothing was calculated.
void CalcCostByMethod(const QString& method, const CostPeriod& period);
// Appends the period's kjq row ("已计算"), inside the caller's transaction.
void RecordPeriod(const CostPeriod& period);

// Issue lines of the period without a batch code. The batch method ("2") would
// cost each of them at 0, so RunCosting refuses it while there are any.
int IssueLinesWithoutBatch(const CostPeriod& period);

// One transaction: the method's calculation and, when record is set, the
// period's kjq row. On any error everything is rolled back and the error is
// rethrown (the cost window shows "计算成本失败(" + ErrorText(e) + ")").
void RunCosting(const CostPeriod& period, const QString& method, bool record = true);
// The same with the configured method.
void RunCosting(const CostPeriod& period);

/*
 * Finds the month to cost from kjq or the bills, maps the method codes "0", "1" and "2" to the
 * engine, and runs one costing inside a single transaction. Every query here uses the shared
 * dmMain->qryExec and closes it on leaving, so it is free again for the next function. RunCosting
 * checks batch codes for method "2", runs the calculation, then appends the kjq row, and commits
 * only after all of these succeed.
 */
#include "lib/CostPeriod.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/CbFun.h"
#include "lib/DBFun.h"

#include <QTime>

namespace {

// Closes a general query however the function is left.
struct CloseOnExit {
    // A reference, so the guard must not outlive the query it closes.
    Query& q;
    // Runs on every return path and when open or exec throws, so qryExec is never left open.
    ~CloseOnExit() { q.close(); }
};

} // namespace

QDateTime CostPeriod::startTime() const {
    return QDateTime(start, QTime(0, 0, 0));
}

QDateTime CostPeriod::endTime() const {
    return QDateTime(end, QTime(23, 59, 59));
}

CostPeriod MonthPeriod(const QDate& day) {
    if (!day.isValid())
        return {};
    const QDate first(day.year(), day.month(), 1);
    // One month after the first, minus a day, gives the month's last day: day 30 for a 30-day
    // month, and 28 or 29 for February.
    return {first, first.addMonths(1).addDays(-1)};
}

CostPeriod LastRecordedPeriod() {
    Query& q = dmMain->qryExec;
    CloseOnExit guard{q};
    // Highest pid means the last inserted row, not the latest dated one.
    q.setSql(QStringLiteral("select top 1 xyear, xmonth, sdate, edate from kjq order by pid desc"));
    q.open();
    if (q.isEmpty())
        return {};
    const QDate s = DbToDateTime(q.field(QStringLiteral("sdate"))).date();
    const QDate e = DbToDateTime(q.field(QStringLiteral("edate"))).date();
    // A readable end with an unreadable start still gives a period, starting on the first of the
    // end's month.
    if (e.isValid())
        return {s.isValid() ? s : QDate(e.year(), e.month(), 1), e};
    // An unreadable end date: the row's year and month still name the period.
    return MonthPeriod(
        QDate(q.field(QStringLiteral("xyear")).toInt(), q.field(QStringLiteral("xmonth")).toInt(), 1));
}

CostPeriod NextPeriod(const QDate& today) {
    const CostPeriod last = LastRecordedPeriod();
    // The day after the recorded end picks the calendar month that follows it.
    if (last.isValid())
        return MonthPeriod(last.end.addDays(1));
    {
        Query& q = dmMain->qryExec;
        CloseOnExit guard{q};
        q.setSql(QStringLiteral("select min(djdate) as dt from djm"));
        q.open();
        // min() returns one row with a null value when djm is empty, so the date check below is
        // what catches a table with no bills.
        if (!q.isEmpty()) {
            const QDate first = DbToDateTime(q.field(QStringLiteral("dt"))).date();
            if (first.isValid())
                return MonthPeriod(first);
        }
    }
    return MonthPeriod(today);
}

bool IsCostMethod(const QString& method) {
    return method == QLatin1String("0") || method == QLatin1String("1") || method == QLatin1String("2");
}

QString CostMethodName(const QString& method) {
    if (method == QLatin1String("0"))
        return QStringLiteral("加权平均法");
    if (method == QLatin1String("1"))
        return QStringLiteral("先进先出法");
    if (method == QLatin1String("2"))
        return QStringLiteral("个别计价法");
    return {};
}

QString ConfiguredCostMethod() {
    return GetParamValue(QStringLiteral("CBTYPE")).trimmed();
}

void CalcCostByMethod(const QString& method, const CostPeriod& period) {
    // Checked before any method runs, so an invalid period changes nothing.
    if (!period.isValid())
        throw SqlError(QStringLiteral("会计期间无效"));
    if (method == QLatin1String("0"))
        CalcCostAverage(period.startTime(), period.endTime());
    else if (method == QLatin1String("1"))
        CalcCostFifo(period.startTime(), period.endTime());
    else if (method == QLatin1String("2"))
        CalcCostBatch(period.startTime(), period.endTime());
    else
        throw SqlError(QStringLiteral("成本计算方法设置不正确(CBTYPE=%1)，应为 0、1 或 2").arg(method));
}

void RecordPeriod(const CostPeriod& period) {
    Query& q = dmMain->qryExec;
    CloseOnExit guard{q};
    q.setSql(QStringLiteral("insert into kjq(xyear,xmonth,sdate,edate,cbflag) "
                            "values(:xyear,:xmonth,:sdate,:edate,:cbflag)"));
    // Year and month come from the start date.
    q.bind(QStringLiteral("xyear"), period.start.year());
    q.bind(QStringLiteral("xmonth"), period.start.month());
    q.bind(QStringLiteral("sdate"), DateToDb(period.start));
    q.bind(QStringLiteral("edate"), DateToDb(period.end));
    q.bind(QStringLiteral("cbflag"), QStringLiteral("已计算"));
    q.exec();
}

int IssueLinesWithoutBatch(const CostPeriod& period) {
    Query& q = dmMain->qryExec;
    CloseOnExit guard{q};
    // Issue lines: sales and their returns, 301, and negative purchase and
    // stock-take lines (the lines the batch method prices by their batch).
    q.setSql(QStringLiteral(
        "select count(*) from djm m, djd d where m.pid=d.pid and m.djdate between :sdt and :edt"
        " and (m.djtype in ('201','202','203','301') or (m.djtype in ('101','102','302') and d.sl<0))"
        " and (d.pccode is null or d.pccode='')"));
    q.bind(QStringLiteral("sdt"), period.startTime());
    q.bind(QStringLiteral("edt"), period.endTime());
    q.open();
    // count(*) always returns one row, so reading the field needs no empty check.
    return q.field(0).toInt();
}

void RunCosting(const CostPeriod& period, const QString& method, bool record) {
    Transaction t(dmMain->conn);
    if (method == QLatin1String("2")) {
        // The batch method costs a line without a batch code at 0: not offered
        // for a month that has such lines (the bills of this program carry none).
        if (const int n = IssueLinesWithoutBatch(period); n > 0)
            throw SqlError(QStringLiteral("批次法要求每条出库分录都有批次号，本期有%1条分录没有批次号，"
                                          "请改用加权平均法或先进先出法")
                               .arg(n));
    }
    // Any throw here or in RecordPeriod skips the commit below.
    CalcCostByMethod(method, period);
    if (record)
        RecordPeriod(period);
    t.commit();
}

void RunCosting(const CostPeriod& period) {
    // Always records the period's kjq row.
    RunCosting(period, ConfiguredCostMethod(), true);
}

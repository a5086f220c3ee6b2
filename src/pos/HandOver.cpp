/*
 * Works out an operator's shift hand-over from the sales bills (djtype '203', psn_dj = name) made
 * since their last recorded hand-over. Compute takes the bill-id range (fromPid, toPid] from the
 * operator's latest jbjl row and the next bill id, then SumBills fills in the counts, amounts,
 * change and payments by type. RecordHandOver computes and stores the figures in jbjl and jbsk
 * inside one transaction. StoredHandOver reads a stored hand-over back into the same figures.
 * BuildHandOverSlip lays either kind out as fixed-width slip lines.
 */
#include "pos/HandOver.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"

#include <QMap>
#include <algorithm>
#include <limits>

namespace {

const QString kCash = QStringLiteral("CASH");

// Milliseconds are dropped, so the stored and printed edate match to the second.
QDateTime NowToTheSecond() {
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

// The figures of the operator's bills with frompid < pid <= topid.
void SumBills(HandOverFigures& f) {
    // Each bill counts once: hjje below zero is a return, zero or more a sale. Example: bills of
    // 50, -20 and 30 give saleCount 2, saleAmount 80, returnCount 1, returnAmount -20.
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select pid, djdate, hjje, zlje from djm where djtype='203' and psn_dj=:name "
                            "and pid>:frompid and pid<=:topid order by pid"));
    q.bind(QStringLiteral("name"), f.opername);
    q.bind(QStringLiteral("frompid"), f.fromPid);
    q.bind(QStringLiteral("topid"), f.toPid);
    q.open();
    double sales = 0, returns = 0, change = 0;
    for (q.first(); !q.eof(); q.next()) {
        // On a first hand-over, sdate comes from the earliest bill in the range, since the rows
        // are ordered by pid. Later hand-overs already hold the previous edate.
        if (f.first && !f.sdate.isValid())
            f.sdate = DbToDateTime(q.field(1));
        const double hjje = VariantToFloat(q.field(2));
        if (hjje < 0) {
            ++f.returnCount;
            returns += hjje;
        } else {
            ++f.saleCount;
            sales += hjje;
        }
        change += VariantToFloat(q.field(3));
    }
    // Rounding happens once on each sum, not per bill.
    f.saleAmount = RoundFixed(sales, 2);
    f.returnAmount = RoundFixed(returns, 2);
    f.change = RoundFixed(change, 2);

    // Payments by type, in the order of the payment types (a type deleted since
    // comes last, under the name its rows carry).
    q.setSql(QStringLiteral("select s.skno, s.skname, s.skje, t.skname, t.xh from djsk s "
                            "inner join djm m on s.pid=m.pid left join sktype t on s.skno=t.skno "
                            "where m.djtype='203' and m.psn_dj=:name and m.pid>:frompid and m.pid<=:topid "
                            "order by s.pid, s.xh"));
    q.bind(QStringLiteral("name"), f.opername);
    q.bind(QStringLiteral("frompid"), f.fromPid);
    q.bind(QStringLiteral("topid"), f.toPid);
    q.open();
    // xh is the type's position in sktype and seen its order of first appearance, which breaks
    // ties.
    struct Sum {
        HandOverPayment p;
        qint64 xh;
        int seen;
        double raw = 0;
    };
    QMap<QString, Sum> sums;
    for (q.first(); !q.eof(); q.next()) {
        const QString skno = VariantToStr(q.field(0));
        auto it = sums.find(skno);
        if (it == sums.end()) {
            Sum s;
            s.p.skno = skno;
            // The sktype name is preferred; for a type missing from sktype, the name on the djsk
            // row is used.
            s.p.skname = q.field(3).isValid() ? VariantToStr(q.field(3)) : VariantToStr(q.field(1));
            // A type missing from sktype gets the largest xh, so it sorts after every listed type.
            s.xh = q.field(4).isValid() ? q.field(4).toLongLong() : std::numeric_limits<qint64>::max();
            s.seen = int(sums.size());
            it = sums.insert(skno, s);
        }
        it->raw += VariantToFloat(q.field(2));
    }
    q.close();
    // QMap values come in skno order; the sort reorders them by xh, then by seen.
    QList<Sum> ordered = sums.values();
    std::sort(ordered.begin(), ordered.end(), [](const Sum& a, const Sum& b) {
        return a.xh != b.xh ? a.xh < b.xh : a.seen < b.seen;
    });
    f.payments.clear();
    f.cashExpected = 0;
    for (Sum& s : ordered) {
        s.p.skje = RoundFixed(s.raw, 2);
        // cashExpected is the sum for skno "CASH", and 0 when no cash was taken.
        if (s.p.skno == kCash)
            f.cashExpected = s.p.skje;
        f.payments.append(s.p);
    }
}

HandOverFigures Compute(const QString& operno, const QString& opername) {
    HandOverFigures f;
    f.operno = operno;
    f.opername = opername;
    f.edate = NowToTheSecond();
    {
        Query q(dmMain->conn);
        // Only the first row is read; descending pid makes it the operator's latest hand-over.
        q.setSql(QStringLiteral("select edate, topid from jbjl where operno=:operno order by pid desc"));
        q.bind(QStringLiteral("operno"), operno);
        q.open();
        // Without an earlier hand-over, first, sdate and fromPid keep their defaults.
        if (!q.isEmpty()) {
            f.first = false;
            f.sdate = DbToDateTime(q.field(0));
            f.fromPid = q.field(1).toInt();
        }
    }
    // toPid is the last bill id issued and never falls below fromPid. Example: fromPid 120 and
    // NewBillId() 121 give toPid 120, an empty range.
    f.toPid = std::max(NewBillId() - 1, f.fromPid);
    SumBills(f);
    return f;
}

// "label" left and the value right in width cells (a space between when too long).
QString Row(const QString& label, const QString& value, int width) {
    // room is what the value leaves of width. Example: width 32 and "123.45" (6 cells) leave 26,
    // so the label is padded to 26 cells. A label that cannot fit with one space is joined by a
    // single space, and the row runs past width.
    const int room = width - GbkLength(value);
    if (GbkLength(label) + 1 > room)
        return label + u' ' + value;
    return PadText(label, u' ', room, 0) + value;
}

QString TimeText(const QDateTime& dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-");
}

} // namespace

// returnAmount is negative, so the total is the net of sales and returns.
double HandOverFigures::total() const { return RoundFixed(saleAmount + returnAmount, 2); }

// Cash received from customers is the cash payments plus the change handed back.
double HandOverFigures::cashTaken() const { return RoundFixed(cashExpected + change, 2); }

HandOverFigures ComputeHandOver(const QString& operno, const QString& opername) {
    return Compute(operno, opername);
}

HandOverFigures RecordHandOver(const QString& operno, const QString& opername) {
    Connection& conn = dmMain->conn;
    // The figures are computed inside the transaction, so they and the inserted rows come from the
    // same view of the bills.
    Transaction t(conn);
    HandOverFigures f = Compute(operno, opername);
    Query q(conn);
    q.setSql(QStringLiteral("select max(pid) from jbjl"));
    q.open();
    // With an empty jbjl, max(pid) is null and toInt() gives 0, so the first hand-over gets pid 1.
    f.pid = q.field(0).toInt() + 1;
    q.setSql(QStringLiteral(
        "insert into jbjl(pid, operno, opername, sdate, edate, frompid, topid, xscount, xsje, thcount, thje, "
        "hjje, zlje, xjje) values(:pid, :operno, :opername, :sdate, :edate, :frompid, :topid, :xscount, :xsje, "
        ":thcount, :thje, :hjje, :zlje, :xjje)"));
    q.bind(QStringLiteral("pid"), f.pid);
    q.bind(QStringLiteral("operno"), f.operno);
    q.bind(QStringLiteral("opername"), f.opername);
    // sdate is stored as null when it is invalid, e.g. a first hand-over with no bills.
    q.bind(QStringLiteral("sdate"), f.sdate.isValid() ? QVariant(f.sdate) : QVariant());
    q.bind(QStringLiteral("edate"), f.edate);
    q.bind(QStringLiteral("frompid"), f.fromPid);
    q.bind(QStringLiteral("topid"), f.toPid);
    q.bind(QStringLiteral("xscount"), f.saleCount);
    q.bind(QStringLiteral("xsje"), f.saleAmount);
    q.bind(QStringLiteral("thcount"), f.returnCount);
    q.bind(QStringLiteral("thje"), f.returnAmount);
    // hjje is stored, but StoredHandOver does not read it back; it recomputes the total from xsje
    // and thje.
    q.bind(QStringLiteral("hjje"), f.total());
    q.bind(QStringLiteral("zlje"), f.change);
    q.bind(QStringLiteral("xjje"), f.cashExpected);
    q.exec();
    for (int i = 0; i < f.payments.size(); ++i) {
        const HandOverPayment& p = f.payments.at(i);
        q.setSql(QStringLiteral("insert into jbsk(pid, xh, skno, skname, skje) values(:pid, :xh, :skno, :skname, :skje)"));
        q.bind(QStringLiteral("pid"), f.pid);
        // xh counts from 1 in payment order, which StoredHandOver restores by ordering on it.
        q.bind(QStringLiteral("xh"), i + 1);
        q.bind(QStringLiteral("skno"), p.skno);
        q.bind(QStringLiteral("skname"), p.skname);
        q.bind(QStringLiteral("skje"), p.skje);
        q.exec();
    }
    t.commit();
    return f;
}

HandOverFigures StoredHandOver(int pid) {
    HandOverFigures f;
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select operno, opername, sdate, edate, frompid, topid, xscount, xsje, thcount, thje, "
                            "zlje, xjje from jbjl where pid=:pid"));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
    // An unknown pid returns default figures, without pid or payments.
    if (q.isEmpty())
        return f;
    f.pid = pid;
    f.operno = VariantToStr(q.field(0));
    f.opername = VariantToStr(q.field(1));
    f.sdate = DbToDateTime(q.field(2));
    f.edate = DbToDateTime(q.field(3));
    f.fromPid = q.field(4).toInt();
    f.toPid = q.field(5).toInt();
    f.saleCount = q.field(6).toInt();
    f.saleAmount = VariantToFloat(q.field(7));
    f.returnCount = q.field(8).toInt();
    f.returnAmount = VariantToFloat(q.field(9));
    f.change = VariantToFloat(q.field(10));
    f.cashExpected = VariantToFloat(q.field(11));
    q.setSql(QStringLiteral("select count(*) from jbjl where operno=:operno and pid<:pid"));
    q.bind(QStringLiteral("operno"), f.operno);
    q.bind(QStringLiteral("pid"), pid);
    q.open();
    // first holds when the operator has no hand-over with a smaller pid.
    f.first = q.field(0).toInt() == 0;
    q.setSql(QStringLiteral("select skno, skname, skje from jbsk where pid=:pid order by xh"));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
    for (q.first(); !q.eof(); q.next())
        f.payments.append({VariantToStr(q.field(0)), VariantToStr(q.field(1)), VariantToFloat(q.field(2))});
    return f;
}

int LastHandOverPid(const QString& operno) {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select max(pid) from jbjl where operno=:operno"));
    q.bind(QStringLiteral("operno"), operno);
    q.open();
    // With no hand-over for the operator, the null max gives 0.
    return q.field(0).toInt();
}

QString HandOverDoneText(const HandOverFigures& f) {
    return QStringLiteral("交班完成，钱箱应有现金：%1").arg(FormatFixed(f.cashExpected, 2));
}

QString HandOverFailedText(const QString& error) { return QStringLiteral("交班失败(") + error + u')'; }

QString HandOverSlipFailedText(const QString& error) {
    return QStringLiteral("打印交班单失败(") + error + QStringLiteral(")，交班已记录");
}

QStringList BuildHandOverSlip(int width, const HandOverFigures& f) {
    QStringList out;
    out << PadText(QStringLiteral("交班单"), u' ', width, 2);
    out << PadText(QStringLiteral("操作员:") + f.opername + u'(' + f.operno + u')', u' ', width, 0);
    // The start label switches on first: the first bill's time, or the previous hand-over's time.
    out << PadText((f.first ? QStringLiteral("首笔时间:") : QStringLiteral("上次交班:")) + TimeText(f.sdate), u' ', width, 0);
    out << PadText(QStringLiteral("交班时间:") + TimeText(f.edate), u' ', width, 0);
    out << RepeatChar(u'=', width);
    out << Row(QStringLiteral("销售笔数"), QString::number(f.saleCount), width);
    out << Row(QStringLiteral("销售金额"), FormatFixed(f.saleAmount, 2), width);
    out << Row(QStringLiteral("退货笔数"), QString::number(f.returnCount), width);
    out << Row(QStringLiteral("退货金额"), FormatFixed(f.returnAmount, 2), width);
    out << Row(QStringLiteral("合计金额"), FormatFixed(f.total(), 2), width);
    out << PadText(QStringLiteral("收款方式"), u'=', width, 2);
    for (const HandOverPayment& p : f.payments)
        out << Row(p.skname.isEmpty() ? p.skno : p.skname, FormatFixed(p.skje, 2), width);
    out << RepeatChar(u'=', width);
    // Cash income, change paid out and cash expected appear in that order, matching cashTaken
    // minus change equalling cashExpected.
    out << Row(QStringLiteral("现金收入"), FormatFixed(f.cashTaken(), 2), width);
    out << Row(QStringLiteral("找零支出"), FormatFixed(f.change, 2), width);
    out << Row(QStringLiteral("应有现金"), FormatFixed(f.cashExpected, 2), width);
    out << QString();
    out << QStringLiteral("交班人签字:");
    out << QString();
    out << QStringLiteral("接班人签字:");
    return out;
}

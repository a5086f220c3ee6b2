/*
 * Implements the "cost" and "reorganise" admin commands. AdminCost parses and validates its
 * options, then points the global dmMain at the command's data module through UseDataModule. It
 * chooses the period: the next month, or the last recorded one again. It prints the period with
 * its bill-line count and runs RunCosting. AdminReorganise takes no arguments; it rebuilds the
 * bala rows and counters inside one transaction and then reports how many bala rows there are.
 * Both return 0, 1 or 2, and they catch std::exception themselves, so database errors end as exit
 * code 1 with a message on err.
 */
#include "admin/CostCommands.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/CbFun.h"
#include "lib/CostPeriod.h"
#include "lib/DBFun.h"

#include <QRegularExpression>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The library functions work on dmMain; point it at the command's data module
// for the duration of the command.
class UseDataModule final {
  public:
    // The pointer that dmMain held before is saved here and put back by the destructor, so
    // whatever module the caller had is restored when the command returns. Copying is deleted so
    // that exactly one object restores it.
    explicit UseDataModule(TdmMain& dm) : m_previous(dmMain) { dmMain = &dm; }
    ~UseDataModule() { dmMain = m_previous; }
    UseDataModule(const UseDataModule&) = delete;
    UseDataModule& operator=(const UseDataModule&) = delete;

  private:
    TdmMain* m_previous;
};

QString Day(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString PeriodText(const CostPeriod& p) {
    return Day(p.start) + QStringLiteral(" 至 ") + Day(p.end);
}

// "--name value" or "--name=value"; false when the option lacks its value.
bool TakeOption(const QStringList& args, int& i, const QString& name, QString& value) {
    const QString a = args[i];
    if (a == name) {
        if (i + 1 >= args.size())
            return false;
        value = args[++i];
        return true;
    }
    // Skips the option name and the '=' sign.
    value = a.mid(name.size() + 1);
    return true;
}

// Counts the lines of bills of every type dated inside the period, from startTime to endTime
// inclusive. The count is only printed; costing does not use it.
int CountPeriodLines(TdmMain& dm, const CostPeriod& p) {
    Query q(dm.conn);
    q.setSql(QStringLiteral(
        "select count(*) from djm m, djd d where m.pid=d.pid and m.djdate between :sdt and :edt"));
    q.bind(QStringLiteral("sdt"), p.startTime());
    q.bind(QStringLiteral("edt"), p.endTime());
    q.open();
    return q.field(0).toInt();
}

} // namespace

int AdminCost(TdmMain& dm, const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString usage = QStringLiteral("用法: tallo-admin cost [--month YYYY-MM] [--method 0|1|2]");
    QString monthText, method;
    bool hasMonth = false, hasMethod = false;
    // Each option may appear once. A repeat, or a spaced option at the end with no value, makes ok
    // false and ends in a usage error. hasMonth and hasMethod are set even when taking the value
    // fails.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("--month") || a.startsWith(QLatin1String("--month="))) {
            ok = !hasMonth && TakeOption(args, i, QStringLiteral("--month"), monthText);
            hasMonth = true;
        } else if (a == QLatin1String("--method") || a.startsWith(QLatin1String("--method="))) {
            ok = !hasMethod && TakeOption(args, i, QStringLiteral("--method"), method);
            hasMethod = true;
        } else {
            err << QStringLiteral("未知参数: %1").arg(a) << '\n' << usage << '\n';
            return kUsage;
        }
        if (!ok) {
            err << QStringLiteral("参数 %1 缺少取值或重复").arg(a) << '\n' << usage << '\n';
            return kUsage;
        }
    }
    QDate month;
    if (hasMonth) {
        // Accepts a four-digit year and a one- or two-digit month, so "2024-3" works. "2024-13"
        // matches the pattern, but QDate gives an invalid date and the result is a usage error.
        static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
        const QRegularExpressionMatch m = re.match(monthText);
        if (m.hasMatch())
            month = QDate(m.captured(1).toInt(), m.captured(2).toInt(), 1);
        if (!month.isValid()) {
            err << QStringLiteral("月份格式不正确: %1（应为 YYYY-MM）").arg(monthText) << '\n'
                << usage << '\n';
            return kUsage;
        }
    }
    // Only a method given on the command line is checked before the database is touched. The
    // configured one is read and checked inside the try block, after dmMain points at dm.
    if (hasMethod && !IsCostMethod(method)) {
        err << QStringLiteral("成本计算方法不正确: %1（应为 0、1 或 2）").arg(method) << '\n'
            << usage << '\n';
        return kUsage;
    }

    // From here until the function returns, the library functions work on dm.
    UseDataModule use(dm);
    try {
        if (!hasMethod) {
            method = ConfiguredCostMethod();
            if (!IsCostMethod(method)) {
                err << QStringLiteral("计算成本失败(成本计算方法设置不正确(CBTYPE=%1)，应为 0、1 或 2)")
                           .arg(method)
                    << '\n';
                return kFailed;
            }
        }
        // Months go in sequence, as in the cost window: the next month, or the
        // last calculated one again (its kjq row stays as it is).
        const CostPeriod next = NextPeriod();
        const CostPeriod last = LastRecordedPeriod();
        CostPeriod period = next;
        bool record = true;
        if (hasMonth) {
            period = MonthPeriod(month);
            if (period == next) {
                record = true;
            } else if (last.isValid() && period.start == last.start) {
                period = last;
                record = false;
            } else {
                err << QStringLiteral("不能计算 %1 的成本：下一个应计算的月份是 %2")
                           .arg(month.toString(QStringLiteral("yyyy-MM")),
                                next.start.toString(QStringLiteral("yyyy-MM")));
                if (last.isValid())
                    err << QStringLiteral("，最近一次计算的是 %1")
                               .arg(last.start.toString(QStringLiteral("yyyy-MM")));
                err << '\n';
                return kFailed;
            }
        }
        // The line count comes from its own query and is printed before costing starts.
        out << QStringLiteral("计算 %1 的成本，方法 %2 %3，单据明细 %4 行")
                   .arg(PeriodText(period), method, CostMethodName(method))
                   .arg(CountPeriodLines(dm, period))
            << '\n';
        RunCosting(period, method, record);
        out << QStringLiteral("成本计算成功！") << '\n';
        if (record)
            out << QStringLiteral("已记录会计期 %1年%2月（%3）")
                       .arg(period.start.year())
                       .arg(period.start.month())
                       .arg(PeriodText(period))
                << '\n';
        else
            out << QStringLiteral("会计期 %1年%2月 已有记录，重新计算未增加记录")
                       .arg(period.start.year())
                       .arg(period.start.month())
                << '\n';
        // On success and on failure, out is flushed first, so lines already reported come before
        // any error text when both streams go to the same terminal.
        out.flush();
        return kOk;
    } catch (const std::exception& e) {
        out.flush();
        err << QStringLiteral("计算成本失败(") << ErrorText(e) << QStringLiteral(")") << '\n';
        return kFailed;
    }
}

int AdminReorganise(TdmMain& dm, const QStringList& args, QTextStream& out, QTextStream& err) {
    // The command accepts no arguments; the first extra one is named in the error.
    if (!args.isEmpty()) {
        err << QStringLiteral("未知参数: %1").arg(args.first()) << '\n'
            << QStringLiteral("用法: tallo-admin reorganise") << '\n';
        return kUsage;
    }
    UseDataModule use(dm);
    try {
        // The commit is reached only when EnsureBalaRows and RebuildBalaCounters have both
        // returned without throwing.
        Transaction t(dm.conn);
        EnsureBalaRows();
        RebuildBalaCounters();
        t.commit();
        // The count is read after the commit and reports every bala row, not only the rows that
        // changed.
        Query q(dm.conn);
        q.setSql(QStringLiteral("select count(*) from bala"));
        q.open();
        out << QStringLiteral("整理成功：%1 个商品的库存计数已按单据重算").arg(q.field(0).toInt()) << '\n';
        out.flush();
        return kOk;
    } catch (const std::exception& e) {
        err << QStringLiteral("整理失败(") << ErrorText(e) << QStringLiteral(")") << '\n';
        return kFailed;
    }
}

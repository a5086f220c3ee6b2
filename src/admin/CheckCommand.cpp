// "tallo-admin check": is this a sound Tallo database?
//  1. SQLite's own integrity check;
//  2. every table and column of the schema present;
//  3. the delivered rows the program looks up by key;
//  4. every stock counter of bala equal to the sum of the stored bill lines
//     of its bill type (what posting and the stock reorganisation maintain).

#include "admin/AdminCommands.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "lib/MyFun.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace {

// Pairs a bill type code with the bala column that bills of that type add to.
struct Counter {
    const char* djtype;
    const char* column;
};

// The counter of bala that each bill type moves.
constexpr Counter kCounters[] = {{"101", "grsl"}, {"102", "fgsl"}, {"201", "xssl"},
                                 {"202", "fxsl"}, {"203", "lssl"}, {"302", "pdsl"}};

// One delivered row to look for. what is the UTF-8 label used in messages, and sql has one named
// parameter, key, which is bound to value. The row counts as present when the query returns any
// row.
struct Required {
    const char* what;
    const char* sql;
    const char* key;
    QVariant value;
};

// Fifteen significant digits hide binary noise, so a sum such as 0.1 + 0.2 prints as 0.3.
QString Num(double x) {
    return QString::number(x, 'g', 15);
}

// The tolerance is relative, and never smaller than 1e-6. Example: 1000 and 1000.0005 differ by
// 0.0005, and the bound is about 0.002, so they count as equal. 0 and 0.000002 differ by more than
// 1e-6, so they do not.
bool Same(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a) + std::fabs(b));
}

// Runs the four checks in a fixed order. m_problems adds up over all sections and decides the
// result. m_details and m_okNote belong to the section being run and are reset by section().
class Checker {
  public:
    Checker(TdmMain& dm, QTextStream& out) : m_dm(dm), m_out(out) {}

    // Returns the exit code: 0 when no section found a problem, otherwise 1.
    int run() {
        section(QStringLiteral("数据库完整性"), [this] { integrity(); });
        section(QStringLiteral("表结构"), [this] { schema(); });
        section(QStringLiteral("系统数据"), [this] { deliveredRows(); });
        section(QStringLiteral("库存计数"), [this] { counters(); });
        if (m_problems == 0) {
            m_out << QStringLiteral("检查通过") << Qt::endl;
            return 0;
        }
        m_out << QStringLiteral("检查未通过：发现 %1 个问题").arg(m_problems) << Qt::endl;
        return 1;
    }

  private:
    // An exception from body counts as one problem and ends only that section, so the later
    // sections still run. The section prints "正常", plus any note, when it added no problems;
    // otherwise it prints how many it found, then each detail indented. The note is cleared so it
    // cannot show up under the next section.
    template <typename F> void section(const QString& title, F body) {
        const int before = m_problems;
        m_details.clear();
        try {
            body();
        } catch (const std::exception& e) {
            problem(ErrorText(e));
        }
        m_out << title << QStringLiteral("：")
              << (m_problems == before ? QStringLiteral("正常") + m_okNote
                                       : QStringLiteral("%1 个问题").arg(m_problems - before))
              << Qt::endl;
        for (const QString& d : std::as_const(m_details))
            m_out << QStringLiteral("  ") << d << Qt::endl;
        m_okNote.clear();
    }

    void problem(const QString& text) {
        ++m_problems;
        m_details << text;
    }

    void integrity() {
        // Only SQLite has a file to check; for other dialects the section passes with an
        // explanatory note.
        if (m_dm.conn.dialect() != Dialect::SQLite) {
            // The server keeps its own files whole; there is no file to check.
            m_okNote = QStringLiteral("（PostgreSQL 服务器数据库，无需检查文件）");
            return;
        }
        Query q(m_dm.conn);
        // SQLite answers with a single row "ok" when the file is sound, otherwise with one row per
        // problem. Each row that is not "ok" counts as one problem.
        q.setSql(QStringLiteral("pragma integrity_check"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString line = VariantToStr(q.field(0));
            if (line != QLatin1String("ok"))
                problem(line);
        }
    }

    void schema() {
        // An entry with an empty column means the whole table is missing; otherwise one column of
        // an existing table is missing.
        for (const SchemaProblem& p : VerifySchema(m_dm.conn)) {
            if (p.column.isEmpty())
                problem(QStringLiteral("缺少表 %1").arg(p.table));
            else
                problem(QStringLiteral("表 %1 缺少列 %2").arg(p.table, p.column));
        }
    }

    void deliveredRows() {
        // Each entry is queried in its own try block, so a query that fails, for example on a
        // missing table, is reported as unreadable and the other entries are still checked. Menu
        // ids are bound as integers and all other keys as strings. A codes row whose maxstep lies
        // outside 1..6 counts as missing.
        const Required required[] = {
            {"操作员 001", "select * from operator where operno=:k", "k", QStringLiteral("001")},
            {"收款方式 CASH", "select * from sktype where skno=:k", "k", QStringLiteral("CASH")},
            {"收款方式 BANK", "select * from sktype where skno=:k", "k", QStringLiteral("BANK")},
            {"参数 DW", "select * from params where pcode=:k", "k", QStringLiteral("DW")},
            {"参数 CBTYPE", "select * from params where pcode=:k", "k", QStringLiteral("CBTYPE")},
            {"参数 KC", "select * from params where pcode=:k", "k", QStringLiteral("KC")},
            {"编码规则 GOODSTYPE", "select * from codes where codeno=:k and maxstep between 1 and 6", "k",
             QStringLiteral("GOODSTYPE")},
            {"编码规则 SELLERTYPE", "select * from codes where codeno=:k and maxstep between 1 and 6", "k",
             QStringLiteral("SELLERTYPE")},
            {"单据编号 101", "select * from djparams where djtype=:k", "k", QStringLiteral("101")},
            {"单据编号 203", "select * from djparams where djtype=:k", "k", QStringLiteral("203")},
            {"单据编号 302", "select * from djparams where djtype=:k", "k", QStringLiteral("302")},
            {"导航组 系统帮助", "select * from modules where modulename=:k", "k", QStringLiteral("系统帮助")},
            {"菜单 1101", "select * from menus where menuid=:k", "k", 1101},
            {"菜单 1102", "select * from menus where menuid=:k", "k", 1102},
            {"菜单 1103", "select * from menus where menuid=:k", "k", 1103},
            {"菜单 1202", "select * from menus where menuid=:k", "k", 1202},
            {"菜单 1307", "select * from menus where menuid=:k", "k", 1307},
            {"菜单 1309", "select * from menus where menuid=:k", "k", 1309},
        };
        // One fresh Query per entry, so no binding carries over from the previous entry.
        for (const Required& r : required) {
            try {
                Query q(m_dm.conn);
                q.setSql(QString::fromLatin1(r.sql));
                q.bind(QString::fromLatin1(r.key), r.value);
                q.open();
                if (q.isEmpty())
                    problem(QStringLiteral("缺少%1").arg(QString::fromUtf8(r.what)));
            } catch (const std::exception& e) {
                problem(QStringLiteral("无法读取%1：%2").arg(QString::fromUtf8(r.what), ErrorText(e)));
            }
        }
    }

    // The sums cover every bill type, but only the types listed in kCounters are compared.
    void counters() {
        // Sums of the stored lines per item and bill type.
        QMap<QString, QMap<QString, double>> billed;
        Query q(m_dm.conn);
        q.setSql(QStringLiteral("select d.spno, m.djtype, sum(d.sl) as sl from djm m, djd d "
                                "where m.pid=d.pid group by d.spno, m.djtype"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            billed[VariantToStr(q.field(0))][VariantToStr(q.field(1))] = VariantToFloat(q.field(2));

        // Holds, for each item, the value read from each counter column of its bala row.
        QMap<QString, QMap<QString, double>> held;
        QString columns;
        for (const Counter& c : kCounters)
            columns += QStringLiteral(",") + QLatin1String(c.column);
        // Builds "select spno,grsl,fgsl,xssl,fxsl,lssl,pdsl from bala", in the order of kCounters.
        q.setSql(QStringLiteral("select spno") + columns + QStringLiteral(" from bala"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            auto& row = held[VariantToStr(q.field(0))];
            for (const Counter& c : kCounters)
                row[QLatin1String(c.column)] = VariantToFloat(q.field(QLatin1String(c.column)));
        }

        int items = 0;
        // Takes the union of items that have bills and items that have a bala row, sorted so the
        // output order is stable. A value that is absent on either side reads as 0, so a bala row
        // with zero counters and no bills passes. An item with bills but no row is reported only
        // for its non-zero sums.
        QStringList spnos = billed.keys() + held.keys();
        spnos.removeDuplicates();
        spnos.sort();
        for (const QString& spno : std::as_const(spnos)) {
            ++items;
            const bool hasRow = held.contains(spno);
            for (const Counter& c : kCounters) {
                const double want = billed.value(spno).value(QLatin1String(c.djtype));
                const double have = held.value(spno).value(QLatin1String(c.column));
                // Example: xssl = 10 while the 201 lines of that item add up to 9.5. That is
                // reported as one problem with a difference of 0.5.
                if (Same(want, have))
                    continue;
                if (!hasRow)
                    problem(QStringLiteral("商品 %1 没有库存行，%2 单据合计 %3")
                                .arg(spno, QLatin1String(c.djtype), Num(want)));
                else
                    problem(QStringLiteral("商品 %1 的 %2 = %3，%4 单据合计 %5，相差 %6")
                                .arg(spno, QLatin1String(c.column), Num(have), QLatin1String(c.djtype),
                                     Num(want), Num(have - want)));
            }
        }
        // The note counts every item that was compared, but it is shown only when the section
        // found no problem.
        m_okNote = QStringLiteral("（%1 个商品）").arg(items);
    }

    TdmMain& m_dm;
    QTextStream& m_out;
    int m_problems = 0;
    QStringList m_details;
    QString m_okNote;
};

} // namespace

// err is not used: section() catches exceptions and reports them on out as problems.
int AdminCheck(TdmMain& dm, QTextStream& out, QTextStream& /*err*/) {
    return Checker(dm, out).run();
}

// The stock and cost reports without a screen: the stock on hand, the stock
// cost analysis and the profit analysis on small shops, their filters (a
// category takes everything under it; every value bound), the warning about
// months not yet costed, and the set-based analyses against a literal
// item-by-item version kept here.

#include "ReportFixture.h"

#include "db/Query.h"
#include "lib/CostPeriod.h"
#include "lib/MyFun.h"
#include "reports/ReportCatalog.h"
#include "reports/StockReports.h"
#include "reports/TableExport.h"

#include <QHash>
#include <cmath>
#include <random>

namespace {

using Filters = QVector<QPair<QString, QString>>;

// The dates are parsed from ISO text, and each filter pair goes into p.values under its key.
ReportParams Params(const char* from, const char* to, const Filters& filters = {}) {
    ReportParams p;
    p.from = QDate::fromString(QString::fromLatin1(from), Qt::ISODate);
    p.to = QDate::fromString(QString::fromLatin1(to), Qt::ISODate);
    for (const auto& [k, v] : filters)
        p.values.insert(k, v);
    return p;
}

// Every cell as the grid shows it.
QVector<QStringList> Shown(const ReportDef& def, const ReportParams& p) {
    QVector<QStringList> out;
    // Reports with a compute function build their rows in code and are read through
    // RowsExportSource. The others run SQL through OpenReport and QueryExportSource. Both paths
    // return every column as grid text.
    if (def.compute) {
        const ReportRows rows = def.compute(p, {});
        RowsExportSource src(def, rows);
        for (int r = 0; r < src.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < def.columns.size(); ++c)
                cells << src.text(r, c);
            out << cells;
        }
        return out;
    }
    Query q(dmMain->conn);
    OpenReport(def, q, p);
    QueryExportSource src(def, q);
    for (int r = 0; r < src.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < def.columns.size(); ++c)
            cells << src.text(r, c);
        out << cells;
    }
    return out;
}

// Column 0 holds the item code in each stock and cost report here.
QStringList Codes(const QVector<QStringList>& rows) {
    QStringList out;
    for (const QStringList& r : rows)
        out << r[0];
    return out;
}

// A small shop of its own for the stock figures.
class StockFixture : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        // Category 0% contains a literal percent sign, so the filter test can show that the code
        // is matched literally.
        exec("insert into goodstype(typeno,typename) values('01','饮料'),('0101','碳酸饮料'),('02','零食'),"
             "('0%','百分号类')");
        exec("insert into brand(brandno,brandname) values('B1','可口可乐'),('B2','乐事')");
        // E points at category 99, which has no goodstype row. P is the only item in category 0%.
        exec("insert into goods(spno,spname,spmodal,spdw,typeno,brandno) values"
             "('A','可乐','500ml','瓶','0101','B1'),('B','雪碧','330ml','罐','01','B1'),"
             "('C','薯片','70g','袋','02','B2'),('E','无类别','','个','99',''),('P','百分','','个','0%','')");
    }

    // Each tuple is (item, quantity, amount, cost). The bill number is N plus the pid, and lines
    // are numbered from 1. The price is left at 0 because the reports read je and cbje.
    void Bill(int pid, const char* type, const char* when, std::initializer_list<std::tuple<const char*, double, double, double>> lines) {
        exec("insert into djm(pid,djtype,djno,djdate,psn_dj) values(:pid,:t,:no,:d,'admin')",
             {{"pid", pid}, {"t", type}, {"no", QStringLiteral("N%1").arg(pid)}, {"d", when}});
        int xh = 0;
        for (const auto& [spno, sl, je, cbje] : lines)
            exec("insert into djd(pid,xh,spno,sl,price,je,cbje) values(:pid,:xh,:sp,:sl,0,:je,:cb)",
                 {{"pid", pid}, {"xh", ++xh}, {"sp", spno}, {"sl", sl}, {"je", je}, {"cb", cbje}});
    }

    // Opening balances are stored with an empty pccode.
    void Opening(const char* spno, double sl, double je) {
        exec("insert into bala(spno,pccode,qcsl,qcje) values(:sp,'',:sl,:je)", {{"sp", spno}, {"sl", sl}, {"je", je}});
    }
};

using StockCostTest = StockFixture;

// The closing figures: quantity and cost rounded, the unit cost from the
// unrounded figures, 0.00 for an empty shelf.
TEST(StockCostFigures, ClosingFromOpeningAndMovements) {
    // First case: 10 + 5 − 3 = 12.00 and 50 + 30 − 16 = 64.00, so the unit cost is 64/12 = 5.333…,
    // shown as 5.33.
    struct Case {
        double qcsl, qcje, grsl, grje, lssl, lsje;
        const char* qmsl;
        const char* qmje;
        const char* qmprice;
    } cases[] = {
        {10, 50.00, 5, 30.00, 3, 16.00, "12.00", "64.00", "5.33"},
        {4, 20.00, 0, 0, 4, 20.00, "0.00", "0.00", "0.00"},
        {3, 10.00, 0, 0, 0, 0, "3.00", "10.00", "3.33"},
        {0, 0, 2, 7.00, 3, 10.50, "-1.00", "-3.50", "3.50"},
    };
    // The second case empties the shelf, so the unit cost is 0.00. The fourth goes negative: −3.50
    // / −1 = 3.50.
    for (const Case& c : cases) {
        StockCostRow r;
        r.qcsl = c.qcsl;
        r.qcje = c.qcje;
        r.grsl = c.grsl;
        r.grje = c.grje;
        r.lssl = c.lssl;
        r.lsje = c.lsje;
        CalcClosing(r);
        EXPECT_EQ(FormatFixed(r.qmsl.toDouble(), 2), c.qmsl);
        EXPECT_EQ(FormatFixed(r.qmje.toDouble(), 2), c.qmje);
        EXPECT_EQ(FormatFixed(r.qmprice.toDouble(), 2), c.qmprice) << c.qcsl << " " << c.grsl;
    }
}

// Profit is xsje − cbje, and margin is profit × 100 / xsje. For −25 and −20 this gives −5.00 and
// (−5 × 100)/(−25) = 20.00. With xsje 0 the margin is left invalid and shown as empty.
TEST(ProfitFigures, ProfitAndMargin) {
    struct Case {
        double xsje, cbje;
        const char* mlje;
        const char* mlv; // "" : empty
    } cases[] = {
        {200, 150, "50.00", "25.00"},
        {0, 0, "0.00", ""},       // sold and fully returned
        {0, 12.5, "-12.50", ""},  // nothing taken for it
        {30, 0, "30.00", "100.00"}, // not costed yet: the whole amount
        {-25, -20, "-5.00", "20.00"},
    };
    for (const Case& c : cases) {
        ProfitRow r;
        r.xsje = c.xsje;
        r.cbje = c.cbje;
        CalcProfit(r);
        EXPECT_EQ(FormatFixed(r.mlje.toDouble(), 2), c.mlje);
        EXPECT_EQ(r.mlv.isValid() ? FormatFixed(r.mlv.toDouble(), 2) : QString(), c.mlv) << c.xsje;
    }
}

TEST_F(StockCostTest, OpeningPurchasesAndSalesOfTheRange) {
    Opening("A", 10, 50);
    // Type 101 counts as a purchase in the range.
    Bill(1, "101", "2024-03-05 00:00:00", {{"A", 5, 30, 0}});
    // The sale in the range is taken at its cost of 16, not its 45 amount. That gives closing 12
    // and 64.00, so the unit cost is 5.33.
    Bill(2, "203", "2024-03-31 21:15:00", {{"A", 3, 45, 16}}); // the last day, late: in the range
    Bill(3, "203", "2024-04-01 00:00:00", {{"A", 1, 15, 5}});  // after it
    // The expected row ends with the closing quantity, unit cost and closing amount.
    const auto rows = Shown(StockCostReport(), Params("2024-03-01", "2024-03-31"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"A", "可乐", "500ml", "瓶", "碳酸饮料", "10", "50.00", "5", "30.00", "", "",
                                    "3", "16.00", "12", "5.33", "64.00"}));
}

// Movements before the range are folded into the opening, so only the opening columns change.
TEST_F(StockCostTest, MovementsBeforeTheRangeMakeTheOpening) {
    Opening("A", 10, 50);
    // Before the range: receipts at their amounts, issues at their costs.
    Bill(1, "101", "2024-02-03 00:00:00", {{"A", 4, 24, 0}, {"C", 6, 12, 0}});
    Bill(2, "203", "2024-02-10 10:00:00", {{"A", 2, 30, 11}, {"C", 1, 5, 2}});
    // Type 302 is a receipt. A quantity of −1 and amount of −5 lower A's opening.
    Bill(3, "302", "2024-02-20 00:00:00", {{"A", -1, -5, 0}});
    // Type 301 is neither receipt nor issue, so A's figures ignore it.
    Bill(4, "301", "2024-02-21 00:00:00", {{"A", 100, 100, 100}}); // moves nothing here
    // B only appears in a 501 bill, so it gets a row with a zero opening and no movements.
    Bill(5, "501", "2024-03-02 00:00:00", {{"B", 7, 70, 70}});     // listed, moves nothing
    const auto rows = Shown(StockCostReport(), Params("2024-03-01", "2024-03-31"));
    // Items with an opening balance first, then those met in the bills.
    ASSERT_EQ(Codes(rows), (QStringList{"A", "C", "B"}));
    // A's opening amount is 50 + 24 − 11 − 5 = 58. Its quantity is 10 + 4 − 2 − 1 = 11.
    EXPECT_EQ(rows[0].mid(5, 2), (QStringList{"11", "58.00"})); // 10+4-2-1, 50+24-11-5
    // With no movements in March, the closing equals the opening: 58/11 = 5.27.
    EXPECT_EQ(rows[0].mid(13), (QStringList{"11", "5.27", "58.00"}));
    // C's opening comes only from February: 6 − 1 = 5 and 12 − 2 = 10.
    EXPECT_EQ(rows[1].mid(5, 2), (QStringList{"5", "10.00"}));  // no bala row: the bills alone
    EXPECT_EQ(rows[2].mid(5), (QStringList{"0", "0.00", "", "", "", "", "", "", "0", "0.00", "0.00"}));
}

TEST_F(StockCostTest, AnItemWithoutAValidCategoryShowsNoNames) {
    // E's category has no row, and Z has no goods row at all. Both still come from their bala
    // rows.
    Opening("E", 2, 8);
    Opening("Z", 1, 3); // no goods row at all
    const auto rows = Shown(StockCostReport(), Params("2024-03-01", "2024-03-31"));
    ASSERT_EQ(Codes(rows), (QStringList{"E", "Z"}));
    // The names, model, unit and category name all stay empty, yet the closing amount is still
    // computed.
    EXPECT_EQ(rows[0].mid(1, 4), (QStringList{"", "", "", ""}));
    EXPECT_EQ(rows[0].last(), "8.00");
}

// A category takes everything under it (the picker offers parent categories);
// codes are bound, so "%" and quotes in them are taken literally.
TEST_F(StockCostTest, FiltersTakeTheCategoryWithEverythingUnderItAndAreBound) {
    // Every item gets an opening, so each one appears in the stock reports. The single sale also
    // puts each one in the profit report.
    for (const char* sp : {"A", "B", "C", "P"})
        Opening(sp, 1, 1);
    Bill(1, "203", "2024-03-05 10:00:00", {{"A", 1, 3, 1}, {"B", 1, 3, 1}, {"C", 1, 3, 1}, {"P", 1, 3, 1}});
    struct Case {
        Filters filters;
        QStringList stock, profit;
    } cases[] = {
        {{{"type", "01"}}, {"A", "B"}, {"A", "B"}},
        {{{"type", "0101"}}, {"A"}, {"A"}},
        {{{"type", "0%"}}, {"P"}, {"P"}},
        {{{"type", "0_"}}, {}, {}},
        {{{"type", "01' or '1'='1"}}, {}, {}},
        {{{"brand", "B1"}}, {"A", "B"}, {"A", "B"}},
        {{{"brand", "B1"}, {"type", "0101"}}, {"A"}, {"A"}},
        {{{"brand", "B2' or 1=1 --"}}, {}, {}},
    };
    for (const Case& c : cases) {
        const ReportParams p = Params("2024-03-01", "2024-03-31", c.filters);
        EXPECT_EQ(Codes(Shown(StockCostReport(), p)), c.stock) << p.values.values().join(",").toStdString();
        EXPECT_EQ(Codes(Shown(ProfitReport(), p)), c.profit) << p.values.values().join(",").toStdString();
        // The stock-on-hand report orders by category. Its codes are sorted before comparing with
        // the code-ordered expectation.
        QStringList stockOnHand = Codes(Shown(StockQtyReport(), p));
        stockOnHand.sort();
        EXPECT_EQ(stockOnHand, c.stock);
    }
}

using ProfitTest = StockFixture;

TEST_F(ProfitTest, SalesOfTheRangeWithTheirCosts) {
    // Only sale types 201, 202 and 203 in the range count. C is sold and then fully returned.
    Bill(1, "203", "2024-03-05 10:00:00", {{"A", 4, 200, 150}, {"C", 2, 10, 6}});
    // 23:59:30 on the end day is still inside the range.
    Bill(2, "203", "2024-03-31 23:59:30", {{"C", -2, -10, -6}}); // returned on the last day
    Bill(3, "201", "2024-03-20 00:00:00", {{"B", 1, 9, 0}});
    Bill(4, "101", "2024-03-20 00:00:00", {{"B", 10, 50, 50}}); // a purchase is no sale
    Bill(5, "203", "2024-04-01 00:00:00", {{"A", 1, 50, 37.5}});
    const auto rows = Shown(ProfitReport(), Params("2024-03-01", "2024-03-31"));
    ASSERT_EQ(rows.size(), 3);
    // 200 − 150 = 50.00, and 50 × 100 / 200 = 25.00%.
    EXPECT_EQ(rows[0], (QStringList{"A", "可乐", "500ml", "瓶", "4", "150.00", "200.00", "50.00", "25.00"}));
    EXPECT_EQ(rows[1], (QStringList{"B", "雪碧", "330ml", "罐", "1", "0.00", "9.00", "9.00", "100.00"}));
    // C nets to 0 sold and 0.00 taken, so its margin is empty.
    EXPECT_EQ(rows[2], (QStringList{"C", "薯片", "70g", "袋", "0", "0.00", "0.00", "0.00", ""}));
}

// The warning when the range holds sales of months not yet costed.
TEST_F(ProfitTest, SaysSoWhenTheRangeRunsPastTheLastCostedMonth) {
    const QString never = "注意：还没有计算过成本，本期销售的成本金额按 0 计，毛利金额即销售金额。";
    const QString past = "注意：2024-03-31 以后尚未计算成本，这段时间销售的成本金额按 0 计，毛利金额即销售金额。";
    Bill(1, "203", "2024-03-05 10:00:00", {{"A", 1, 10, 0}});
    // With no costed period recorded yet, any range holding sales gets the "never costed" notice.
    EXPECT_EQ(UncostedSalesNotice(Params("2024-03-01", "2024-03-31")), never);
    EXPECT_EQ(UncostedSalesNotice(Params("2024-02-01", "2024-02-29")), ""); // no sales there
    // Recording March as costed clears the notice for ranges whose sales all fall up to 03-31.
    RecordPeriod(MonthPeriod(QDate(2024, 3, 1)));
    EXPECT_EQ(UncostedSalesNotice(Params("2024-03-01", "2024-03-31")), "");
    EXPECT_EQ(UncostedSalesNotice(Params("2024-03-01", "2024-04-30")), ""); // nothing sold in April
    Bill(2, "203", "2024-04-02 08:00:00", {{"A", 1, 10, 0}});
    // Once a sale falls after the last costed month, the notice names that month's last day.
    EXPECT_EQ(UncostedSalesNotice(Params("2024-03-01", "2024-04-30")), past);
    EXPECT_EQ(UncostedSalesNotice(Params("2024-04-02", "2024-04-02")), past);
    // The profit report's own notice gives the same text as UncostedSalesNotice.
    EXPECT_EQ(ProfitReport().notice(Params("2024-03-15", "2024-04-05")), past);
}

using StockQtyTest = StockFixture;

TEST_F(StockQtyTest, OnHandFromTheCounters) {
    // In C's bala row the sale, sale-return and purchase-return counters are all 100. They are
    // there to show they do not count. Nulls stand for counters never set.
    exec("insert into bala(spno,pccode,qcsl,grsl,pdsl,xssl,fxsl,fgsl,lssl) values"
         "('C','',5,10,-1,100,100,100,3),('A','',2,null,null,null,null,null,1),('B','',null,null,null,null,null,null,null)");
    const auto rows = Shown(StockQtyReport(), Params("2024-03-01", "2024-03-01"));
    // By category code, then item code; E and P have no bala row.
    ASSERT_EQ(Codes(rows), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(rows[0].mid(4), (QStringList{"饮料", "", "", "", "", "0"}));
    // For A, the on-hand quantity is 2 − 1 = 1. The null counters are shown blank.
    EXPECT_EQ(rows[1].mid(5), (QStringList{"2", "", "", "1", "1"}));
    // Sales, sale returns and purchase returns of the counters are not part of it.
    EXPECT_EQ(rows[2].mid(5), (QStringList{"5", "10", "-1", "3", "11"}));
    const ReportDef def = StockQtyReport();
    // Stock on hand takes no date range, so the dates in Params are ignored.
    EXPECT_FALSE(def.dateRange);
    // The goods filter is an exact bound code, so a quoted fragment finds nothing.
    EXPECT_EQ(Codes(Shown(def, Params("2024-03-01", "2024-03-01", {{"goods", "C"}}))), QStringList{"C"});
    EXPECT_EQ(Codes(Shown(def, Params("2024-03-01", "2024-03-01", {{"goods", "C' or 'x'='x"}}))), QStringList{});
}

// --- the literal item-by-item procedures ---------------------------------------

// The stock cost analysis as its memory table is filled row by row: opening
// balances, then every (item, type) sum before and within the range found or
// appended, then one look-up per item for its names and the closing figures.
QVector<StockCostRow> LiteralStockCost(const ReportParams& p) {
    // Rows are kept in first-seen order. Opening items come first, by code, then items met first
    // in the bills.
    QVector<StockCostRow> tmp;
    // A linear search by code returns the existing row, or appends a new one and returns it.
    auto find = [&](const QString& spno) -> StockCostRow& {
        for (StockCostRow& r : tmp)
            if (r.spno == spno)
                return r;
        StockCostRow r;
        r.spno = spno;
        tmp.append(r);
        return tmp.last();
    };
    // A missing or null figure counts as 0.
    auto num = [](const QVariant& v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0.0; };
    QString restrict;
    if (p.has("brand"))
        restrict += " and g.brandno=:brand";
    // The category code goes to PrefixLike and is used with LIKE, with backslash as the escape.
    // The filter test shows 0% and 0_ matched literally.
    if (p.has("type"))
        restrict += " and g.typeno like :type escape '\\'";
    auto bind = [&](Query& q) {
        if (p.has("brand"))
            q.bind("brand", p.value("brand"));
        if (p.has("type"))
            q.bind("type", PrefixLike(p.value("type")));
    };
    Query q(dmMain->conn);
    // The left join keeps bala rows whose item has no goods row. Those rows drop out as soon as a
    // brand or category filter tests g.
    q.setSql("select b.spno,sum(b.qcsl) as sl,sum(b.qcje) as je from bala b left join goods g on b.spno=g.spno "
             "where 1=1" + restrict + " group by b.spno order by b.spno");
    bind(q);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        StockCostRow& r = find(q.fieldText("spno"));
        r.qcsl = num(q.field("sl"));
        r.qcje = num(q.field("je"));
    }
    // Two passes run over the bills. The first (before the range) folds into the opening, and the
    // second fills the per-type columns of the range.
    for (const bool before : {true, false}) {
        q.setSql(QString("select d.spno,m.djtype,sum(d.sl) as sl,sum(d.cbje) as cbje,sum(d.je) as je from (djd d "
                         "left join djm m on d.pid=m.pid) left join goods g on d.spno=g.spno") +
                 (before ? " where m.djdate<:sdt" : " where m.djdate>=:sdt and m.djdate<=:edt") + restrict +
                 " group by d.spno,m.djtype order by d.spno,m.djtype");
        // The edge timestamps come from the parameters. Only the range pass binds the end.
        q.bind("sdt", p.sdt());
        if (!before)
            q.bind("edt", p.edt());
        bind(q);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            StockCostRow& r = find(q.fieldText("spno"));
            // An item met only in bills gets a 0 opening, not null, so it shows "0" and "0.00".
            if (r.qcsl.isNull() || !r.qcsl.isValid()) {
                r.qcsl = 0.0;
                r.qcje = 0.0;
            }
            const QString t = q.fieldText("djtype");
            const QVariant sl = q.field("sl"), je = q.field("je"), cb = q.field("cbje");
            // Receipts are 101, 102 and 302, and issues are 201, 202 and 203. Any other type still
            // creates a row through find, but moves no figure.
            const bool receipt = t == "101" || t == "102" || t == "302";
            const bool issue = t == "201" || t == "202" || t == "203";
            if (before) {
                if (receipt) {
                    r.qcsl = num(r.qcsl) + num(sl);
                    r.qcje = num(r.qcje) + num(je);
                } else if (issue) {
                    r.qcsl = num(r.qcsl) - num(sl);
                    r.qcje = num(r.qcje) - num(cb);
                }
                continue;
            }
            // Within the range, receipts are shown at their amounts and issues at their costs.
            const QVariant& amount = receipt ? je : cb;
            if (t == "101")
                r.grsl = sl, r.grje = amount;
            else if (t == "102")
                r.fgsl = sl, r.fgje = amount;
            else if (t == "302")
                r.pdsl = sl, r.pdje = amount;
            else if (t == "201")
                r.xssl = sl, r.xsje = amount;
            else if (t == "202")
                r.fxsl = sl, r.fxje = amount;
            else if (t == "203")
                r.lssl = sl, r.lsje = amount;
        }
    }
    // One look-up per item joins goods to goodstype. An item whose category has no row, or with no
    // goods row, keeps empty names.
    for (StockCostRow& r : tmp) {
        Query g(dmMain->conn);
        g.setSql("select * from goods g,goodstype t where g.typeno=t.typeno and spno=:spno");
        g.bind("spno", r.spno);
        g.open();
        if (!g.isEmpty()) {
            r.spname = g.fieldText("spname");
            r.spmodal = g.fieldText("spmodal");
            r.spdw = g.fieldText("spdw");
            r.typeName = g.fieldText("typename");
        }
        // The closing is the opening plus receipts less issues. For example, 10 + 5 − 3 = 12.
        const double sq = num(r.qcsl) + num(r.grsl) + num(r.fgsl) + num(r.pdsl) - num(r.xssl) - num(r.fxsl) - num(r.lssl);
        const double sa = num(r.qcje) + num(r.grje) + num(r.fgje) + num(r.pdje) - num(r.xsje) - num(r.fxje) - num(r.lsje);
        r.qmsl = RoundFixed(sq, 2);
        r.qmje = RoundFixed(sa, 2);
        // A quantity within 0.00001 of zero gets a unit cost of 0 instead of a division.
        r.qmprice = std::fabs(sq) <= 0.00001 ? 0.0 : RoundFixed(sa / sq, 2);
    }
    return tmp;
}

// The profit analysis one item at a time: its sales lines of the range summed.
QVector<ProfitRow> LiteralProfit(const ReportParams& p) {
    // Only items with a goods row are considered, in code order. An item without sales lines in
    // the range is skipped.
    QVector<ProfitRow> out;
    Query items(dmMain->conn);
    items.setSql("select spno, spname, spmodal, spdw, typeno, brandno from goods order by spno");
    items.open();
    for (items.first(); !items.eof(); items.next()) {
        const QString type = items.fieldText("typeno");
        // The category filter is a plain prefix test, and the brand filter is exact.
        if (p.has("type") && !type.startsWith(p.value("type")))
            continue;
        if (p.has("brand") && items.fieldText("brandno") != p.value("brand"))
            continue;
        Query q(dmMain->conn);
        // Only sale types 201, 202 and 203 are counted. The range is inclusive at both ends.
        q.setSql("select count(*) as n, sum(d.sl) as sl, sum(d.je) as je, sum(d.cbje) as cb from djm m, djd d "
                 "where m.pid=d.pid and d.spno=:spno and m.djdate between :sdt and :edt "
                 "and m.djtype in ('201','202','203')");
        q.bind("spno", items.fieldText("spno"));
        q.bind("sdt", p.sdt());
        q.bind("edt", p.edt());
        q.open();
        // No line in the range means no row. A sale that nets to zero still has lines, and so
        // still gets a row.
        if (q.field("n").toInt() == 0)
            continue;
        ProfitRow r;
        r.spno = items.fieldText("spno");
        r.spname = items.fieldText("spname");
        r.spmodal = items.fieldText("spmodal");
        r.spdw = items.fieldText("spdw");
        r.sl = q.field("sl").toDouble();
        r.xsje = q.field("je").toDouble();
        r.cbje = q.field("cb").toDouble();
        const double ml = RoundFixed(r.xsje - r.cbje, 2);
        r.mlje = ml;
        // The margin stays unset when nothing was taken, matching the empty cell above.
        if (std::fabs(r.xsje) > 0)
            r.mlv = RoundFixed(ml * 100 / r.xsje, 2);
        out.append(r);
    }
    return out;
}

// Two sums of the same lines may differ in their last bits when the database
// adds them in another order; the rounded figures must agree exactly.
void ExpectSameNumber(const QVariant& a, const QVariant& b, const std::string& what) {
    // Null and invalid both count as "no figure". Both sides must agree on that before their
    // values are compared within 1e-7.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    ASSERT_EQ(an, bn) << what;
    if (!an) {
        EXPECT_NEAR(a.toDouble(), b.toDouble(), 1e-7) << what;
    }
}

// A shop with every kind of line: empty opening amounts, items without
// bala rows or without a valid category, all bill types, reversals, null
// amounts, lines on the edges of the ranges.
class EquivalenceTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        // The fixed seed gives the same shop on every run, so any failure can be repeated.
        std::mt19937 rnd(20240317);
        // pick(n) gives a whole number from 0 to n − 1.
        auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
        exec("insert into goodstype(typeno,typename) values('01','一'),('0101','一一'),('010101','一一一'),"
             "('02','二'),('0201','二一')");
        exec("insert into brand(brandno,brandname) values('B1','甲'),('B2','乙')");
        // Category 03 has no goodstype row, so items drawn into it have no valid category.
        const char* types[] = {"01", "0101", "010101", "02", "0201", "03"};
        for (int i = 0; i < 40; ++i) {
            const QString sp = QStringLiteral("G%1").arg(i, 3, 10, QChar('0'));
            exec("insert into goods(spno,spname,spmodal,spdw,typeno,brandno) values(:sp,:n,'m','个',:t,:b)",
                 {{"sp", sp}, {"n", "品" + sp}, {"t", types[pick(6)]}, {"b", pick(2) ? "B1" : "B2"}});
            // One opening amount in six is left null.
            if (i % 5 != 4) // every fifth item has no opening balance
                exec("insert into bala(spno,pccode,qcsl,qcje) values(:sp,'',:sl,:je)",
                     {{"sp", sp}, {"sl", pick(20)}, {"je", pick(6) == 0 ? QVariant() : QVariant(pick(2000) / 7.0)}});
        }
        // Type 203 is listed three times, so it is drawn more often. Types 301 and 501 move no
        // stock.
        const char* billTypes[] = {"101", "102", "201", "202", "203", "203", "203", "302", "301", "501"};
        int pid = 0;
        const QDate first(2024, 1, 20);
        for (int b = 0; b < 160; ++b) {
            const QString type = billTypes[pick(10)];
            // Half of the bills fall exactly at midnight, which puts many of them on the range
            // edges. Days are spread over 100 days from 01-20.
            const QDateTime when(first.addDays(pick(100)), QTime(pick(2) ? 0 : pick(24), pick(60), 0));
            exec("insert into djm(pid,djtype,djno,djdate,psn_dj) values(:pid,:t,:no,:d,'admin')",
                 {{"pid", ++pid}, {"t", type}, {"no", QStringLiteral("N%1").arg(pid)}, {"d", when}});
            for (int x = 1; x <= 1 + pick(4); ++x) {
                // Codes run from G000 to G043.
                const int item = pick(44); // G040..G043 have no goods row
                // One line in eight is negative, and one in four has half a unit more.
                const double sl = (pick(8) == 0 ? -1 : 1) * (1 + pick(9)) + (pick(4) == 0 ? 0.5 : 0);
                const double price = 1 + pick(300) / 10.0;
                // One amount in ten and one cost in five are left null.
                exec("insert into djd(pid,xh,spno,sl,price,je,cbje) values(:pid,:xh,:sp,:sl,:p,:je,:cb)",
                     {{"pid", pid}, {"xh", x}, {"sp", QStringLiteral("G%1").arg(item, 3, 10, QChar('0'))},
                      {"sl", sl}, {"p", price}, {"je", pick(10) == 0 ? QVariant() : QVariant(sl * price)},
                      {"cb", pick(5) == 0 ? QVariant() : QVariant(sl * price * 0.7 / 3)}});
            }
        }
    }
};

TEST_F(EquivalenceTest, StockCostIsTheItemByItemResult) {
    // Every filter set is tried with every range. The June range holds no bills at all.
    const QVector<Filters> filters = {
        {}, {{"type", "01"}}, {{"type", "0101"}}, {{"type", "02"}}, {{"brand", "B1"}}, {{"brand", "B2"}, {"type", "01"}}};
    const std::pair<const char*, const char*> ranges[] = {
        {"2024-03-01", "2024-03-31"}, {"2024-01-01", "2024-01-31"}, {"2024-02-15", "2024-04-10"}, {"2024-06-01", "2024-06-30"}};
    int compared = 0;
    for (const auto& [from, to] : ranges)
        for (const auto& f : filters) {
            const ReportParams p = Params(from, to, f);
            const auto want = LiteralStockCost(p);
            const auto got = StockCostRows(p);
            // Both sides must give the same rows in the same order.
            ASSERT_EQ(got.size(), want.size()) << from;
            for (int i = 0; i < got.size(); ++i) {
                const StockCostRow& a = got[i];
                const StockCostRow& b = want[i];
                const std::string at = (a.spno + " " + from).toStdString();
                ASSERT_EQ(a.spno, b.spno) << at;
                EXPECT_EQ(QStringList({a.spname, a.spmodal, a.spdw, a.typeName}),
                          QStringList({b.spname, b.spmodal, b.spdw, b.typeName}))
                    << at;
                // These are the fourteen opening and movement figures, compared as possibly-null
                // sums.
                const QVariant StockCostRow::* fields[] = {
                    &StockCostRow::qcsl, &StockCostRow::qcje, &StockCostRow::grsl, &StockCostRow::grje,
                    &StockCostRow::fgsl, &StockCostRow::fgje, &StockCostRow::pdsl, &StockCostRow::pdje,
                    &StockCostRow::xssl, &StockCostRow::xsje, &StockCostRow::fxsl, &StockCostRow::fxje,
                    &StockCostRow::lssl, &StockCostRow::lsje};
                for (const auto field : fields)
                    ExpectSameNumber(a.*field, b.*field, at);
                // The closing figures are rounded on both sides, so they must match exactly.
                EXPECT_EQ(a.qmsl.toDouble(), b.qmsl.toDouble()) << at;
                EXPECT_EQ(a.qmje.toDouble(), b.qmje.toDouble()) << at;
                EXPECT_EQ(a.qmprice.toDouble(), b.qmprice.toDouble()) << at;
                ++compared;
            }
        }
    // A low count would mean the comparisons proved little.
    EXPECT_GT(compared, 300); // the shop really has rows in these ranges
}

TEST_F(EquivalenceTest, ProfitIsTheItemByItemResult) {
    const QVector<Filters> filters = {
        {}, {{"type", "01"}}, {{"type", "0201"}}, {{"brand", "B2"}}};
    int compared = 0;
    for (const auto& f : filters)
        for (const auto& [from, to] : {std::pair{"2024-02-01", "2024-02-29"}, std::pair{"2024-01-01", "2024-12-31"}}) {
            const ReportParams p = Params(from, to, f);
            const auto want = LiteralProfit(p);
            // Margin and profit are rounded the same way on both sides, so they must match
            // exactly.
            const auto got = ProfitRows(p);
            ASSERT_EQ(got.size(), want.size());
            for (int i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].spno, want[i].spno);
                EXPECT_EQ(got[i].spname, want[i].spname);
                EXPECT_NEAR(got[i].sl, want[i].sl, 1e-7);
                EXPECT_NEAR(got[i].xsje, want[i].xsje, 1e-7);
                EXPECT_NEAR(got[i].cbje, want[i].cbje, 1e-7);
                EXPECT_EQ(got[i].mlje, want[i].mlje) << got[i].spno.toStdString();
                EXPECT_EQ(got[i].mlv, want[i].mlv) << got[i].spno.toStdString();
                ++compared;
            }
        }
    // This guards against an empty comparison, as in the stock test.
    EXPECT_GT(compared, 60);
}

// The command line's rows: the computed reports through the catalogue.
TEST_F(StockCostTest, TheCatalogueKnowsTheStockReports) {
    for (const char* name : {"stock", "stock-cost", "profit"})
        EXPECT_NE(FindReport(name), nullptr) << name;
    // Looking the report up by a screen class name also leads to stock-cost.
    EXPECT_EQ(FindReportByClass("TfrmKcSumCb")->name, "stock-cost");
    Opening("A", 10, 50);
    const ReportDef& def = *FindReport("stock-cost");
    // compute is called directly with the parameters, as the command line would.
    const ReportRows rows = def.compute(Params("2024-03-01", "2024-03-31"), {});
    RowsExportSource src(def, rows);
    // Column 5 is the opening quantity.
    EXPECT_EQ(src.columns()[5].caption, "期初 数量");
    QStringList footer;
    for (const ExportFooterCell& c : src.footer())
        footer << c.text;
    // From column 4 on, the footer holds the label, then the total opening quantity 10 and amount
    // 50.00.
    EXPECT_EQ(footer.mid(4, 3), (QStringList{"合计：", "10", "50.00"}));
}

} // namespace

// Costing engine, costing periods and the stock counter rebuild.
//
// The figures of each method come from small fixtures in one table of cases;
// the equivalence tests hold the engine against a statement-per-row
// implementation of the same procedure, kept here, on a generated shop.

#include "support/TestDb.h"

#include "admin/CostCommands.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/CbFun.h"
#include "lib/CostPeriod.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

// March 2024 as a costing period. Most fixtures cost this month. Its endTime is the last second of
// the 31st, so a sale at 23:59:59 on the 31st falls inside the period and one at April's first
// second does not.
const CostPeriod kMarch = MonthPeriod(QDate(2024, 3, 1));

// Reads a column as a number, with Null taken as 0. An expectation of 0 therefore also passes when
// the run left or wrote Null. Tests that must tell Null apart from 0 check isValid instead.
double Num(const QVariant& v) {
    return v.isValid() ? v.toDouble() : 0.0;
}

// ---- rows of a fixture ----------------------------------------------------------

struct OpeningRow {
    // One bala row. The opening quantity and amount are QVariant so a fixture can leave them Null.
    // pccode stays Null unless given; the batch method looks opening batches up by it.
    const char* spno;
    QVariant qcsl;
    QVariant qcje;
    const char* pccode = nullptr;
};

// A djm header. djtype decides how each method treats the bill's lines, as the cases show. djdate
// places the bill before, inside or after the costed period.
struct BillRow {
    int pid;
    const char* djtype;
    const char* djdate;
};

// A djd line keyed by pid and xh. A table entry may stop after sl: je then defaults to 0 and the
// remaining fields to Null.
struct LineRow {
    int pid;
    int xh;
    const char* spno;
    double sl;
    double je = 0;
    QVariant inprice = {};
    QVariant zkd = {};
    const char* pccode = nullptr;
    QVariant cbje = {}; // stored before the run
};

// The expected value of one line's cbje or outsl after the run, compared exactly.
struct LineValue {
    int pid;
    int xh;
    double value;
};

// The expected goods position after the run. qcsl and qcje are compared only when set. The
// first-in-first-out cases set them because that method keeps the remaining opening layer in those
// two columns.
struct GoodsValue {
    const char* spno;
    double cbsl;
    double cbje;
    std::optional<double> qcsl = {};
    std::optional<double> qcje = {};
};

// Inserts goods, opening balances, bills and lines with their own statements.
class Rows {
  public:
    // Prepares one insert per table on the given connection. Each helper rebinds every parameter
    // before exec, so the four statements serve any number of rows. A goods row gets its code as
    // its name and a zero opening.
    explicit Rows(Connection& conn) : m_goods(conn), m_bala(conn), m_djm(conn), m_djd(conn) {
        m_goods.setSql(
            QStringLiteral("insert into goods(spno, spname, qcsl, qcje) values(:spno, :spno, 0, 0)"));
        m_bala.setSql(QStringLiteral(
            "insert into bala(spno, qcsl, qcje, pccode) values(:spno, :qcsl, :qcje, :pccode)"));
        m_djm.setSql(QStringLiteral("insert into djm(pid, djtype, djno, djdate, psn_dj) "
                                    "values(:pid, :djtype, :djno, :djdate, 'admin')"));
        m_djd.setSql(
            QStringLiteral("insert into djd(pid, xh, spno, sl, je, inprice, zkd, pccode, cbje, outsl) "
                           "values(:pid, :xh, :spno, :sl, :je, :inprice, :zkd, :pccode, :cbje, :outsl)"));
    }
    // An item can be left without a goods row by not calling this. AverageLineWithoutGoodsRow and
    // the generated shop both do so.
    void goods(const QString& spno) {
        m_goods.bind(QStringLiteral("spno"), spno);
        m_goods.exec();
    }
    // pccode defaults to Null. The batch method prices an issue whose code starts with 000 from
    // the bala row carrying that code.
    void opening(const QString& spno, const QVariant& qcsl, const QVariant& qcje,
                 const QVariant& pccode = {}) {
        m_bala.bind(QStringLiteral("spno"), spno);
        m_bala.bind(QStringLiteral("qcsl"), qcsl);
        m_bala.bind(QStringLiteral("qcje"), qcje);
        m_bala.bind(QStringLiteral("pccode"), pccode);
        m_bala.exec();
    }
    // The bill number is the type followed by the pid, so type 203 with pid 4 gives 2034. Since
    // every type has three digits, numbers stay distinct within one database. Every bill gets the
    // same fixed entering user.
    void bill(int pid, const QString& djtype, const QString& djdate) {
        m_djm.bind(QStringLiteral("pid"), pid);
        m_djm.bind(QStringLiteral("djtype"), djtype);
        m_djm.bind(QStringLiteral("djno"), djtype + QString::number(pid));
        m_djm.bind(QStringLiteral("djdate"), djdate);
        m_djm.exec();
    }
    // Every value is a QVariant, so a line can carry Null spno, sl or je. outsl defaults to Null,
    // but the figures test passes 77 for every line so that an outsl the run never touched stays
    // visible.
    void line(int pid, int xh, const QVariant& spno, const QVariant& sl, const QVariant& je,
              const QVariant& inprice, const QVariant& zkd, const QVariant& pccode, const QVariant& cbje,
              const QVariant& outsl = {}) {
        m_djd.bind(QStringLiteral("pid"), pid);
        m_djd.bind(QStringLiteral("xh"), xh);
        m_djd.bind(QStringLiteral("spno"), spno);
        m_djd.bind(QStringLiteral("sl"), sl);
        m_djd.bind(QStringLiteral("je"), je);
        m_djd.bind(QStringLiteral("inprice"), inprice);
        m_djd.bind(QStringLiteral("zkd"), zkd);
        m_djd.bind(QStringLiteral("pccode"), pccode);
        m_djd.bind(QStringLiteral("cbje"), cbje);
        m_djd.bind(QStringLiteral("outsl"), outsl);
        m_djd.exec();
    }

  private:
    Query m_goods, m_bala, m_djm, m_djd;
};

// Maps nullptr to Null and any other text, including the empty string, to a QString. This lets
// BatchEmptyOrUnknownCostsZero store an empty batch code and a Null one side by side.
QVariant Text(const char* s) {
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

// ---- the table of cases ------------------------------------------------------------

struct CostCase {
    const char* name;
    // The method code handed to CalcCostByMethod: "0", "1" or "2" for the table's three sections
    // in order.
    const char* method;
    // Items that get a goods row. An item used on lines but not listed here has none.
    std::vector<const char*> goods;
    std::vector<OpeningRow> opening;
    std::vector<BillRow> bills;
    std::vector<LineRow> lines;
    std::vector<LineValue> cost;  // djd.cbje afterwards
    std::vector<LineValue> outsl; // djd.outsl afterwards
    // Expected goods rows; this is empty when a case checks only line costs.
    std::vector<GoodsValue> position;
};

// Lets googletest print a case by its name in failure output instead of dumping the struct's
// bytes.
void PrintTo(const CostCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case is a whole database of its own, costed for March. Worked example,
// AverageOpeningAndPurchases: the opening of 10 for 100 plus purchases of 10 for 120 give a
// position of 20 for 220. The sale of 5 then costs 5 x 220 / 20 = 55, and the return of 1 costs
// -11. Issues are never taken off the average position, which stays at 20 for 220. In
// Average301CostedAnd302Ignored, the 302 line keeps its stored 7 and the March 501 adds nothing to
// the position.
const CostCase kCases[] = {
    // Weighted average -------------------------------------------------------------
    {"AverageOpeningAndPurchases",
     "0",
     {"A"},
     {{"A", 10, 100}},
     {{1, "101", "2024-03-05 00:00:00"}, {2, "203", "2024-03-10 12:30:00"}},
     {{1, 1, "A", 4, 48}, {1, 2, "A", 6, 72}, {2, 1, "A", 5, 60}, {2, 2, "A", -1, -12}},
     {{2, 1, 55.00}, {2, 2, -11.00}},
     {},
     {{"A", 20, 220.00}}},
    {"AverageOpeningOnly",
     "0",
     {"B"},
     {{"B", 4, 40}},
     {{1, "203", "2024-03-02 09:00:00"}},
     {{1, 1, "B", 3, 45}},
     {{1, 1, 30.00}},
     {},
     {{"B", 4, 40}}},
    {"AverageNothingAvailable",
     "0",
     {"C"},
     {{"C", 5, 50}},
     {{1, "102", "2024-03-02 00:00:00"}, {2, "201", "2024-03-03 10:00:00"}},
     {{1, 1, "C", -5, -50}, {2, 1, "C", 2, 30, {}, {}, nullptr, 99}},
     {{2, 1, 0}},
     {},
     {{"C", 0, 0}}},
    {"AverageEarlierMovements", // earlier sales leave at their recorded cost, 501 comes in at its amount
     "0",
     {"D"},
     {{"D", 0, 0}},
     {{1, "101", "2024-02-10 00:00:00"},
      {2, "203", "2024-02-20 15:00:00"},
      {3, "501", "2024-02-25 00:00:00"},
      {4, "203", "2024-03-04 11:00:00"}},
     {{1, 1, "D", 10, 100}, {2, 1, "D", 4, 60, {}, {}, nullptr, 40}, {3, 1, "D", 2, 30}, {4, 1, "D", 1, 15}},
     {{4, 1, 11.25}, {2, 1, 40}},
     {},
     {{"D", 8, 90}}},
    {"Average301CostedAnd302Ignored",
     "0",
     {"E"},
     {{"E", 10, 100}},
     {{1, "302", "2024-03-02 00:00:00"},
      {2, "301", "2024-03-03 00:00:00"},
      {3, "501", "2024-03-04 00:00:00"}},
     {{1, 1, "E", 5, 999, 3, {}, nullptr, 7}, {2, 1, "E", 2, 0}, {3, 1, "E", 10, 500}},
     {{1, 1, 7}, {2, 1, 20.00}},
     {},
     {{"E", 10, 100}}},
    {"AverageHalfRoundsAwayFromZero",
     "0",
     {"F"},
     {{"F", 8, 1}},
     {{1, "203", "2024-03-02 10:00:00"}},
     {{1, 1, "F", 1, 2}, {1, 2, "F", -1, -2}, {1, 3, "F", 3, 6}},
     {{1, 1, 0.13}, {1, 2, -0.13}, {1, 3, 0.38}},
     {},
     {}},
    {"AverageExtendedPrecision", // 3 x 0.09 / 6 is 0.04499... exactly; in doubles it would round to 0.05
     "0",
     {"FF"},
     {{"FF", 6, 0.09}},
     {{1, "203", "2024-03-02 10:00:00"}},
     {{1, 1, "FF", 3, 1}, {1, 2, "FF", 9, 1}, {1, 3, "FF", -11, -1}},
     {{1, 1, 0.04}, {1, 2, 0.14}, {1, 3, -0.16}},
     {},
     {}},
    {"AverageWholeLastDay", // a sale stamped late on the 31st is March's; one at April's first second is not
     "0",
     {"G"},
     {{"G", 2, 10}},
     {{1, "203", "2024-02-29 23:59:59"},
      {2, "203", "2024-03-31 23:59:59"},
      {3, "203", "2024-04-01 00:00:00"}},
     {{1, 1, "G", 1, 9, {}, {}, nullptr, 3}, {2, 1, "G", 1, 9}, {3, 1, "G", 1, 9, {}, {}, nullptr, 9}},
     {{2, 1, 7.00}, {3, 1, 9}, {1, 1, 3}},
     {},
     {{"G", 1, 7}}},
    {"AverageLineWithoutGoodsRow",
     "0",
     {},
     {{"ZZ", 3, 30}},
     {{1, "203", "2024-03-02 10:00:00"}},
     {{1, 1, "ZZ", 1, 12, {}, {}, nullptr, 4}},
     {{1, 1, 4}},
     {},
     {}},

    // First in, first out --------------------------------------------------------------
    {"FifoLayersGive121",
     "1",
     {"H"},
     {{"H", 4, 40}},
     {{1, "101", "2024-03-02 00:00:00"},
      {2, "101", "2024-03-03 00:00:00"},
      {3, "203", "2024-03-10 10:00:00"}},
     {{1, 1, "H", 3, 36, 12}, {2, 1, "H", 5, 75, 15}, {3, 1, "H", 10, 200}},
     {{3, 1, 121}, {1, 1, 0}, {2, 1, 0}},
     {{1, 1, 3}, {2, 1, 3}, {3, 1, 0}},
     {{"H", 2, 30, 0, 0}}},
    {"FifoSaleEqualToOpeningLayer", // the opening branch: 49 x (1/49), not the layer's 1.00
     "1",
     {"I"},
     {{"I", 49, 1}},
     {{1, "101", "2024-03-02 00:00:00"}, {2, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "I", 2, 22, 11}, {2, 1, "I", 49, 60}},
     {{2, 1, 49 * (1.0 / 49)}},
     {{1, 1, 0}},
     {{"I", 2, 1.0 + 22 - 49 * (1.0 / 49), 0, 1 - 49 * (1.0 / 49)}}},
    {"FifoOpeningOnlyKeepsTheRest",
     "1",
     {"J"},
     {{"J", 4, 40}},
     {{1, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "J", 3, 45}},
     {{1, 1, 30}},
     {},
     {{"J", 1, 10, 1, 10}}},
    {"FifoTinyLinesAreNotCosted",
     "1",
     {"K"},
     {{"K", 4, 40}},
     {{1, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "K", 0.0005, 1, {}, {}, nullptr, 5}, {1, 2, "K", -0.0005, -1, {}, {}, nullptr, 5}},
     {{1, 1, 0}, {1, 2, 0}},
     {},
     {{"K", 4, 40, 4, 40}}},
    {"FifoReturnAtOpeningAverage",
     "1",
     {"L"},
     {{"L", 3, 10}},
     {{1, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "L", -2, -30}},
     {{1, 1, -6.66}},
     {},
     {{"L", 5, 10 + 6.66, 3, 10}}},
    {"FifoReturnAtLatestPurchaseLessDiscount",
     "1",
     {"M"},
     {},
     {{1, "101", "2024-03-02 00:00:00"},
      {2, "101", "2024-03-05 00:00:00"},
      {3, "203", "2024-03-06 10:00:00"}},
     {{1, 1, "M", 1, 9, 9, 0}, {2, 1, "M", 2, 16, 10, 20}, {3, 1, "M", -3, -36}},
     {{3, 1, -24}},
     {},
     {{"M", 6, 49}}},
    {"FifoStockRunsOut",
     "1",
     {"N"},
     {{"N", 2, 20}},
     {{1, "101", "2024-03-02 00:00:00"}, {2, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "N", 3, 30, 10}, {2, 1, "N", 8, 120}},
     {{2, 1, 50}},
     {{1, 1, 3}},
     {{"N", -3, 0, 0, 0}}},
    {"FifoReversedPurchaseRaisesNeed",
     "1",
     {"O"},
     {},
     {{1, "101", "2024-03-02 00:00:00"},
      {2, "101", "2024-03-03 00:00:00"},
      {3, "101", "2024-03-04 00:00:00"},
      {4, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "O", 5, 50, 10}, {2, 1, "O", -5, -50, 10}, {3, 1, "O", 5, 60, 12}, {4, 1, "O", 6, 90}},
     {{4, 1, 60}},
     {{1, 1, 5}, {2, 1, -5}, {3, 1, 5}},
     {{"O", -1, 0}}},
    {"Fifo301And302AndIncoming501",
     "1",
     {"P"},
     {{"P", 10, 100}},
     {{1, "301", "2024-03-02 00:00:00"},
      {2, "302", "2024-03-02 00:00:00"},
      {3, "501", "2024-03-03 00:00:00"},
      {4, "203", "2024-03-04 10:00:00"}},
     {{1, 1, "P", 2, 0, {}, {}, nullptr, 9},
      {2, 1, "P", 5, 50, 10, {}, nullptr, 9},
      {3, 1, "P", 3, 45, {}, {}, nullptr, 9},
      {4, 1, "P", 1, 15}},
     {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 10}},
     {},
     {{"P", 12, 135, 9, 90}}},

    // Specific batch -------------------------------------------------------------------
    {"BatchPurchaseBatch",
     "2",
     {"Q"},
     {},
     {{1, "101", "2024-02-20 00:00:00"},
      {2, "101", "2024-03-02 00:00:00"},
      {3, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "Q", 10, 35, 3.5, 0, "101-Q1"},
      {2, 1, "Q", 2, 7.5, 3.75, 0, "101-Q2", 1},
      {3, 1, "Q", 4, 60, {}, {}, "101-Q1"}},
     {{3, 1, 14.00}, {2, 1, 7.5}, {1, 1, 0}},
     {},
     {{"Q", 0, 0}}},
    {"BatchEmptyOrUnknownCostsZero",
     "2",
     {"R"},
     {},
     {{1, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "R", 2, 30, {}, {}, "", 5},
      {1, 2, "R", 2, 30, {}, {}, nullptr, 5},
      {1, 3, "R", 2, 30, {}, {}, "101-NONE", 5},
      {1, 4, "R", 2, 30, {}, {}, "999-X", 5}},
     {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}},
     {},
     {}},
    {"BatchOpeningAndStockTakeBatches",
     "2",
     {"S"},
     {{"S", 4, 10, "000-S"}},
     {{1, "302", "2024-03-02 00:00:00"}, {2, "203", "2024-03-05 10:00:00"}},
     {{1, 1, "S", 5, 32.5, 6.5, {}, "302-S", 1},
      {1, 2, "S", -1, -6.5, 6.5, {}, "302-S", 1},
      {2, 1, "S", 2, 30, {}, {}, "000-S"},
      {2, 2, "S", 2, 30, {}, {}, "302-S"},
      {2, 3, "S", -1, -15, {}, {}, "000-S"}},
     {{1, 1, 1}, {1, 2, -6.5}, {2, 1, 5}, {2, 2, 13}, {2, 3, -2.5}},
     {},
     {{"S", 4, 10}}},
    {"BatchNegativePurchaseLineIsAnIssue",
     "2",
     {"T"},
     {},
     {{1, "101", "2024-03-01 00:00:00"}, {2, "101", "2024-03-02 00:00:00"}},
     {{1, 1, "T", 10, 35, 3.5, 0, "101-T"}, {2, 1, "T", -2, -7, 3.5, 0, "101-T", 1}},
     {{1, 1, 35}, {2, 1, -7}},
     {},
     {}},
};

// Each test gets a fresh database from TestDb and one CostCase as its parameter.
class CostCaseTest : public TestDb, public ::testing::WithParamInterface<CostCase> {};

// Loads the case's rows, costs March with the case's method, then checks every listed line cost,
// outsl and goods position.
TEST_P(CostCaseTest, Figures) {
    const CostCase& c = GetParam();
    {
        // The inner scope ends the Rows helper, with its prepared inserts, before the costing run
        // starts.
        Rows rows(dm->conn);
        for (const char* spno : c.goods)
            rows.goods(QString::fromUtf8(spno));
        for (const OpeningRow& o : c.opening)
            rows.opening(QString::fromUtf8(o.spno), o.qcsl, o.qcje, Text(o.pccode));
        for (const BillRow& b : c.bills)
            rows.bill(b.pid, QString::fromUtf8(b.djtype), QString::fromUtf8(b.djdate));
        // Every line is stored with outsl 77. A 0 afterwards therefore shows that first in, first
        // out reset the line, as with FifoLayersGive121's sale 3/1. A value on a purchase line
        // shows how much the run drew from it.
        for (const LineRow& l : c.lines)
            rows.line(l.pid, l.xh, Text(l.spno), l.sl, l.je, l.inprice, l.zkd, Text(l.pccode), l.cbje, 77.0);
    }
    // Costing goes through the method dispatcher, so the method code itself is exercised along
    // with the method.
    CalcCostByMethod(QString::fromUtf8(c.method), kMarch);

    // Exact: the figures are those of the procedure's own arithmetic.
    for (const LineValue& v : c.cost)
        EXPECT_EQ(Num(scalar("select cbje from djd where pid=:p and xh=:x", {{"p", v.pid}, {"x", v.xh}})),
                  v.value)
            << "cbje of line " << v.pid << "/" << v.xh;
    // Only first-in-first-out cases list outsl, because that method records on purchase lines how
    // much each layer gave.
    for (const LineValue& v : c.outsl)
        EXPECT_EQ(Num(scalar("select outsl from djd where pid=:p and xh=:x", {{"p", v.pid}, {"x", v.xh}})),
                  v.value)
            << "outsl of line " << v.pid << "/" << v.xh;
    for (const GoodsValue& g : c.position) {
        const QString spno = QString::fromUtf8(g.spno);
        // The column name is pasted into the statement text because a column cannot be a bound
        // parameter. The names passed in are literals from this test.
        auto col = [&](const char* column) {
            return Num(scalar(QStringLiteral("select %1 from goods where spno=:s").arg(QLatin1String(column)),
                              {{"s", spno}}));
        };
        EXPECT_EQ(col("cbsl"), g.cbsl) << g.spno;
        EXPECT_EQ(col("cbje"), g.cbje) << g.spno;
        // The layer columns are checked only for cases that list them.
        if (g.qcsl) {
            EXPECT_EQ(col("qcsl"), *g.qcsl) << g.spno;
        }
        if (g.qcje) {
            EXPECT_EQ(col("qcje"), *g.qcje) << g.spno;
        }
    }
}

// Names each instance after its case, so case names must be unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(Costing, CostCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CostCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- single behaviours ------------------------------------------------------------

class CostingTest : public TestDb {};

// A March line with Null sl must get a Null cost. The batch price, here 9 / 2 from opening batch
// 000-A, is multiplied by the line's quantity, and Null times any price stays Null. The April line
// lies outside the period and keeps its stored 5.
TEST_F(CostingTest, BatchWritesNullForALineWithoutQuantityAndLeavesOtherLinesAlone) {
    Rows rows(dm->conn);
    rows.goods(QStringLiteral("A"));
    rows.bill(1, QStringLiteral("203"), QStringLiteral("2024-03-05 10:00:00"));
    rows.line(1, 1, QStringLiteral("A"), QVariant(), 10.0, {}, {}, QStringLiteral("000-A"), 5.0);
    rows.bill(2, QStringLiteral("203"), QStringLiteral("2024-04-01 00:00:00"));
    rows.line(2, 1, QStringLiteral("A"), 1.0, 10.0, {}, {}, QStringLiteral("000-A"), 5.0);
    rows.opening(QStringLiteral("A"), 2.0, 9.0, QStringLiteral("000-A"));
    CalcCostBatch(kMarch.startTime(), kMarch.endTime());
    EXPECT_FALSE(scalar("select cbje from djd where pid=1").isValid());
    EXPECT_DOUBLE_EQ(scalar("select cbje from djd where pid=2").toDouble(), 5.0);
}

TEST_F(CostingTest, FifoClearsTheLayerOfAnItemWithoutOpeningBalance) {
    // No bala row: the layer starts at 0 each run instead of adding the earlier
    // movements onto what the previous run left.
    Rows rows(dm->conn);
    rows.goods(QStringLiteral("A"));
    rows.bill(1, QStringLiteral("501"), QStringLiteral("2024-02-10 00:00:00"));
    rows.line(1, 1, QStringLiteral("A"), 10.0, 100.0, {}, {}, {}, {});
    exec("update goods set qcsl=7, qcje=70 where spno='A'");
    // The first run builds the layer from the February 501 alone, 10 for 100, and discards the
    // preset 7 for 70. The second run starts from what the first left and must reach the same 10
    // for 100.
    CalcCostFifo(kMarch.startTime(), kMarch.endTime());
    EXPECT_DOUBLE_EQ(scalar("select qcsl from goods where spno='A'").toDouble(), 10.0);
    CalcCostFifo(kMarch.startTime(), kMarch.endTime());
    EXPECT_DOUBLE_EQ(scalar("select qcsl from goods where spno='A'").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(scalar("select qcje from goods where spno='A'").toDouble(), 100.0);
}

// A goods row and no bills or bala rows: the average run must still bring the preset position of 5
// for 50 back to 0 for 0.
TEST_F(CostingTest, AverageOnEmptyDatabaseClearsPositions) {
    Rows rows(dm->conn);
    rows.goods(QStringLiteral("A"));
    exec("update goods set cbsl=5, cbje=50");
    CalcCostAverage(kMarch.startTime(), kMarch.endTime());
    EXPECT_DOUBLE_EQ(scalar("select cbsl from goods").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(scalar("select cbje from goods").toDouble(), 0.0);
}

// Two bala rows, one with Null opening values, and no bills. Every counter must end at exactly 0,
// neither Null nor its preset, while the opening columns keep their values.
TEST_F(CostingTest, RebuildOnDatabaseWithoutBillsLeavesEveryCounterZero) {
    Rows rows(dm->conn);
    rows.opening(QStringLiteral("A"), 3.0, 30.0);
    rows.opening(QStringLiteral("B"), QVariant(), QVariant());
    exec("update bala set grsl=5, fgsl=-1, pdsl=2, xssl=4, fxsl=-3, lssl=9");
    RebuildBalaCounters();
    for (const char* c : {"grsl", "fgsl", "pdsl", "xssl", "fxsl", "lssl"})
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from bala where %1=0").arg(QLatin1String(c))).toInt(), 2)
            << c;
    EXPECT_DOUBLE_EQ(scalar("select qcsl from bala where spno='A'").toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(scalar("select qcje from bala where spno='A'").toDouble(), 30.0);
}

// Each bill has one line of item A with amount ten times its quantity. The 301 bill of 6 and the
// 501 bill of 7 feed no counter. The 203 bills give 3 - 1 = 2 and the 101 bills give 10 + 2.5 =
// 12.5.
TEST_F(CostingTest, RebuildRestoresEachCounterToTheSumOfItsBills) {
    Rows rows(dm->conn);
    rows.opening(QStringLiteral("A"), 3.0, 30.0);
    rows.opening(QStringLiteral("B"), 0.0, 0.0);
    const struct {
        int pid;
        const char* type;
        double sl;
    } bills[] = {{1, "101", 10}, {2, "101", 2.5}, {3, "102", -1},   {4, "201", 4}, {5, "202", -2},
                 {6, "203", 3},  {7, "203", -1},  {8, "302", -0.5}, {9, "301", 6}, {10, "501", 7}};
    for (const auto& b : bills) {
        rows.bill(b.pid, QString::fromLatin1(b.type), QStringLiteral("2024-03-02 00:00:00"));
        rows.line(b.pid, 1, QStringLiteral("A"), b.sl, b.sl * 10, {}, {}, {}, {});
    }
    // A voided bill counts no more.
    exec("insert into djm2(pid, djtype, djdate) values(20, '101', '2024-03-02 00:00:00')");
    exec("insert into djd2(pid, xh, spno, sl) values(20, 1, 'A', 100)");
    // Presets every counter to 99, so any counter the rebuild leaves unwritten would show.
    exec("update bala set grsl=99, fgsl=99, pdsl=99, xssl=99, fxsl=99, lssl=99");
    RebuildBalaCounters();
    const struct {
        const char* counter;
        double a;
    } expected[] = {{"grsl", 12.5}, {"fgsl", -1}, {"pdsl", -0.5}, {"xssl", 4}, {"fxsl", -2}, {"lssl", 2}};
    for (const auto& e : expected) {
        const QString c = QString::fromLatin1(e.counter);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select %1 from bala where spno='A'").arg(c)).toDouble(), e.a)
            << e.counter;
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select %1 from bala where spno='B'").arg(c)).toDouble(), 0.0)
            << e.counter;
    }
    EXPECT_DOUBLE_EQ(scalar("select qcsl from bala where spno='A'").toDouble(), 3.0);
    // 3 + 12.5 - 1 - 0.5 - 4 + 2 - 2
    EXPECT_DOUBLE_EQ(GetStockQty(QStringLiteral("A")), 10.0);
}

// After failUpdates on djd, each of the three methods must throw a SqlError whose message carries
// the text given to failUpdates.
TEST_F(CostingTest, EngineErrorReachesTheCaller) {
    Rows rows(dm->conn);
    rows.goods(QStringLiteral("A"));
    rows.bill(1, QStringLiteral("203"), QStringLiteral("2024-03-05 10:00:00"));
    rows.line(1, 1, QStringLiteral("A"), 1.0, 10.0, {}, {}, {}, {});
    failUpdates(QStringLiteral("djd"), QStringLiteral("djd locked"));
    for (const char* method : {"0", "1", "2"}) {
        try {
            CalcCostByMethod(QString::fromLatin1(method), kMarch);
            // Reached only when the method returned without throwing.
            ADD_FAILURE() << "method " << method << " did not fail";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("djd locked"))) << qPrintable(e.message());
        }
    }
}

// ---- periods ------------------------------------------------------------------------------

TEST_F(CostingTest, NextPeriod) {
    // Each row either sets the first bill and the last kjq end date or leaves them out, then asks
    // for the next period as of 2024-07-18.
    const struct {
        const char* firstBill; // djm.djdate, or none
        const char* lastEdate; // kjq.edate of the last row, or none
        QDate start;
        QDate end;
    } cases[] = {
        {nullptr, nullptr, QDate(2024, 7, 1), QDate(2024, 7, 31)}, // today is 2024-07-18
        {"2014-03-17 10:20:00", nullptr, QDate(2014, 3, 1), QDate(2014, 3, 31)},
        {"2014-03-17 10:20:00", "2014-12-31 00:00:00", QDate(2015, 1, 1), QDate(2015, 1, 31)},
        {nullptr, "2015-02-28 00:00:00", QDate(2015, 3, 1), QDate(2015, 3, 31)},
        {nullptr, "2016-01-31 23:59:59", QDate(2016, 2, 1), QDate(2016, 2, 29)},
    };
    for (const auto& c : cases) {
        // Both tables are emptied for each case, so no case sees another's rows.
        exec("delete from djm");
        exec("delete from kjq");
        if (c.firstBill) {
            exec("insert into djm(pid, djtype, djdate) values(1, '203', :d)",
                 {{"d", QString::fromLatin1(c.firstBill)}});
            // A second bill dated ten years later. The expected start still follows the 2014 bill,
            // so the later bill must not decide the start.
            exec("insert into djm(pid, djtype, djdate) values(2, '203', '2024-01-01 00:00:00')");
        }
        if (c.lastEdate) {
            // An older 1999 row goes in first. The later row has year and month 0 and an empty
            // sdate, so the expected month can come only from its edate: 2016-01-31 23:59:59 gives
            // February with 29 days. The third case shows a kjq row taking precedence over the
            // bills.
            exec(
                "insert into kjq(xyear, xmonth, sdate, edate, cbflag) values(1999, 1, '1999-01-01 00:00:00', "
                "'1999-01-31 00:00:00', '已计算')");
            exec("insert into kjq(xyear, xmonth, sdate, edate, cbflag) values(0, 0, '', :e, '已计算')",
                 {{"e", QString::fromLatin1(c.lastEdate)}});
        }
        // The date passed in fixes the reference day, so the expectations do not depend on the
        // clock.
        const CostPeriod p = NextPeriod(QDate(2024, 7, 18));
        EXPECT_EQ(p.start, c.start) << (c.firstBill ? c.firstBill : "-") << " "
                                    << (c.lastEdate ? c.lastEdate : "-");
        EXPECT_EQ(p.end, c.end);
    }
}

// MonthPeriod accepts any day of its month. February 2024 ends on the 29th, and endTime is that
// day's last second.
TEST_F(CostingTest, PeriodCoversItsWholeLastDay) {
    const CostPeriod p = MonthPeriod(QDate(2024, 2, 10));
    EXPECT_EQ(DateTimeToDb(p.startTime()), QStringLiteral("2024-02-01 00:00:00"));
    EXPECT_EQ(DateTimeToDb(p.endTime()), QStringLiteral("2024-02-29 23:59:59"));
}

// CBTYPE 1 chooses first in, first out when RunCosting gets no method. The sale of 1 costs 1 x 40
// / 4 = 10 and the layer drops from 4 to 3. The period is then recorded once in kjq, marked with
// the same status text the NextPeriod fixtures use.
TEST_F(CostingTest, RunCostingRecordsThePeriodWithTheCosts) {
    Rows rows(dm->conn);
    rows.goods(QStringLiteral("A"));
    rows.opening(QStringLiteral("A"), 4.0, 40.0);
    rows.bill(1, QStringLiteral("203"), QStringLiteral("2024-03-31 22:00:00"));
    rows.line(1, 1, QStringLiteral("A"), 1.0, 15.0, {}, {}, {}, {});
    SetParamValue(QStringLiteral("CBTYPE"), QStringLiteral("1"));
    RunCosting(kMarch);
    EXPECT_DOUBLE_EQ(scalar("select cbje from djd").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(scalar("select qcsl from goods").toDouble(), 3.0); // first in, first out ran
    Query q(dm->conn);
    q.setSql(QStringLiteral("select xyear, xmonth, sdate, edate, cbflag from kjq"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("xyear")).toInt(), 2024);
    EXPECT_EQ(q.field(QStringLiteral("xmonth")).toInt(), 3);
    EXPECT_EQ(q.fieldText(QStringLiteral("sdate")), QStringLiteral("2024-03-01 00:00:00"));
    // edate is stored as the last day at midnight, not endTime's 23:59:59. NextPeriod still moves
    // on to April.
    EXPECT_EQ(q.fieldText(QStringLiteral("edate")), QStringLiteral("2024-03-31 00:00:00"));
    EXPECT_EQ(q.fieldText(QStringLiteral("cbflag")), QStringLiteral("已计算"));
    EXPECT_EQ(NextPeriod().start, QDate(2024, 4, 1));
}

TEST_F(CostingTest, TheBatchMethodIsRefusedWhileIssueLinesLackABatchCode) {
    Rows rows(dm->conn);
    rows.goods(QStringLiteral("A"));
    rows.opening(QStringLiteral("A"), 4.0, 40.0, QStringLiteral("000-A"));
    rows.bill(1, QStringLiteral("203"), QStringLiteral("2024-03-05 10:00:00"));
    rows.line(1, 1, QStringLiteral("A"), 1.0, 15.0, {}, {}, {}, {});
    rows.line(1, 2, QStringLiteral("A"), 1.0, 15.0, {}, {}, QStringLiteral("000-A"), {});
    rows.bill(2, QStringLiteral("101"), QStringLiteral("2024-03-06 00:00:00"));
    rows.line(2, 1, QStringLiteral("A"), 5.0, 50.0, 10.0, 0.0, {}, {}); // receipts need no code
    EXPECT_EQ(IssueLinesWithoutBatch(kMarch), 1);
    try {
        RunCosting(kMarch, QStringLiteral("2"));
        ADD_FAILURE() << "costed";
    } catch (const SqlError& e) {
        // The refusal message must match in full and report the count of 1.
        EXPECT_EQ(e.message(), QStringLiteral("批次法要求每条出库分录都有批次号，本期有1条分录没有批次号，"
                                              "请改用加权平均法或先进先出法"));
    }
    // The refusal comes before anything is recorded, so kjq stays empty.
    EXPECT_EQ(count("kjq"), 0);
    exec("update djd set pccode='000-A' where pid=1");
    EXPECT_EQ(IssueLinesWithoutBatch(kMarch), 0);
    // Once coded, both issue lines price at opening batch 000-A, 40 / 4 = 10 each, for 20 in all.
    RunCosting(kMarch, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(scalar("select sum(cbje) from djd where pid=1").toDouble(), 20.0);
    EXPECT_EQ(count("kjq"), 1);
}

// Stores a line cost of 3 and a goods position of 1 for 2 that a successful run would replace.
// Every run is then made to fail, first with unknown method codes and then with a failing djd
// update. Afterwards no transaction may be open, kjq must be empty and all three values must be
// back.
TEST_F(CostingTest, FailedRunLeavesNothingBehind) {
    Rows rows(dm->conn);
    rows.goods(QStringLiteral("A"));
    rows.opening(QStringLiteral("A"), 4.0, 40.0);
    rows.bill(1, QStringLiteral("203"), QStringLiteral("2024-03-05 10:00:00"));
    rows.line(1, 1, QStringLiteral("A"), 1.0, 15.0, {}, {}, {}, 3.0);
    exec("update goods set cbsl=1, cbje=2");
    // An unknown method calculates nothing, so the month is not recorded as calculated.
    for (const char* method : {"", "3", " 0x"})
        EXPECT_THROW(RunCosting(kMarch, QString::fromLatin1(method)), SqlError) << method;
    // The failure comes from inside a valid method run, after it may already have written rows.
    failUpdates(QStringLiteral("djd"), QStringLiteral("djd locked"));
    EXPECT_THROW(RunCosting(kMarch, QStringLiteral("0")), SqlError);
    EXPECT_FALSE(dm->conn.inTransaction());
    EXPECT_EQ(count("kjq"), 0);
    EXPECT_DOUBLE_EQ(scalar("select cbsl from goods").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(scalar("select cbje from goods").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(scalar("select cbje from djd").toDouble(), 3.0);
}

// ---- equivalence with the statement-per-row procedure -----------------------------------

// The procedure as written: one grouped or ordered read per step, one
// parameterised statement per row, on the data module's general queries.
namespace rowwise {

// The three shared queries. Q1 carries each step's outer read and Q2 the per-row lookups and
// updates. Q3 takes the updates made while Q2 is itself being read in the first-in-first-out layer
// loop.
Query& Q1() {
    return dmMain->qryExec;
}
Query& Q2() {
    return dmMain->qryExec2;
}
Query& Q3() {
    return dmMain->qryExec3;
}
// A field as a number, with Null as 0, for arithmetic.
double F(const Query& q, const char* name) {
    return Num(q.field(QString::fromLatin1(name)));
}
// A field as stored, Null kept, for keys bound back into statements.
QVariant V(const Query& q, const char* name) {
    return q.field(QString::fromLatin1(name));
}
// A field as text, for comparing bill types and batch codes.
QString T(const Query& q, const char* name) {
    return q.fieldText(QString::fromLatin1(name));
}

// Replaces the statement text, binds each named value and executes. Callers read what they need
// from a query before handing it to Run, and never pass the query whose rows they are still
// walking.
void Run(Query& q, const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> binds) {
    q.setSql(sql);
    for (const auto& [n, v] : binds)
        q.bind(QString::fromLatin1(n), v);
    q.exec();
}

// Resets every goods position, and with layer the qcsl and qcje columns too, to 0. It then writes
// each item's summed bala opening. An item with no bala row stays at 0. The layer statement names
// each sum twice, as sl and sl2 and as je and je2, so the same value is bound under both names.
void Opening(const QString& update, bool layer) {
    // Clearing the layer too is the engine's amendment for items without bala rows.
    Run(Q2(),
        layer ? QStringLiteral("update goods set cbsl=0,cbje=0,qcsl=0,qcje=0")
              : QStringLiteral("update goods set cbsl=0,cbje=0"),
        {});
    Query& q = Q1();
    // An item whose bala rows are all Null sums to Null, which F turns into 0.
    q.setSql(QStringLiteral("select spno, sum(qcsl) as sl, sum(qcje) as je from bala group by spno"));
    q.open();
    for (; !q.eof(); q.next()) {
        if (layer)
            Run(Q2(), update,
                {{"sl", F(q, "sl")},
                 {"je", F(q, "je")},
                 {"sl2", F(q, "sl")},
                 {"je2", F(q, "je")},
                 {"spno", V(q, "spno")}});
        else
            Run(Q2(), update, {{"sl", F(q, "sl")}, {"je", F(q, "je")}, {"spno", V(q, "spno")}});
    }
}

// Adds every movement dated before the period to the position. Receipts 101, 102 and 501 come in
// at their quantity and amount. Issues 201 to 203 go out at their quantity and their recorded cost
// cbje, not their selling amount. 301 and 302 bills do not count here. AverageEarlierMovements: 10
// for 100 in, 4 out at 40, then 2 for 30 in, giving 8 for 90.
void Earlier(const QDateTime& sdt, bool layer) {
    Query& q = Q1();
    q.setSql(QStringLiteral(
        "select m.djtype,d.spno,sum(d.sl) as sl,sum(d.je) as je,sum(d.cbje) as cbje from djd d, "
        "djm m where djtype in ('101','102','501','201','203','202') and d.pid=m.pid and "
        "djdate<:sdt group by m.djtype,d.spno"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.open();
    for (; !q.eof(); q.next()) {
        const QString t = T(q, "djtype");
        const bool in = t == QLatin1String("101") || t == QLatin1String("102") || t == QLatin1String("501");
        const double sl = in ? F(q, "sl") : -F(q, "sl");
        const double je = in ? F(q, "je") : -F(q, "cbje");
        if (layer)
            Run(Q2(),
                QStringLiteral("update goods set cbsl=cbsl+:sl,cbje=cbje+:je,qcsl=qcsl+:sl2,qcje=qcje+:je2 "
                               "where spno=:spno"),
                {{"sl", sl}, {"je", je}, {"sl2", sl}, {"je2", je}, {"spno", V(q, "spno")}});
        else
            Run(Q2(), QStringLiteral("update goods set cbsl=cbsl+:sl,cbje=cbje+:je where spno=:spno"),
                {{"sl", sl}, {"je", je}, {"spno", V(q, "spno")}});
    }
}

// Position = opening + earlier movements + the period's 101 and 102 lines. Every 201, 202, 203 or
// 301 line of the period then costs sl x cbje / cbsl of that position, rounded to cents. Issues
// are not taken off the position, so all of the period's issues share one unit cost.
void Average(const QDateTime& sdt, const QDateTime& edt) {
    Opening(QStringLiteral("update goods set cbsl=:sl, cbje=:je where spno=:spno"), false);
    Earlier(sdt, false);
    Query& q = Q1();
    q.setSql(QStringLiteral(
        "select d.spno,sum(d.sl) as sl,sum(d.je) as je from djd d, djm m where d.pid=m.pid and "
        "djdate between :sdt and :edt and (m.djtype='101' or m.djtype='102') group by d.spno"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.bind(QStringLiteral("edt"), edt);
    q.open();
    for (; !q.eof(); q.next())
        Run(Q2(), QStringLiteral("update goods set cbsl=cbsl+:sl,cbje=cbje+:je where spno=:spno"),
            {{"sl", F(q, "sl")}, {"je", F(q, "je")}, {"spno", V(q, "spno")}});
    // The inner join with goods skips a line whose item has no goods row, so that line keeps its
    // stored cost, as with AverageLineWithoutGoodsRow's 4.
    q.setSql(QStringLiteral(
        "select d.pid,d.xh,d.spno,d.sl,g.cbsl,g.cbje from (djd d inner join djm m on "
        "d.pid=m.pid) inner join goods g on d.spno=g.spno where (m.djtype='201' or "
        "m.djtype='202' or m.djtype='203' or m.djtype='301') and m.djdate between :sdt and :edt"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.bind(QStringLiteral("edt"), edt);
    q.open();
    for (; !q.eof(); q.next()) {
        const double cbsl = F(q, "cbsl");
        // The cost is 0 when the position is within 0.00001 of zero. In AverageNothingAvailable, 5
        // in and 5 returned overwrite the stored 99 with 0.
        QVariant cost = 0;
        if (!(std::fabs(cbsl) < 0.00001))
            cost = RoundFixed(double((static_cast<long double>(F(q, "sl")) * F(q, "cbje")) / cbsl), 2);
        Run(Q2(), QStringLiteral("update djd set cbje=:cbje where pid=:pid and xh=:xh and spno=:spno"),
            {{"cbje", cost}, {"pid", V(q, "pid")}, {"xh", V(q, "xh")}, {"spno", V(q, "spno")}});
    }
    q.close();
}

// First in, first out. The layer, opening plus earlier movements kept in qcsl and qcje, is
// consumed first, then the period's purchase lines in order. Returns are priced after that.
// Finally the period's receipts and issues are added to the position.
void Fifo(const QDateTime& sdt, const QDateTime& edt) {
    // The layer starts from the opening as well, and Earlier adds to both the position and the
    // layer.
    Opening(QStringLiteral("update goods set cbsl=:sl, cbje=:je, qcsl=:sl2, qcje=:je2 where spno=:spno"),
            true);
    Earlier(sdt, true);
    // Every line of every period bill, purchases included, restarts at outsl 0 and cbje 0.
    // Purchase lines become full layers again, and lines this method never costs (301, 302, 501,
    // tiny quantities) end at 0, as in Fifo301And302AndIncoming501.
    Run(Q2(),
        QStringLiteral(
            "update djd set outsl=0,cbje=0 where pid in (select distinct pid from djm where djdate "
            "between :sdt and :edt)"),
        {{"sdt", sdt}, {"edt", edt}});
    Query& q = Q1();
    // Issues are taken in pid and xh order. Quantities at or below 0.001 are left out, which is
    // why FifoTinyLinesAreNotCosted ends at 0.
    q.setSql(QStringLiteral(
        "select d.pid,d.xh,d.spno,d.sl from djm m,djd d where m.pid=d.pid and (m.djtype='201' or "
        "m.djtype='202' or m.djtype='203') and djdate between :sdt and :edt and d.sl>0.001 order "
        "by d.pid,d.xh"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.bind(QStringLiteral("edt"), edt);
    q.open();
    for (; !q.eof(); q.next()) {
        double need = F(q, "sl");
        double cost = 0;
        const QVariant spno = V(q, "spno");
        Query& q2 = Q2();
        q2.setSql(QStringLiteral("select qcsl,qcje from goods where spno=:spno"));
        q2.bind(QStringLiteral("spno"), spno);
        q2.open();
        // An item with no goods row has an empty layer. Q and A are read before Q2 is reused.
        const double Q = q2.isEmpty() ? 0 : F(q2, "qcsl");
        const double A = q2.isEmpty() ? 0 : F(q2, "qcje");
        // The layer alone covers the issue. The cost is need x unit, unrounded, and the layer
        // shrinks by the same amounts. FifoSaleEqualToOpeningLayer charges 49 x (1 / 49) even
        // though the whole layer is exactly 1.
        if (Q >= need) {
            const double unit = Q <= 0.00001 ? 0 : A / Q;
            cost = need * unit;
            Run(Q2(), QStringLiteral("update djd set cbje=:cbje where pid=:pid and xh=:xh"),
                {{"cbje", cost}, {"pid", V(q, "pid")}, {"xh", V(q, "xh")}});
            Run(Q2(), QStringLiteral("update goods set qcsl=qcsl-:sl, qcje=qcje-:je where spno=:spno"),
                {{"sl", need}, {"je", need * unit}, {"spno", spno}});
            continue;
        }
        // Otherwise the whole layer goes, at its full amount A, and the rest comes from the
        // period's purchase lines.
        need = need - Q;
        cost = A;
        Run(Q2(), QStringLiteral("update goods set qcsl=0,qcje=0 where spno=:spno"), {{"spno", spno}});
        // The layers are the period's 101 and 102 lines whose sl - outsl is beyond 0.001, in pid
        // and xh order. A negative reversal line is a layer with a negative quantity.
        q2.setSql(
            QStringLiteral("select d.pid,d.xh,d.sl,d.outsl,d.inprice,d.zkd,d.je from djm m,djd d where "
                           "m.pid=d.pid and (m.djtype='101' or m.djtype='102') and d.spno=:spno and djdate "
                           "between :sdt and :edt and abs(d.sl-d.outsl)>0.001 order by d.pid,d.xh"));
        q2.bind(QStringLiteral("spno"), spno);
        q2.bind(QStringLiteral("sdt"), sdt);
        q2.bind(QStringLiteral("edt"), edt);
        q2.open();
        bool done = false;
        // FifoLayersGive121: the layer of 4 for 40 leaves a need of 6. The 3 at 12 add 36 and
        // leave a need of 3. Then 3 of the 5 at 15 add 45, for a cost of 121 and outsl 3 and 3.
        // Layers are drawn at inprice, not at je / sl.
        for (; !q2.eof(); q2.next()) {
            // avail is negative on a reversal. In FifoReversedPurchaseRaisesNeed, the -5 line
            // raises the need from 1 back to 6 and takes 50 off the cost, and the third line at 12
            // brings the cost to 60.
            const double avail = F(q2, "sl") - F(q2, "outsl");
            const double price = F(q2, "inprice");
            if (avail >= need) {
                cost = cost + need * price;
                // Q3 is used because q2's rows are still being walked.
                Run(Q3(), QStringLiteral("update djd set cbje=:cbje where pid=:pid and xh=:xh"),
                    {{"cbje", cost}, {"pid", V(q, "pid")}, {"xh", V(q, "xh")}});
                Run(Q3(), QStringLiteral("update djd set outsl=outsl+:sl where pid=:pid and xh=:xh"),
                    {{"sl", need}, {"pid", V(q2, "pid")}, {"xh", V(q2, "xh")}});
                done = true;
                break;
            }
            need = need - avail;
            cost = cost + avail * price;
            Run(Q3(), QStringLiteral("update djd set outsl=outsl+:sl where pid=:pid and xh=:xh"),
                {{"sl", avail}, {"pid", V(q2, "pid")}, {"xh", V(q2, "xh")}});
        }
        // The layers ran out, so the cost is what was found. FifoStockRunsOut charges 20 + 30 = 50
        // for a sale of 8 with only 5 available.
        if (!done)
            Run(Q3(), QStringLiteral("update djd set cbje=:cbje where pid=:pid and xh=:xh"),
                {{"cbje", cost}, {"pid", V(q, "pid")}, {"xh", V(q, "xh")}});
    }
    // Returns, with sl below -0.001, are priced after every issue of the period.
    q.setSql(QStringLiteral(
        "select d.pid,d.xh,d.spno,d.sl from djm m,djd d where m.pid=d.pid and (m.djtype='201' or "
        "m.djtype='202' or m.djtype='203') and djdate between :sdt and :edt and d.sl<-0.001 order "
        "by d.pid,d.xh"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.bind(QStringLiteral("edt"), edt);
    q.open();
    for (; !q.eof(); q.next()) {
        double price = 0;
        Query& q2 = Q2();
        // The item's latest purchase line in the period with a positive quantity: last by date,
        // then pid, then line. Its net price is inprice less zkd percent.
        q2.setSql(
            QStringLiteral("select top 1 d.inprice,d.zkd from djm m,djd d where m.pid=d.pid and "
                           "(m.djtype='101' or m.djtype='102')\tand d.sl>0.001 and djdate between :sdt and "
                           ":edt and d.spno=:spno order by m.djdate desc,m.pid desc,d.xh desc"));
        q2.bind(QStringLiteral("sdt"), sdt);
        q2.bind(QStringLiteral("edt"), edt);
        q2.bind(QStringLiteral("spno"), V(q, "spno"));
        q2.open();
        if (!q2.isEmpty()) {
            // FifoReturnAtLatestPurchaseLessDiscount: 10 less 20 percent is 8, so the return of 3
            // costs -24.
            price = F(q2, "inprice") * (1 - F(q2, "zkd") / 100);
        } else {
            // With no purchase in the period, the price is the goods average rounded to cents. At
            // this point the position holds only the opening and earlier movements.
            // FifoReturnAtOpeningAverage gives 10 / 3 = 3.33, and -2 x 3.33 = -6.66.
            q2.setSql(QStringLiteral("select cbsl,cbje from goods where spno=:spno"));
            q2.bind(QStringLiteral("spno"), V(q, "spno"));
            q2.open();
            if (!q2.isEmpty() && std::fabs(F(q2, "cbsl")) > 0.00001)
                price = RoundFixed(F(q2, "cbje") / F(q2, "cbsl"), 2);
        }
        // The return's cost is rounded to cents, unlike the issues' costs.
        Run(Q2(), QStringLiteral("update djd set cbje=:cbje where pid=:pid and xh=:xh"),
            {{"cbje", RoundFixed(F(q, "sl") * price, 2)}, {"pid", V(q, "pid")}, {"xh", V(q, "xh")}});
    }
    // Only now does the position take the period's purchases, which keeps them out of the return
    // price above.
    q.setSql(
        QStringLiteral("select m.djtype,d.spno,sum(d.sl) as sl, sum(d.je) as je from djd d, djm m where "
                       "d.pid=m.pid and djdate between :sdt and :edt and (m.djtype='101' or m.djtype='102') "
                       "group by m.djtype,d.spno"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.bind(QStringLiteral("edt"), edt);
    q.open();
    for (; !q.eof(); q.next())
        Run(Q2(), QStringLiteral("update goods set cbsl=cbsl+:sl,cbje=cbje+:je where spno=:spno"),
            {{"sl", F(q, "sl")}, {"je", F(q, "je")}, {"spno", V(q, "spno")}});
    // 501 receipts come in at their amount; 201 to 203 go out at their quantity and the cost just
    // written. FifoLayersGive121 ends at 4 + 8 - 10 = 2 for 40 + 111 - 121 = 30.
    q.setSql(QStringLiteral(
        "select m.djtype,d.spno,sum(d.sl) as sl, sum(d.je) as je,sum(d.cbje) as cbje from djd d, "
        "djm m where djtype in ('501','201','202','203') and d.pid=m.pid and djdate between :sdt "
        "and :edt group by m.djtype,d.spno"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.bind(QStringLiteral("edt"), edt);
    q.open();
    for (; !q.eof(); q.next()) {
        const bool in = T(q, "djtype") == QLatin1String("501");
        Run(Q2(), QStringLiteral("update goods set cbsl=cbsl+:sl,cbje=cbje+:je where spno=:spno"),
            {{"sl", in ? F(q, "sl") : -F(q, "sl")},
             {"je", in ? F(q, "je") : -F(q, "cbje")},
             {"spno", V(q, "spno")}});
    }
    q.close();
}

// The position is the opening only. Each period line, in pid and xh order, is then either an issue
// priced by its batch code or a receipt. Only 101 receipts get cbje = je; positive 102 and 302
// lines and 501 lines keep whatever cost they had.
void Batch(const QDateTime& sdt, const QDateTime& edt) {
    Opening(QStringLiteral("update goods set cbsl=:sl, cbje=:je where spno=:spno"), false);
    Query& q = Q1();
    q.setSql(QStringLiteral(
        "select d.pid,d.xh,m.djtype,d.sl,d.pccode from djm m,djd d where m.pid=d.pid and djdate "
        "between :sdt and :edt order by d.pid,d.xh"));
    q.bind(QStringLiteral("sdt"), sdt);
    q.bind(QStringLiteral("edt"), edt);
    q.open();
    for (; !q.eof(); q.next()) {
        const QString t = T(q, "djtype");
        // Negative 101, 102 and 302 lines count as issues. BatchNegativePurchaseLineIsAnIssue
        // costs its -2 at the batch's 35 / 10 = 3.5, giving -7.
        const bool issue = QStringList{"201", "202", "203", "301"}.contains(t) ||
                           (QStringList{"101", "102", "302"}.contains(t) && F(q, "sl") < 0);
        if (!issue) {
            if (t == QLatin1String("101"))
                Run(Q2(), QStringLiteral("update djd set cbje=je where pid=:pid and xh=:xh"),
                    {{"pid", V(q, "pid")}, {"xh", V(q, "xh")}});
            continue;
        }
        double price = 0;
        const QString pccode = T(q, "pccode");
        // The first three characters of the code say where the batch came from. Any other prefix,
        // an empty code or a Null code leaves the price at 0.
        const QString origin = pccode.left(3);
        Query& q2 = Q2();
        if (origin == QLatin1String("000")) {
            // Opening batch: the price is taken from the bala row with that code.
            // BatchOpeningAndStockTakeBatches prices 000-S at 10 / 4 = 2.5, so 2 cost 5 and -1
            // costs -2.5.
            q2.setSql(QStringLiteral("select qcsl,qcje from bala where pccode=:pccode"));
            q2.bind(QStringLiteral("pccode"), pccode);
            q2.open();
            if (!q2.isEmpty() && std::fabs(F(q2, "qcsl")) > 0)
                price = F(q2, "qcje") / F(q2, "qcsl");
        } else if (origin == QLatin1String("101") || origin == QLatin1String("102")) {
            // Purchase batch: the price is taken from the code's positive line on a bill of the
            // prefix's type, from any period. BatchPurchaseBatch prices the February 101-Q1 at 35
            // / 10, so the March sale of 4 costs 14.
            q2.setSql(QStringLiteral("select sl,je from djd d,djm m where d.pid=m.pid and pccode=:pccode and "
                                     "m.djtype=:djtype and d.sl>0"));
            q2.bind(QStringLiteral("pccode"), pccode);
            q2.bind(QStringLiteral("djtype"), origin);
            q2.open();
            if (!q2.isEmpty() && std::fabs(F(q2, "sl")) > 0)
                price = F(q2, "je") / F(q2, "sl");
        } else if (origin == QLatin1String("302")) {
            // Stock-take batch: the price is that line's inprice. 302-S gives 6.5, so 2 cost 13.
            q2.setSql(
                QStringLiteral("select inprice from djd d,djm m where d.pid=m.pid and pccode=:pccode and "
                               "m.djtype=:djtype"));
            q2.bind(QStringLiteral("pccode"), pccode);
            q2.bind(QStringLiteral("djtype"), QStringLiteral("302"));
            q2.open();
            if (!q2.isEmpty())
                price = F(q2, "inprice");
        }
        // The multiplication happens in SQL, so a Null sl gives a Null cost.
        Run(Q2(), QStringLiteral("update djd set cbje=sl*:price where pid=:pid and xh=:xh"),
            {{"price", price}, {"pid", V(q, "pid")}, {"xh", V(q, "xh")}});
    }
    q.close();
}

// Zeroes the six counters of every bala row, then sets each one to the sum over all bills of its
// type for the item, with no date limit. Types without a counter, such as 301 and 501, are read
// and skipped. Items without a bala row update nothing. Each counter is assigned rather than added
// to, since the grouping yields one row per type and item.
void Rebuild() {
    Run(Q2(), QStringLiteral("update bala set grsl=0, fgsl=0, pdsl=0, xssl=0, fxsl=0, lssl=0"), {});
    Query& q = Q1();
    q.setSql(
        QStringLiteral("select djtype,d.spno, sum(d.sl) as sl from djm m,djd d where m.pid=d.pid group by "
                       "djtype,d.spno"));
    q.open();
    // Which bill type feeds which bala counter.
    const std::pair<const char*, const char*> counters[] = {
        {"101", "grsl"}, {"102", "fgsl"}, {"302", "pdsl"}, {"201", "xssl"}, {"202", "fxsl"}, {"203", "lssl"}};
    for (; !q.eof(); q.next())
        for (const auto& [type, counter] : counters)
            if (T(q, "djtype") == QLatin1String(type))
                Run(Q2(),
                    QStringLiteral("update bala set ") + QLatin1String(counter) +
                        QStringLiteral("=:sl where spno=:spno"),
                    {{"sl", F(q, "sl")}, {"spno", V(q, "spno")}});
    q.close();
}

} // namespace rowwise

// A shop of 40 items over four months with every kind of line: purchases with
// discounts and shared batch codes, reversals, returns, tiny quantities,
// stock-takes, 301/501 bills, items without goods or bala rows, Null values,
// and sales stamped late on a month's last day.
void GenerateShop(Connection& conn, unsigned seed) {
    // The generator is seeded, so one seed always produces the same shop on either database, which
    // the server-against-file test depends on.
    std::mt19937 rng(seed);
    // pick gives 0 to n-1; chance is true in percent out of 100 draws.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto chance = [&](int percent) { return pick(100) < percent; };
    // A random amount between lo and hi, rounded to cents.
    auto money = [&](double lo, double hi) {
        return RoundFixed(lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(rng), 2);
    };
    // All rows go in under one transaction, committed at the end.
    Transaction t(conn);
    Rows rows(conn);
    QStringList items;
    std::vector<double> unit;
    for (int i = 1; i <= 40; ++i) {
        // Item codes run G001 to G040, zero padded to three digits.
        const QString spno = QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
        items << spno;
        unit.push_back(money(1, 60));
        // G040 gets no goods row.
        if (i != 40)
            rows.goods(spno);
        // Every eighth item, G008, G016 and on to G040, gets no bala row, so G040 has neither a
        // goods row nor a bala row.
        if (i % 8 == 0)
            continue; // no bala row
        // G001, G009, G017, G025 and G033 get a bala row with Null quantity and amount and no
        // batch code.
        if (i % 8 == 1) {
            rows.opening(spno, QVariant(), QVariant()); // a row with only the code
            continue;
        }
        // The rest open with 0 to 24 units at 97 percent of their unit price, under batch code 000
        // followed by the item code.
        const double q = pick(25);
        rows.opening(spno, q, RoundFixed(q * unit.back() * 0.97, 2), QStringLiteral("000-") + spno);
    }
    QStringList batches;
    // Issues may draw from opening batches of every third item from G001 on. For G001 and G025,
    // whose bala rows carry no code, and for G016 and G040, which have none, the lookup by code
    // finds nothing.
    for (int i = 0; i < 40; i += 3)
        batches << QStringLiteral("000-") + items[i];
    // Purchases (101) and sales (203) are drawn most often, 3 and 5 chances in 14.
    const char* types[] = {"101", "101", "101", "102", "201", "202", "203",
                           "203", "203", "203", "203", "301", "302", "501"};
    const QDate first(2024, 1, 1);
    int pid = 0;
    for (int b = 0; b < 700; ++b) {
        const QString type = QString::fromLatin1(types[pick(int(std::size(types)))]);
        // January 1 plus 0 to 120 days covers January to April 2024, a leap year.
        QDate day = first.addDays(pick(121)); // January to April
        // Four percent of bills land on their month's last day.
        if (chance(4))
            day = QDate(day.year(), day.month(), day.daysInMonth());
        // Only 201 to 203 bills get a time of day: 10 percent at 23:59:59, the rest between 08:00
        // and 21:59:59. Other bills are stamped at midnight.
        const bool timed =
            type == QLatin1String("201") || type == QLatin1String("202") || type == QLatin1String("203");
        QString date = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        if (timed)
            date = day.toString(QStringLiteral("yyyy-MM-dd ")) +
                   (chance(10) ? QStringLiteral("23:59:59")
                               : QStringLiteral("%1:%2:%3")
                                     .arg(8 + pick(14), 2, 10, QLatin1Char('0'))
                                     .arg(pick(60), 2, 10, QLatin1Char('0'))
                                     .arg(pick(60), 2, 10, QLatin1Char('0')));
        rows.bill(++pid, type, date);
        // Each bill gets 1 to 8 lines.
        const int lines = 1 + pick(8);
        for (int xh = 1; xh <= lines; ++xh) {
            const int i = pick(int(items.size()));
            QVariant spno = items[i];
            // About 1 percent of lines name an item with no goods or bala row, and about 1 percent
            // have a Null spno.
            if (chance(1))
                spno = QStringLiteral("NOGOODS");
            else if (chance(1))
                spno = QVariant();
            // Quantities are whole numbers from 1 to 12, or in 20 percent of lines a fraction from
            // 0.01 to 4.00.
            double sl = 1 + pick(12);
            if (chance(20))
                sl = pick(400) / 100.0 + 0.01; // fractions
            QVariant inprice, zkd, pccode, cbje, outsl;
            // The unit price is 80 to 119 percent of the item's unit value.
            double price = unit[std::size_t(i)] * (0.8 + pick(40) / 100.0);
            if (type == QLatin1String("101") || type == QLatin1String("102")) {
                // 102 lines are always negative, and 101 lines are negative 6 percent of the time.
                if (type == QLatin1String("102") || chance(6))
                    sl = -sl; // purchase return or reversal
                inprice = RoundFixed(price, 2);
                zkd = chance(20) ? QVariant(double(5 * (1 + pick(4)))) : QVariant(0.0);
                const QString code = QStringLiteral("%1-%2-%3").arg(type).arg(pid).arg(xh);
                // Eight percent of purchase lines reuse an existing code, so one code may name
                // several receipt lines; the rest get type-pid-xh. Only positive lines add their
                // code to the pool, and a reused code is added again.
                pccode = chance(8) && !batches.isEmpty() ? batches[pick(int(batches.size()))] : code;
                if (sl > 0)
                    batches << pccode.toString();
            } else if (type == QLatin1String("302")) {
                // Stock-take lines move a quarter of the quantity, half of them downwards, each
                // under its own 302 code.
                sl = chance(50) ? -sl / 4 : sl / 4;
                inprice = RoundFixed(price, 2);
                pccode = QStringLiteral("302-%1-%2").arg(pid).arg(xh);
                batches << pccode.toString();
            } else if (type == QLatin1String("201") || type == QLatin1String("202") ||
                       type == QLatin1String("203")) {
                // 202 lines are negative, and 201 and 203 lines are negative 12 percent of the
                // time. Three percent become plus or minus 0.0005, below the first-in-first-out
                // threshold.
                if (type == QLatin1String("202") || chance(12))
                    sl = -sl;
                if (chance(3))
                    sl = chance(50) ? 0.0005 : -0.0005;
                const int k = pick(10);
                // The batch code is Null in 10 percent of issue lines, empty in 10 percent, and
                // the unknown 999-X in 10 percent. The rest get a random code from the pool.
                pccode = k == 0   ? QVariant()
                         : k == 1 ? QVariant(QString())
                         : k == 2
                             ? QVariant(QStringLiteral("999-X"))
                             : QVariant(batches.isEmpty() ? QString() : batches[pick(int(batches.size()))]);
                // Sales are priced 30 percent above the purchase range.
                price = price * 1.3;
            }
            const double je = RoundFixed(sl * price, 2);
            // Seventy percent of lines carry a stored cost and 30 percent a stored outsl of 0 to
            // 2, so every method has earlier values to overwrite or keep.
            cbje = chance(70) ? QVariant(RoundFixed(sl * unit[std::size_t(i)], 2)) : QVariant();
            outsl = chance(30) ? QVariant(double(pick(3))) : QVariant();
            // One percent of lines get a Null quantity and one percent a Null amount.
            const QVariant slValue = chance(1) ? QVariant() : QVariant(sl);
            rows.line(pid, xh, spno, slValue, chance(1) ? QVariant() : QVariant(je), inprice, zkd, pccode,
                      cbje, outsl);
        }
    }
    t.commit();
}

// Every value the engine writes, as text that tells Null from 0 and shows all digits.
QStringList Snapshot(Connection& conn) {
    QStringList out;
    // Null prints as NULL. Numbers print with 17 significant digits so any binary difference
    // shows. Adding 0.0 turns -0.0 into 0, so the sign of a zero alone is no difference.
    auto text = [](const QVariant& v) {
        if (!v.isValid())
            return QStringLiteral("NULL");
        return QString::number(v.toDouble() + 0.0, 'g', 17);
    };
    // Rows are ordered by key so both runs list them alike. These are the columns the methods and
    // the counter rebuild write.
    const char* sqls[] = {"select pid, xh, cbje, outsl from djd order by pid, xh",
                          "select spno, cbsl, cbje, qcsl, qcje from goods order by spno",
                          "select spno, grsl, fgsl, pdsl, xssl, fxsl, lssl from bala order by spno"};
    for (const char* sql : sqls) {
        Query q(conn);
        q.setSql(QString::fromLatin1(sql));
        q.open();
        for (; !q.eof(); q.next()) {
            // The first column is the row's key, kept as plain text.
            QString row = q.field(0).toString() + QLatin1Char('|');
            for (int c = 1; c < q.fieldCount(); ++c)
                row += text(q.field(c)) + QLatin1Char('|');
            out << row;
        }
    }
    return out;
}

using Runner = std::function<void(const CostPeriod&)>;

// Costs February and then March (whose opening takes February's costs) with
// both implementations on the same data and compares everything written.
void ExpectSameResults(TdmMain& dm, const Runner& engine, const Runner& reference) {
    const CostPeriod months[] = {MonthPeriod(QDate(2024, 2, 1)), MonthPeriod(QDate(2024, 3, 1))};
    // Runs one implementation for both months inside a transaction, snapshots the result, then
    // rolls back. The second implementation therefore starts from the same data.
    auto run = [&](const Runner& r) {
        Transaction t(dm.conn);
        for (const CostPeriod& p : months)
            r(p);
        const QStringList s = Snapshot(dm.conn);
        t.rollback();
        return s;
    };
    // The state before either run, used to show the procedure had something to do.
    const QStringList before = Snapshot(dm.conn);
    const QStringList expected = run(reference);
    const QStringList actual = run(engine);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_NE(expected, before) << "the procedure changed nothing";
    // On SQLite the engine adds every group's rows in the order the procedure's
    // statements do, so the figures are the same to the last digit. A server
    // adds a group's rows in the order it meets them on disk, which moves with
    // every update, so there the procedure's own figures vary in the last binary
    // digits from run to run, and a cost rounded to cents that lies on the half
    // may round either way (a cent then carried into the sums that take it in).
    // On the server a row may differ by that much: a few cents, in few rows.
    const bool exact = dm.conn.dialect() == Dialect::SQLite;
    // A row passes as rounding when its key matches and each differing column is a number within
    // 0.05 of the other. The extra digit absorbs binary error in the difference. NULL against a
    // number never passes.
    auto withinRounding = [](const QString& a, const QString& b) {
        const QStringList x = a.split(u'|'), y = b.split(u'|');
        if (x.size() != y.size() || x.value(0) != y.value(0))
            return false;
        for (qsizetype c = 1; c < x.size(); ++c) {
            if (x[c] == y[c])
                continue;
            bool okA = false, okB = false;
            const double u = x[c].toDouble(&okA), v = y[c].toDouble(&okB);
            if (!okA || !okB || std::fabs(u - v) > 0.0500001)
                return false;
        }
        return true;
    };
    // Stops after 10 reported rows. Rows let through as rounding, counted over the rows checked,
    // must stay within a tenth of all rows.
    int shown = 0, rounded = 0;
    for (int k = 0; k < expected.size() && shown < 10; ++k) {
        if (actual[k] == expected[k])
            continue;
        if (!exact && withinRounding(actual[k], expected[k])) {
            ++rounded;
            continue;
        }
        ADD_FAILURE() << "engine    " << qPrintable(actual[k]) << "\nprocedure " << qPrintable(expected[k]);
        ++shown;
    }
    EXPECT_LE(rounded, expected.size() / 10) << "rows differing in their last digits or by a few cents";
}

// Each seed builds its own generated shop before the test runs.
class CostEquivalenceTest : public TestDb, public ::testing::WithParamInterface<unsigned> {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        GenerateShop(dm->conn, GetParam());
        // Seven hundred bills of 1 to 8 lines average about 3150 lines, so this checks that the
        // generator ran.
        ASSERT_GT(count("djd"), 2000);
    }
};

TEST_P(CostEquivalenceTest, Average) {
    ExpectSameResults(
        *dm, [](const CostPeriod& p) { CalcCostAverage(p.startTime(), p.endTime()); },
        [](const CostPeriod& p) { rowwise::Average(p.startTime(), p.endTime()); });
}

TEST_P(CostEquivalenceTest, Fifo) {
    ExpectSameResults(
        *dm, [](const CostPeriod& p) { CalcCostFifo(p.startTime(), p.endTime()); },
        [](const CostPeriod& p) { rowwise::Fifo(p.startTime(), p.endTime()); });
}

TEST_P(CostEquivalenceTest, Batch) {
    ExpectSameResults(
        *dm, [](const CostPeriod& p) { CalcCostBatch(p.startTime(), p.endTime()); },
        [](const CostPeriod& p) { rowwise::Batch(p.startTime(), p.endTime()); });
}

TEST_P(CostEquivalenceTest, RebuildBalaCounters) {
    // Presets the counters, one of them to Null, so every bala row starts differently from what
    // the rebuild must write.
    exec("update bala set grsl=1.5, fgsl=null, pdsl=-2, xssl=3, fxsl=4, lssl=5");
    ExpectSameResults(
        *dm, [](const CostPeriod&) { RebuildBalaCounters(); }, [](const CostPeriod&) { rowwise::Rebuild(); });
}

// The engine reads its rows in a fixed order on either engine, so a server
// gives the same figures as the file to the last digit: the same shop costed
// on both (February, then March) with every method.
TEST_P(CostEquivalenceTest, TheServerGivesTheFiguresOfTheFile) {
    if (dm->conn.dialect() == Dialect::SQLite)
        GTEST_SKIP() << "compares a server with the file";
    // The file database starts as a copy of the template and gets the same shop from the same
    // seed.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("same-shop.db"));
    ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), file));
    // The copy is made readable and writable for the owner before it is opened.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TdmMain lite;
    lite.Connect(file);
    GenerateShop(lite.conn, GetParam());
    const CostPeriod months[] = {MonthPeriod(QDate(2024, 2, 1)), MonthPeriod(QDate(2024, 3, 1))};
    const struct {
        const char* name;
        void (*cost)(const QDateTime&, const QDateTime&);
    } methods[] = {{"average", CalcCostAverage}, {"fifo", CalcCostFifo}, {"batch", CalcCostBatch}};
    // Points dmMain at the module being costed and restores the test's own module afterwards. Each
    // run is rolled back, so the next method starts from the generated data.
    auto costed = [&](TdmMain& on, void (*cost)(const QDateTime&, const QDateTime&)) {
        dmMain = &on;
        Transaction t(on.conn);
        for (const CostPeriod& p : months)
            cost(p.startTime(), p.endTime());
        const QStringList s = Snapshot(on.conn);
        t.rollback();
        dmMain = dm.get();
        return s;
    };
    for (const auto& m : methods) {
        const QStringList onFile = costed(lite, m.cost);
        const QStringList onServer = costed(*dm, m.cost);
        ASSERT_EQ(onServer.size(), onFile.size()) << m.name;
        int shown = 0;
        // Reports at most five differing rows per method.
        for (qsizetype k = 0; k < onFile.size() && shown < 5; ++k)
            if (onServer[k] != onFile[k]) {
                ADD_FAILURE() << m.name << "\nserver " << qPrintable(onServer[k]) << "\nfile   "
                              << qPrintable(onFile[k]);
                ++shown;
            }
    }
}

// Three seeds give three different shops.
INSTANTIATE_TEST_SUITE_P(GeneratedShop, CostEquivalenceTest, ::testing::Values(1u, 2u, 3u));

// ---- tallo-admin cost and reorganise ------------------------------------------------------

class AdminCostTest : public TestDb {
  protected:
    // One item with an opening of 4 for 40, a sale of 1 late on March 31 and a sale of 2 on April
    // 2.
    void SetUp() override {
        TestDb::SetUp();
        Rows rows(dm->conn);
        rows.goods(QStringLiteral("A"));
        rows.opening(QStringLiteral("A"), 4.0, 40.0);
        rows.bill(1, QStringLiteral("203"), QStringLiteral("2024-03-31 21:00:00"));
        rows.line(1, 1, QStringLiteral("A"), 1.0, 15.0, {}, {}, {}, {});
        rows.bill(2, QStringLiteral("203"), QStringLiteral("2024-04-02 10:00:00"));
        rows.line(2, 1, QStringLiteral("A"), 2.0, 30.0, {}, {}, {}, {});
    }
    // Runs the cost command with the given arguments, capturing both output streams, and returns
    // its exit code.
    int cost(const QStringList& args) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        const int rc = AdminCost(*dm, args, o, e);
        o.flush();
        e.flush();
        return rc;
    }
    // The costed months recorded in kjq, as year-month without zero padding, in pid order.
    QStringList months() {
        QStringList m;
        Query q(dm->conn);
        q.setSql(QStringLiteral("select xyear, xmonth from kjq order by pid"));
        q.open();
        for (; !q.eof(); q.next())
            m << QStringLiteral("%1-%2").arg(q.field(0).toInt()).arg(q.field(1).toInt());
        return m;
    }
    QString out, err;
};

// With no arguments, March is costed by method 0: 1 x 40 / 4 = 10, and April stays Null. The
// second call costs April by first in, first out: the layer of 4 for 40 less March's sale at 10
// leaves 3 for 30, so the sale of 2 costs 20.
TEST_F(AdminCostTest, CostsTheMonthsInSequence) {
    ASSERT_EQ(cost({}), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(
        QStringLiteral("计算 2024-03-01 至 2024-03-31 的成本，方法 0 加权平均法，单据明细 1 行")))
        << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("成本计算成功！")));
    EXPECT_EQ(scalar("select cbje from djd where pid=1").toDouble(), 10.0);
    EXPECT_FALSE(scalar("select cbje from djd where pid=2").isValid());
    ASSERT_EQ(cost({QStringLiteral("--method"), QStringLiteral("1")}), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("2024-04-01 至 2024-04-30"))) << qPrintable(out);
    EXPECT_EQ(scalar("select cbje from djd where pid=2").toDouble(), 20.0);
    EXPECT_EQ(months(), (QStringList{"2024-3", "2024-4"}));
    // The last month again: recalculated, not recorded twice.
    exec("update djd set cbje=0 where pid=2");
    // Both argument forms, a separate value and =value, are accepted. Naming the last recorded
    // month costs it again.
    ASSERT_EQ(cost({QStringLiteral("--month=2024-04"), QStringLiteral("--method=1")}), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("已有记录"))) << qPrintable(out);
    EXPECT_EQ(scalar("select cbje from djd where pid=2").toDouble(), 20.0);
    EXPECT_EQ(months(), (QStringList{"2024-3", "2024-4"}));
}

// Argument errors return 2 and a month other than the next one returns 1. None of them writes a
// kjq row or a cost.
TEST_F(AdminCostTest, RefusesBadArgumentsAndMonthsOutOfSequence) {
    const struct {
        QStringList args;
        int rc;
        const char* message;
    } cases[] = {
        {{"--month", "2024-13"}, 2, "月份格式不正确"},
        {{"--month"}, 2, "缺少取值"},
        {{"--method", "5"}, 2, "成本计算方法不正确"},
        {{"--month", "2024-03", "--month", "2024-03"}, 2, "重复"},
        {{"now"}, 2, "未知参数: now"},
        {{"--month", "2024-05"}, 1, "下一个应计算的月份是 2024-03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cost(c.args), c.rc) << qPrintable(c.args.join(u' '));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << qPrintable(err);
    }
    EXPECT_EQ(count("kjq"), 0);
    EXPECT_FALSE(scalar("select cbje from djd where pid=1").isValid());
}

TEST_F(AdminCostTest, FailureWritesNothing) {
    // An invalid CBTYPE makes the command fail with exit code 1.
    SetParamValue(QStringLiteral("CBTYPE"), QStringLiteral("9"));
    EXPECT_EQ(cost({}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("计算成本失败(成本计算方法设置不正确(CBTYPE=9)")))
        << qPrintable(err);
    failUpdates(QStringLiteral("djd"), QStringLiteral("djd locked"));
    EXPECT_EQ(cost({QStringLiteral("--method"), QStringLiteral("0")}), 1);
    EXPECT_EQ(err, QStringLiteral("计算成本失败(djd locked)\n"));
    EXPECT_EQ(count("kjq"), 0);
    // A goods position of 0 shows no position from the failed average run was kept.
    EXPECT_EQ(scalar("select cbsl from goods").toDouble(), 0.0);
}

// Deletes every bala row and adds one for B with stale counters. Reorganising must create a row
// for A, the item on the bills, with lssl 1 + 2 = 3, zero B's counters and keep B's opening of 2.
TEST_F(AdminCostTest, ReorganiseRecountsTheCounters) {
    exec("delete from bala");
    exec("insert into bala(spno, qcsl, grsl, lssl) values('B', 2, 50, 50)");
    QTextStream o(&out), e(&err);
    ASSERT_EQ(AdminReorganise(*dm, {}, o, e), 0);
    o.flush();
    EXPECT_TRUE(out.startsWith(QStringLiteral("整理成功"))) << qPrintable(out);
    EXPECT_EQ(scalar("select lssl from bala where spno='A'").toDouble(),
              3.0); // row made for the item on the bills
    EXPECT_EQ(scalar("select grsl from bala where spno='B'").toDouble(), 0.0);
    EXPECT_EQ(scalar("select qcsl from bala where spno='B'").toDouble(), 2.0);
    // --all is refused with exit code 2.
    EXPECT_EQ(AdminReorganise(*dm, {QStringLiteral("--all")}, o, e), 2);

    exec("delete from bala");
    // With bala updates failing, reorganise must return 1 and write a single error line.
    failUpdates(QStringLiteral("bala"), QStringLiteral("bala locked"));
    err.clear();
    EXPECT_EQ(AdminReorganise(*dm, {}, o, e), 1);
    e.flush();
    EXPECT_EQ(err, QStringLiteral("整理失败(bala locked)\n"));
    EXPECT_EQ(count("bala"), 0); // the rows EnsureBalaRows added are rolled back too
}

} // namespace

// The sales and purchase reports' figures on a small shop, their filters
// (bound, never spliced), and the CSV and Excel writers.

#include "ReportFixture.h"

#include "db/Query.h"
#include "reports/ReportCatalog.h"
#include "reports/SalesReports.h"
#include "reports/TableExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

using Rows = QVector<QStringList>;

// The report's rows as its grid shows them (every column, in order).
Rows RunReport(const QString& name, const QString& from, const QString& to,
         std::initializer_list<std::pair<QString, QString>> filters = {}) {
    // The report is looked up by its catalogue name. The two dates are parsed as ISO text, so
    // "2024-03-05" becomes a QDate, and each filter pair is stored in p.values under its key.
    const ReportDef* def = FindReport(name);
    EXPECT_NE(def, nullptr) << name.toStdString();
    ReportParams p;
    p.from = QDate::fromString(from, Qt::ISODate);
    p.to = QDate::fromString(to, Qt::ISODate);
    for (const auto& [k, v] : filters)
        p.values.insert(k, v);
    // The query runs on the fixture's main connection. OpenReport fills it from the definition and
    // parameters, and QueryExportSource then formats each cell as the grid would.
    Query q(dmMain->conn);
    OpenReport(*def, q, p);
    QueryExportSource src(*def, q);
    Rows rows;
    // Every row gets exactly def->columns.size() cells, so a whole row can be compared with a
    // QStringList literal in the tests.
    for (int r = 0; r < src.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < def->columns.size(); ++c)
            cells << src.text(r, c);
        rows << cells;
    }
    return rows;
}

// Picks cell c of every row in order. For example, column 1 of the sales report gives the bill
// numbers.
QStringList Column(const Rows& rows, int c) {
    QStringList out;
    for (const QStringList& r : rows)
        out << r[c];
    return out;
}

// Runs the report over the range without filters and returns one footer text per column.
QStringList Footer(const QString& name, const QString& from, const QString& to) {
    const ReportDef* def = FindReport(name);
    ReportParams p;
    p.from = QDate::fromString(from, Qt::ISODate);
    p.to = QDate::fromString(to, Qt::ISODate);
    Query q(dmMain->conn);
    OpenReport(*def, q, p);
    QStringList out;
    for (const ExportFooterCell& c : QueryExportSource(*def, q).footer())
        out << c.text;
    return out;
}

class ReportsTest : public ReportFixture {};

} // namespace

// LS003 is the third bill of the range. The footer below implies its first figure is −25.00,
// because 80.00 + 80.00 − 25.00 gives the 135.00 total.
TEST_F(ReportsTest, SalesBillsOfTheRangeIncludeTheLastMinuteOfTheEndDayInTimeOrder) {
    const Rows rows = RunReport("sales", "2024-03-05", "2024-03-06");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"2024-03-05 09:00:00", "LS001", "80.00", "80.00", "0.00", "张三", "M1", ""}));
    // The fifth figure is the fourth less the third: 100.00 − 80.00 = 20.00. The member column is
    // empty because LS002 carries no member code.
    EXPECT_EQ(rows[1], (QStringList{"2024-03-05 23:59:30", "LS002", "80.00", "100.00", "20.00", "李四", "", ""}));
    EXPECT_EQ(rows[2][1], "LS003");
    // Each total column adds the three bills: 80 + 80 − 25 = 135.00, 80 + 100 − 25 = 155.00 and 0
    // + 20 + 0 = 20.00. Columns without a total come back as empty strings, so the label sits in
    // the bill-number column.
    EXPECT_EQ(Footer("sales", "2024-03-05", "2024-03-06"),
              (QStringList{"", "合计：", "135.00", "155.00", "20.00", "", "", ""}));
    // A start after the end gives nothing, without complaint.
    EXPECT_TRUE(RunReport("sales", "2024-03-06", "2024-03-05").isEmpty());
}

// Each case lists the filters and the bill numbers expected in column 1 over March. Several
// filters must all hold, and quoted SQL fragments must match nothing.
TEST_F(ReportsTest, SalesFiltersMatchExactlyCombineAndAreBoundNotSpliced) {
    struct Case {
        std::initializer_list<std::pair<QString, QString>> filters;
        QStringList bills;
    };
    const Case cases[] = {
        {{{"djno", "LS002"}}, {"LS002"}},
        {{{"djno", "LS00"}}, {}}, // exact, not a prefix
        {{{"oper", "张三"}}, {"LS001", "LS003", "LS004"}},
        {{{"oper", "张三"}, {"member", "M1"}}, {"LS001"}},
        {{{"oper", "李四"}, {"member", "M1"}}, {}},
        {{{"djno", "x' or '1'='1"}}, {}},
        {{{"oper", "张三' or psn_dj<>'"}}, {}},
    };
    // The whole month is used so that LS004, which falls outside the 03-05..03-06 range of the
    // first test, is reachable by the operator filter.
    for (const Case& c : cases)
        EXPECT_EQ(Column(RunReport("sales", "2024-03-01", "2024-03-31", c.filters), 1), c.bills);
}

TEST_F(ReportsTest, LinesAndPaymentsOfABillInTheirOrderAndLinesOfDeletedGoodsStillShow) {
    // Removing item B from goods checks that the line listing does not depend on the item still
    // existing.
    exec("delete from goods where spno='B'");
    Query q(dmMain->conn);
    // Bill 1's lines come back in line order: A first, then B.
    OpenSaleLines(q, 1);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldText("spno"), "A");
    EXPECT_EQ(q.fieldText("spname"), "可乐");
    q.next();
    EXPECT_EQ(q.fieldText("spno"), "B");
    // B's line is still listed, but the joined name is not a valid value, because no goods row
    // remains to supply it.
    EXPECT_FALSE(q.field("spname").isValid());
    // The same Query object is reused: OpenSalePayments reopens it on bill 2's payment rows.
    OpenSalePayments(q, 2);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldFloat("skje"), 100);
    q.next();
    // The second payment row of bill 2 is the change row. Its 20.00 given back appears as −20.00
    // in the payment detail test below.
    EXPECT_EQ(q.fieldText("mm"), "找零");
}

TEST_F(ReportsTest, PaymentDetailListsEveryPaymentRowByTypeAndOperator) {
    // One row per payment row, change rows included, ordered by bill and then row order. That is
    // why LS002 shows both 100.00 and −20.00.
    Rows rows = RunReport("payments", "2024-03-05", "2024-03-06");
    EXPECT_EQ(Column(rows, 1), (QStringList{"LS001", "LS001", "LS002", "LS002", "LS003"}));
    EXPECT_EQ(Column(rows, 4), (QStringList{"50.00", "30.00", "100.00", "-20.00", "-25.00"}));
    // Only LS001 was paid partly by bank, presumably its 30.00 row.
    EXPECT_EQ(Column(RunReport("payments", "2024-03-05", "2024-03-06", {{"paytype", "BANK"}}), 1),
              (QStringList{"LS001"}));
    // Type and operator must both hold, leaving just LS002's two cash rows.
    EXPECT_EQ(Column(RunReport("payments", "2024-03-05", "2024-03-06", {{"paytype", "CASH"}, {"oper", "李四"}}), 4),
              (QStringList{"100.00", "-20.00"}));
    // An operator with no payments gives an empty result, not an error.
    EXPECT_TRUE(RunReport("payments", "2024-03-05", "2024-03-06", {{"oper", "无此人"}}).isEmpty());
}

TEST_F(ReportsTest, PaymentSummaryCountsPaymentsNotTheChangeRow) {
    // The sum is over 03-05..03-07, which takes in one more bill on 03-07 (10.00 in cash).
    const Rows rows = RunReport("payments-sum", "2024-03-05", "2024-03-07");
    // Per day, operator and payment type, in that order.
    const Rows expected = {
        {"2024-03-05", "张三", "现金", "50.00", "1"},  {"2024-03-05", "张三", "银行卡", "30.00", "1"},
        {"2024-03-05", "李四", "现金", "80.00", "1"},  // 100 received, 20 back: one payment
        {"2024-03-06", "张三", "现金", "-25.00", "1"}, {"2024-03-07", "张三", "现金", "10.00", "1"},
    };
    // SQLite sorts the operator names by their bytes: 张 (E5 BC A0) before 李 (E6 9D 8E).
    EXPECT_EQ(rows, expected);
    // The footer totals 50 + 30 + 80 − 25 + 10 = 145.00 over 5 payments. The change row adds to
    // the amount but not to the count.
    EXPECT_EQ(Footer("payments-sum", "2024-03-05", "2024-03-07"),
              (QStringList{"", "", "合计：", "145.00", "5"}));
}

// Goods codes in column 3 are listed for a category filter. The filter covers every subcategory
// whose code starts with the given code.
TEST_F(ReportsTest, GoodsSalesCategoryCoversItsSubCategoriesAndIsTakenLiterally) {
    struct Case {
        QString type;
        QStringList goods;
    };
    // Item A is in 010101 and B in 0101, so both are under 01 and 0101. Only A is under 010101.
    const Case cases[] = {
        {"01", {"A", "B", "A"}},  // 01 itself has D, sold only on 03-07
        {"0101", {"A", "B", "A"}},
        {"010101", {"A", "A"}},
        {"02", {"C"}},
        {"0_", {}}, // "_" is a character, not a wildcard
        {"%", {}},
    };
    // A failing case reports its category code through the streamed message.
    for (const Case& c : cases)
        EXPECT_EQ(Column(RunReport("goods-sales", "2024-03-05", "2024-03-06", {{"type", c.type}}), 3), c.goods)
            << c.type.toStdString();
    // Widening to the month brings in D's sale on 03-07.
    EXPECT_EQ(Column(RunReport("goods-sales", "2024-03-01", "2024-03-31", {{"type", "01"}}), 3),
              (QStringList{"A", "B", "A", "D"}));
}

TEST_F(ReportsTest, GoodsSalesDetailFiltersByBrandItemAndBillNumber) {
    // The detail has one row per sales line: LS001's two lines, one line of another bill, and a
    // returned line of A.
    const Rows all = RunReport("goods-sales", "2024-03-05", "2024-03-06");
    ASSERT_EQ(all.size(), 4);
    // Quantity 2 at 25.00 makes 50.00. The last column names the line kind (sale or return).
    EXPECT_EQ(all[0], (QStringList{"2024-03-05 09:00:00", "LS001", "张三", "A", "可乐", "500ml", "瓶", "可乐类", "2",
                                   "25.00", "1", "25.00", "50.00", "销售"}));
    // A returned line shows a negative quantity and the return marker in column 13.
    EXPECT_EQ(all[3][8], "-1");
    EXPECT_EQ(all[3][13], "退货");
    EXPECT_EQ(Column(RunReport("goods-sales", "2024-03-05", "2024-03-06", {{"brand", "B2"}}), 3), (QStringList{"C"}));
    EXPECT_EQ(Column(RunReport("goods-sales", "2024-03-05", "2024-03-06", {{"goods", "A"}}), 1),
              (QStringList{"LS001", "LS003"}));
    // The bill-number and brand filters combine, so both of LS001's lines (A and B, brand B1)
    // stay.
    EXPECT_EQ(Column(RunReport("goods-sales", "2024-03-05", "2024-03-06", {{"djno", "LS001"}, {"brand", "B1"}}), 3),
              (QStringList{"A", "B"}));
}

TEST_F(ReportsTest, GoodsSalesSummaryNetsReturnsPerItemInCategoryThenCodeOrder) {
    // C is given an empty category code, which has no goodstype row. Its category name therefore
    // comes out empty, and it sorts first.
    exec("update goods set typeno='' where spno='C'"); // no category row: an empty name
    const Rows rows = RunReport("goods-sales-sum", "2024-03-01", "2024-03-31");
    // Rows are ordered by category code, then item code. This is why C (empty code) comes before D
    // (01), B (0101) and A (010101).
    const Rows expected = {
        {"C", "薯片", "70g", "袋", "", "4", "80.00"},
        {"D", "矿泉水", "550ml", "瓶", "饮料", "1", "10.00"},
        {"B", "雪碧", "330ml", "罐", "碳酸饮料", "1", "30.00"},
        {"A", "可乐", "500ml", "瓶", "可乐类", "1", "25.00"}, // 2 sold, 1 returned
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ReportsTest, PurchaseSummaryNetsAReversalAndCountsNoVoidedBill) {
    // B's reversal cancels its purchase to 0 and 0.00, yet B still gets a row. The voided bill
    // adds nothing to A's 10.
    const Rows rows = RunReport("purchase-sum", "2024-03-01", "2024-03-31");
    const Rows expected = {
        {"A", "可乐", "500ml", "瓶", "10", "50.00"},
        {"B", "雪碧", "330ml", "罐", "0", "0.00"},
    };
    EXPECT_EQ(rows, expected);
    // On 03-06 supplier S1 has no purchases, so the grid is empty.
    EXPECT_EQ(RunReport("purchase-sum", "2024-03-06", "2024-03-06", {{"seller", "S1"}}), Rows{});
    EXPECT_EQ(Column(RunReport("purchase-sum", "2024-03-01", "2024-03-31", {{"seller", "S1"}}), 4), (QStringList{"10"}));
    // A month without purchases still gives a footer, with totals of 0 and 0.00.
    EXPECT_EQ(Footer("purchase-sum", "2024-04-01", "2024-04-30"), (QStringList{"", "", "", "合计：", "0", "0.00"}));
}

// printText gives the header lines for a print-out. Every report gets the date line, and
// purchase-sum adds a supplier line.
TEST_F(ReportsTest, PrintLinesNameTheRangeAndTheSupplier) {
    ReportParams p;
    p.from = QDate(2024, 3, 1);
    p.to = QDate(2024, 3, 31);
    EXPECT_EQ(FindReport("sales")->printText(p), (QStringList{"  日期：2024-03-01 至 2024-03-31"}));
    EXPECT_EQ(FindReport("purchase-sum")->printText(p),
              (QStringList{"  日期：2024-03-01 至 2024-03-31", "  厂商：全部"}));
    // The supplier line prints p.shown's display name, not the code in p.values. Without one it
    // prints 全部.
    p.shown.insert("seller", "一号批发");
    EXPECT_EQ(FindReport("purchase-sum")->printText(p).last(), "  厂商：一号批发");
    // goods-sales-sum defaults its start to the first of the month, while goods-sales defaults to
    // the day itself.
    EXPECT_EQ(FindReport("goods-sales-sum")->defaultFrom(QDate(2024, 3, 17)), QDate(2024, 3, 1));
    EXPECT_EQ(FindReport("goods-sales")->defaultFrom(QDate(2024, 3, 17)), QDate(2024, 3, 17));
}

// The source gives two rows. The second row's name holds a comma and quotes, and the amount column
// reports 1.5 as value but "1.50" as text.
TEST(TableExportTest, CsvHasBomCaptionsAndQuotesWhatNeedsIt) {
    class Src final : public ExportSource {
      public:
        QVector<ExportColumn> columns() const override { return {{"名称", ""}, {"金额", "0.00"}}; }
        int rowCount() const override { return 2; }
        QVariant value(int r, int c) const override { return c == 0 ? QVariant(r ? "a,\"b\"" : "可乐") : QVariant(1.5); }
        QString text(int r, int c) const override { return c == 0 ? value(r, c).toString() : "1.50"; }
    } src;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    WriteCsv(buf, src);
    // The expected bytes are a UTF-8 byte-order mark, then CRLF-ended lines built from text(), not
    // value(). The field with a comma is wrapped in quotes, with its inner quotes doubled.
    EXPECT_EQ(buf.data(), QByteArray("\xEF\xBB\xBF") + QString("名称,金额\r\n可乐,1.50\r\n\"a,\"\"b\"\"\",1.50\r\n").toUtf8());
    // ".xlsx" is appended unless the name already ends with it in any case. So "a.xls" becomes
    // "a.xls.xlsx".
    EXPECT_EQ(XlsxFileName("日报"), "日报.xlsx");
    EXPECT_EQ(XlsxFileName("a.XLSX"), "a.XLSX");
    EXPECT_EQ(XlsxFileName("a.xls"), "a.xls.xlsx");
}

TEST_F(ReportsTest, XlsxKeepsNumbersAsNumbersDatesAsDatesAndCodesAsText) {
    const ReportDef* def = FindReport("sales");
    ReportParams p;
    p.from = QDate(2024, 3, 5);
    p.to = QDate(2024, 3, 6);
    Query q(dmMain->conn);
    OpenReport(*def, q, p);
    const QString path = QDir(dir.path()).filePath("sales.xlsx");
    // The same three-bill sales query used in the first test is written as a workbook.
    WriteXlsx(path, def->printTitle, QueryExportSource(*def, q));
    QProcess unzip;
    // unzip -p prints the sheet XML to standard output. This needs an unzip program on the PATH.
    unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    // The header row uses style 1, and captions are written as inline strings.
    EXPECT_TRUE(xml.contains("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>单据时间</t>"));
    // Bill numbers stay text, so a code is never turned into a number.
    EXPECT_TRUE(xml.contains("<c r=\"B2\" t=\"inlineStr\"><is><t>LS001</t></is></c>"));
    // 2024-03-05 09:00:00 as an Excel serial day, 80 as a number.
    EXPECT_TRUE(xml.contains("<v>45356.375</v>")) << xml.left(2000).toStdString();
    // Day 45356 plus 9/24 = 0.375 for 09:00 gives 45356.375. Money cells hold plain numbers such
    // as 80.
    EXPECT_TRUE(xml.contains("<v>80</v>"));
    // Header, three bills, the footer.
    EXPECT_EQ(xml.count("<row "), 5);
    EXPECT_TRUE(xml.contains("<is><t>合计：</t></is>"));
    EXPECT_TRUE(xml.contains("<v>135</v>"));

    // Told how far it has come; stopped, it leaves no file.
    QVector<QPair<int, int>> told;
    // The progress callback receives (done, total). Returning true lets the write go on.
    EXPECT_TRUE(WriteXlsx(path, def->printTitle, QueryExportSource(*def, q), [&](int done, int total) {
        told.append({done, total});
        return true;
    }));
    // For three rows the callback is told twice: once at the start (0, 3) and once at the end (3,
    // 3).
    EXPECT_EQ(told, (QVector<QPair<int, int>>{{0, 3}, {3, 3}}));
    QFile::remove(path);
    // A callback returning false stops the write. WriteXlsx then returns false, and no file is
    // left at the path.
    EXPECT_FALSE(WriteXlsx(path, def->printTitle, QueryExportSource(*def, q), [](int, int) { return false; }));
    EXPECT_FALSE(QFile::exists(path));
}

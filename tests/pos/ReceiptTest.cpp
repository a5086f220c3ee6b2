/*
 * Checks receipt layout and the inputs it comes from. BuildReceipt turns ReceiptData, plus an
 * optional ReceiptFrame of header and footer lines, into fixed-width text lines measured in GBK
 * cells, where each Chinese character takes two cells. Sample and Frame supply a two-item sale
 * with one returned line and one payment. The cases compare whole layouts, column cuts, wrapping
 * of the total pairs, reading receipt files in two encodings, a reprint from the stored bill
 * against the live sale, and the print-setting defaults.
 */
#include "pos/Receipt.h"

#include "PosFixture.h"
#include "lib/MyFun.h"
#include "pos/Checkout.h"
#include "pos/SaveSale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Sp(int n) { return QString(n, u' '); }
QString Eq(int n) { return QString(n, u'='); }

// The second item has quantity -1 and amount -6, a returned line. qtyText and amountText are set
// directly and are not summed from the items.
ReceiptData Sample() {
    ReceiptData d;
    d.psnDj = QStringLiteral("admin");
    d.djdate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    d.skje = 10;
    d.zlje = 9;
    d.items = {{U("可口可乐"), 3.5, 2, 7}, {U("面包"), 6, -1, -6}};
    d.payments = {{U("现金"), 1}};
    d.qtyText = QStringLiteral("1");
    d.amountText = QStringLiteral("1.00");
    return d;
}

// Layout 0 prints each item on one line, and layout 1 puts the numbers on a second line. The empty
// middle header entry prints as a blank line.
ReceiptFrame Frame(int layout) {
    ReceiptFrame f;
    f.layout = layout;
    f.header = {U("xx单位"), QString(), U("欢迎光临")};
    f.footer = {U("***谢谢惠顾***")};
    return f;
}

TEST(ReceiptTest, OneLinePerItemAtWidth32) {
    // The header is centred: xx单位 is 6 cells, so 13 blanks on each side give 32. In item lines the
    // name column is 13 cells (可口可乐 is 8 cells plus 5 blanks), followed by price in 7 cells,
    // quantity in 4 and amount in 8, all right-aligned.
    const QStringList expected = {
        Sp(13) + U("xx单位") + Sp(13),
        QString(),
        Sp(12) + U("欢迎光临") + Sp(12),
        U("操作员:admin") + Sp(20),
        U("日期:2024-03-05 14:07:09") + Sp(8),
        QString(),
        Sp(4) + U("商品") + Sp(5) + Sp(1) + U("单价") + Sp(2) + U("数量") + Sp(2) + U("金额") + Sp(2),
        Eq(32),
        U("可口可乐") + Sp(5) + QStringLiteral("   3.50") + QStringLiteral("   2") + QStringLiteral("    7.00"),
        U("面包") + Sp(9) + QStringLiteral("   6.00") + QStringLiteral("  -1") + QStringLiteral("   -6.00"),
        Eq(14) + U("合计") + Eq(14),
        U("数量:1 金额:1.00"),
        Eq(12) + U("收款列表") + Eq(12),
        U("现金:1.00"),
        Eq(32),
        U("收款:10.00 找零:9.00"),
        Sp(9) + U("***谢谢惠顾***") + Sp(9),
    };
    const QStringList lines = BuildReceipt(32, Sample(), Frame(0));
    EXPECT_EQ(lines, expected) << lines.join(u'\n').toStdString();
    // These indices are the operator, date, column-title, rule, item and section lines, each of
    // which must fill exactly 32 cells.
    for (int i : {3, 4, 6, 7, 8, 9, 10, 12, 14})
        EXPECT_EQ(GbkLength(lines[i]), 32) << i;
}

TEST(ReceiptTest, TwoLinesPerItemPutNumbersUnderTheName) {
    const QStringList lines = BuildReceipt(32, Sample(), Frame(1));
    // Item rows begin just after the first full rule of equals signs, which follows the column
    // titles.
    const int first = int(lines.indexOf(Eq(32))) + 1;
    EXPECT_EQ(lines[first], U("可口可乐") + Sp(24));
    // The numbers line is indented by the 13-cell width of the name column.
    EXPECT_EQ(lines[first + 1], Sp(13) + QStringLiteral("   3.50   2    7.00"));
    EXPECT_EQ(lines[first + 2], U("面包") + Sp(28));
    EXPECT_EQ(lines[first + 3], Sp(13) + QStringLiteral("   6.00  -1   -6.00"));
    EXPECT_EQ(lines[first + 4], Eq(14) + U("合计") + Eq(14));
}

TEST(ReceiptTest, LongTextsAreCutToTheirColumnsByGbkWidth) {
    ReceiptData d = Sample();
    d.items = {{U("一二三四五六七八"), 1234.5, 12345, 98765.43}};
    const QStringList lines = BuildReceipt(32, d, {});
    const int at = int(lines.indexOf(Eq(32))) + 1;
    // 13 cells hold six characters and a blank; the numbers are cut to 7, 4, 8.
    EXPECT_EQ(lines[at], U("一二三四五六 ") + QStringLiteral("1234.50") + QStringLiteral("1234") +
                             QStringLiteral("98765.43"));
    EXPECT_EQ(GbkLength(lines[at]), 32);
}

// At width 20 neither the quantity/amount pair nor the received/change pair fits on one line, so
// each value gets a line of its own.
TEST(ReceiptTest, PairsThatDoNotFitGoOnTwoLines) {
    ReceiptData d = Sample();
    d.qtyText = QStringLiteral("123.45");
    d.amountText = QStringLiteral("12345.67");
    d.skje = 12345.67;
    d.zlje = 0;
    const QStringList lines = BuildReceipt(20, d, {});
    EXPECT_TRUE(lines.contains(U("数量:123.45")));
    EXPECT_TRUE(lines.contains(U("金额:12345.67")));
    EXPECT_TRUE(lines.contains(U("收款:12345.67")));
    EXPECT_TRUE(lines.contains(U("找零:0.00")));
    // At 25 cells "数量:123.45 金额:12345.67" just fits.
    EXPECT_TRUE(BuildReceipt(25, d, {}).contains(U("数量:123.45 金额:12345.67")));
}

// At width 10 the rules shrink to the width, and the total label keeps three equals signs on each
// side (3 + 4 + 3 = 10).
TEST(ReceiptTest, NarrowWidthDoesNotFail) {
    const QStringList lines = BuildReceipt(10, Sample(), Frame(0));
    EXPECT_TRUE(lines.contains(Eq(10)));
    EXPECT_TRUE(lines.contains(U("===合计===")));
}

// A byte-order mark at the start of the UTF-8 file must not reach the first line, and the blank
// CRLF line between entries is kept as an empty line. A missing file gives an empty list.
TEST(ReceiptTest, ReceiptFilesInUtf8AndGbk) {
    QTemporaryDir dir;
    const QString utf8 = QDir(dir.path()).filePath(QStringLiteral("a.txt"));
    const QString gbk = QDir(dir.path()).filePath(QStringLiteral("b.txt"));
    QFile f(utf8);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xEF\xBB\xBF") + U("欢迎光临\r\n\r\nxx单位\r\n").toUtf8());
    f.close();
    QFile g(gbk);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray::fromHex("bbb6d3adb9e2c1d90d0a7878b5a5cebb"));
    g.close();
    EXPECT_EQ(ReadReceiptFile(utf8), (QStringList{U("欢迎光临"), QString(), U("xx单位")}));
    EXPECT_EQ(ReadReceiptFile(gbk), (QStringList{U("欢迎光临"), U("xx单位")}));
    EXPECT_TRUE(ReadReceiptFile(QDir(dir.path()).filePath(QStringLiteral("none.txt"))).isEmpty());
}

// A1 at 9.9 × 1 plus A2 at 25 × 2.5 gives 3.5 items and 72.40. The bill is paid with 100 in cash.
TEST_F(PosTest, ReprintOfStoredSaleMatchesTheReceiptOfTheSale) {
    addGoods(QStringLiteral("A1"), U("饼干"), 9.9);
    addGoods(QStringLiteral("A2"), U("牛奶"), 25);
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    s.AddItem(QStringLiteral("A2"));
    s.EditLine(1, [](SaleLine& l) { l.sl = 2.5; });
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(100));
    const ReceiptData preview = ReceiptOfSale(s, c.rows());
    EXPECT_EQ(preview.skje, 0); // the sale in progress: received and change print 0.00
    ASSERT_TRUE(SaveSale(s, c).ok);

    // After saving, the bill read back by pid must lay out line for line like the live sale.
    const ReceiptData sale = ReceiptOfSale(s, c.rows());
    const ReceiptData stored = ReceiptOfStoredBill(s.pid());
    EXPECT_EQ(sale.qtyText, QStringLiteral("3.5"));
    EXPECT_EQ(sale.amountText, QStringLiteral("72.40"));
    EXPECT_EQ(sale.skje, 100);
    EXPECT_EQ(BuildReceipt(32, stored, Frame(0)), BuildReceipt(32, sale, Frame(0)));
    // An unknown pid gives a receipt with no items instead of an error.
    EXPECT_TRUE(ReceiptOfStoredBill(999).items.isEmpty());
}

// Return quantities and amounts keep their minus signs. A negative cash row, the change, is listed
// next to the card payment.
TEST_F(PosTest, ReturnReceiptListsNegativeAmountsAndTheChangeRow) {
    ReceiptData d = Sample();
    d.items = {{U("面包"), 6, -2, -12}};
    d.payments = {{U("银行卡"), 20}, {U("现金"), -8}};
    const QStringList lines = BuildReceipt(32, d, {});
    EXPECT_TRUE(lines.contains(U("面包") + Sp(9) + QStringLiteral("   6.00  -2  -12.00")));
    EXPECT_TRUE(lines.contains(U("现金:-8.00")));
    EXPECT_TRUE(lines.contains(U("银行卡:20.00")));
}

TEST(ReceiptTest, SettingsDefaults) {
    QTemporaryDir dir;
    // Points the settings at an empty ini file so the defaults are read. The path is reset at the
    // end so later tests use the normal file.
    SetIniFilePathForTesting(QDir(dir.path()).filePath(QStringLiteral("jxct.ini")));
    ReceiptSettings s = ReadReceiptSettings();
    EXPECT_FALSE(s.printsAfterSale());
    EXPECT_EQ(s.printer, -1);
    EXPECT_EQ(s.size, 10);
    EXPECT_EQ(s.layout, 0);
    WriteIniString(QStringLiteral("Print"), QStringLiteral("Mode"), QStringLiteral("1"));
    WriteIniString(QStringLiteral("Print"), QStringLiteral("Temp"), QStringLiteral("1"));
    WriteIniString(QStringLiteral("Print"), QStringLiteral("Ask"), QStringLiteral("1"));
    // Size "x" is not a number, so the default of 10 is kept. With Temp set to 1, layout reads as
    // 1.
    WriteIniString(QStringLiteral("Print"), QStringLiteral("Size"), QStringLiteral("x"));
    s = ReadReceiptSettings();
    EXPECT_TRUE(s.printsAfterSale());
    EXPECT_TRUE(s.ask);
    EXPECT_EQ(s.layout, 1);
    EXPECT_EQ(s.size, 10);
    SetIniFilePathForTesting(QString());
}

} // namespace

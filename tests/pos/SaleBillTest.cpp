/*
 * Drives SaleBill against the PosTest database through NewBill, AddItem, DeleteLine, AttachMember
 * and RemoveMember, with the member type's pricing rule applied to every line. A line carries list
 * price price1, factor zkd, charged price price and amount je, and hjje is the bill total of the
 * line amounts. MemberRefusal decides which cards AttachMember accepts, and LoadMemberType keeps
 * the earlier rules when a type is missing.
 */
#include "pos/SaleBill.h"

#include "PosFixture.h"
#include "pos/LineAdjust.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using SaleBillTest = PosTest;

TEST_F(SaleBillTest, NewBillStartsTypeLsNumberNowAndOperator) {
    // With maxno at 41, the number shown is 42, zero-padded to eight digits after LS.
    exec(QStringLiteral("update djparams set maxno=41 where djtype='203'"));
    // The lower bound is moved back one second because the bill date has its milliseconds dropped.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    SaleBill s = newSale();
    EXPECT_EQ(s.djtype(), QStringLiteral("203"));
    EXPECT_EQ(s.djno(), QStringLiteral("LS00000042"));
    EXPECT_EQ(s.psnDj(), QStringLiteral("admin"));
    EXPECT_GE(s.djdate(), before);
    EXPECT_LE(s.djdate(), QDateTime::currentDateTime());
    EXPECT_EQ(s.djdate().time().msec(), 0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.nextLineNo(), 1);
    EXPECT_FALSE(s.hasMember());
    // Nothing is taken: the number is only shown.
    EXPECT_EQ(scalar(QStringLiteral("select maxno from djparams where djtype='203'")).toInt(), 41);
}

TEST_F(SaleBillTest, ScannedItemBecomesLineOfOneAtRetailPriceWithItemValues) {
    addGoods(QStringLiteral("A1"), U("可乐"), 3.5, 3.2, 3.0, 0.5);
    exec(QStringLiteral("insert into bala(spno, qcsl, lssl) values('A1', 10, 3)"));
    SaleBill s = newSale();
    const int i = s.AddItem(QStringLiteral("A1"));
    ASSERT_EQ(i, 0);
    const SaleLine& l = s.line(0);
    EXPECT_EQ(l.xh, 1);
    EXPECT_EQ(l.opertype, U("销售"));
    EXPECT_EQ(l.sl, 1);
    EXPECT_EQ(l.price1, 3.5);
    EXPECT_EQ(l.zkd, 1);
    EXPECT_EQ(l.price, 3.5);
    EXPECT_EQ(l.je, 3.5);
    EXPECT_EQ(l.spname, U("可乐"));
    EXPECT_EQ(l.spdw, U("个"));
    // Stock kc comes from the balance row, 10 - 3 = 7.
    EXPECT_EQ(l.kc, 7);
    EXPECT_EQ(l.score, 0.5);

    s.AddItem(QStringLiteral("A1")); // the same item twice: two lines
    EXPECT_EQ(s.lineCount(), 2);
    EXPECT_EQ(s.hjje(), 7);
    EXPECT_EQ(s.qtyText(), QStringLiteral("2"));
    EXPECT_EQ(s.amountText(), QStringLiteral("7.00"));
    EXPECT_EQ(s.TipText(), U("    总数量：2.00  总金额：7.00"));
    // totalLinePoints adds up the score of each line: 0.5 twice gives 1.
    EXPECT_EQ(s.totalLinePoints(), 1);
}

// An item number that is not in goods still adds a line, with an empty name, price 0 and stock 0.
TEST_F(SaleBillTest, ItemNotOnFileGetsNoValuesAndPriceZero) {
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("GONE"));
    EXPECT_EQ(s.line(0).spname, QString());
    EXPECT_EQ(s.line(0).price, 0);
    EXPECT_EQ(s.line(0).kc, 0);
    EXPECT_EQ(s.hjje(), 0);
}

// PriceLine by the member type's pricing rule.
struct PriceCase {
    // zktype and zkd describe the member type. The three doubles are the expected price1, line
    // factor and price.
    const char* zktype;
    double zkd;
    double price1, factor, price;
};
// Shows a case as its rule and factor in failure messages.
void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.zktype << ' ' << c.zkd; }

class PriceLineTest : public PosTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PriceLineTest, PricesByRule) {
    const PriceCase c = GetParam();
    // List price 9.99, VIP price 9.5 and the xsprice column 8.25, so each rule picks a different
    // base.
    addGoods(QStringLiteral("A1"), U("饼干"), 9.99, 9.5, 8.25);
    addMemberType(QStringLiteral("T1"), QString::fromUtf8(c.zktype), c.zkd, QStringLiteral("NOT"), 0);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"));
    SaleBill s = newSale();
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    s.AddItem(QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(s.line(0).price1, c.price1);
    EXPECT_DOUBLE_EQ(s.line(0).zkd, c.factor);
    EXPECT_DOUBLE_EQ(s.line(0).price, c.price);
    EXPECT_DOUBLE_EQ(s.line(0).je, c.price);
}

// ZK multiplies list price 9.99 by zkd and rounds to cents: 0.88 gives 8.7912, which becomes 8.79,
// and 0.5 gives 4.995, which becomes 5.00. VIP, LS and XS use vipprice, lsprice or xsprice with
// factor 1 and ignore zkd. An unknown rule gives price 0.
INSTANTIATE_TEST_SUITE_P(Rules, PriceLineTest,
                         ::testing::Values(PriceCase{"ZK", 0.88, 9.99, 0.88, 8.79}, // 8.7912
                                           PriceCase{"ZK", 0.5, 9.99, 0.5, 5.0},    // 4.995 -> 5.00
                                           PriceCase{"VIP", 0.9, 9.5, 1, 9.5},
                                           PriceCase{"LS", 0.9, 9.99, 1, 9.99},
                                           PriceCase{"XS", 0.9, 8.25, 1, 8.25},
                                           PriceCase{"??", 0.9, 0, 1, 0}));

TEST_F(SaleBillTest, DeletedLineLeavesGapUnlessItWasTheLast) {
    addGoods(QStringLiteral("A1"), U("饼干"), 1);
    SaleBill s = newSale();
    for (int i = 0; i < 3; ++i)
        s.AddItem(QStringLiteral("A1"));
    ASSERT_TRUE(s.DeleteLine(2)); // line 3
    s.AddItem(QStringLiteral("A1"));
    EXPECT_EQ(s.line(2).xh, 3);

    ASSERT_TRUE(s.DeleteLine(1)); // line 2
    s.AddItem(QStringLiteral("A1"));
    EXPECT_EQ(s.line(2).xh, 4);
    EXPECT_EQ(s.hjje(), 3);

    while (!s.isEmpty())
        s.DeleteLine(0);
    EXPECT_EQ(s.nextLineNo(), 1);
    EXPECT_EQ(s.hjje(), 0);
    EXPECT_FALSE(s.DeleteLine(0));
}

TEST_F(SaleBillTest, AttachingRepricesEveryLineAndRemovingPutsListPriceBack) {
    addGoods(QStringLiteral("A1"), U("饼干"), 10);
    addGoods(QStringLiteral("A2"), U("牛奶"), 20);
    addMemberType(QStringLiteral("T1"), QStringLiteral("ZK"), 0.8, QStringLiteral("JE"), 10);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"), 5);
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    s.AddItem(QStringLiteral("A2"));
    setLine(s, 1, 1, 20, 0.5, 7); // a price changed by hand

    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    EXPECT_EQ(s.membercode(), QStringLiteral("M1"));
    EXPECT_EQ(s.member().typeName, U("类型T1"));
    EXPECT_EQ(s.member().scoreText(), QStringLiteral("5"));
    EXPECT_EQ(s.rules().jftype, QStringLiteral("JE"));
    // ZK 0.8 reprices both lines from list price, overriding the hand-set 7: 10 × 0.8 = 8 and 20 ×
    // 0.8 = 16.
    EXPECT_EQ(s.line(0).price, 8);
    EXPECT_EQ(s.line(1).price, 16);
    EXPECT_EQ(s.hjje(), 24);

    // Removal clears the rules to no type, factor 1 and rate 0, and returns every line to list
    // price, 10 + 20 = 30.
    ASSERT_TRUE(s.RemoveMember());
    EXPECT_FALSE(s.hasMember());
    EXPECT_EQ(s.membercode(), QString());
    EXPECT_EQ(s.rules().zktype, QString());
    EXPECT_EQ(s.rules().zkd, 1);
    EXPECT_EQ(s.rules().jfrate, 0);
    for (const SaleLine& l : s.lines()) {
        EXPECT_EQ(l.zkd, 1);
        EXPECT_EQ(l.price, l.price1);
    }
    EXPECT_EQ(s.hjje(), 30);
}

// A gift line is charged nothing whatever reprices the sale.
TEST_F(SaleBillTest, GiftLineStaysFreeWhenAMemberIsAttachedOrRemoved) {
    addGoods(QStringLiteral("A1"), U("饼干"), 10, 9);
    addMemberType(QStringLiteral("T1"), QStringLiteral("VIP"), 1, QStringLiteral("JE"), 10);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"));
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    s.AddItem(QStringLiteral("A1"));
    ASSERT_TRUE(MarkGift(s, 1));
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    EXPECT_EQ(s.line(1).opertype, U("赠送"));
    EXPECT_EQ(s.line(1).price1, 9);
    EXPECT_EQ(s.line(1).price, 0);
    EXPECT_EQ(s.line(1).je, 0);
    EXPECT_EQ(s.hjje(), 9);
    ASSERT_TRUE(s.RemoveMember());
    EXPECT_EQ(s.line(1).price, 0);
    EXPECT_EQ(s.hjje(), 10);
}

// A card that is gone, blocked or expired cannot be attached; today's last day
// of validity still counts.
TEST_F(SaleBillTest, BlockedExpiredOrMissingMembersAreRefused) {
    addGoods(QStringLiteral("A1"), U("饼干"), 10);
    addMemberType(QStringLiteral("T1"), QStringLiteral("ZK"), 0.5, QStringLiteral("JE"), 10);
    addMember(QStringLiteral("OK"), QStringLiteral("T1"));
    addMember(QStringLiteral("BL"), QStringLiteral("T1"));
    addMember(QStringLiteral("EX"), QStringLiteral("T1"));
    addMember(QStringLiteral("TD"), QStringLiteral("T1"));
    exec(QStringLiteral("update member set state=:s where membercode='BL'"), {{"s", U("禁用")}});
    // An overdate of yesterday at midnight makes EX expired. TD's overdate is today at midnight,
    // and it is still accepted.
    exec(QStringLiteral("update member set overdate=:d where membercode='EX'"),
         {{"d", QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")}});
    exec(QStringLiteral("update member set overdate=:d where membercode='TD'"),
         {{"d", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")}});
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));

    EXPECT_EQ(MemberRefusal(QStringLiteral("OK")), QString());
    EXPECT_EQ(MemberRefusal(QStringLiteral("TD")), QString());
    EXPECT_EQ(MemberRefusal(QStringLiteral("BL")), U("会员BL已禁用，不能使用"));
    EXPECT_EQ(MemberRefusal(QStringLiteral("EX")), U("会员EX已过期（有效期至") + yesterday + U("），不能使用"));
    EXPECT_EQ(MemberRefusal(QStringLiteral("NO")), U("会员NO不存在（可能已被删除）"));
    // With the second argument true a blocked card passes, but a missing one is still refused.
    EXPECT_EQ(MemberRefusal(QStringLiteral("BL"), true), QString()) << "a return still takes points back";
    EXPECT_EQ(MemberRefusal(QStringLiteral("NO"), true), U("会员NO不存在（可能已被删除）"));

    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    SaleMember blocked = picked(QStringLiteral("BL"));
    // A refused attach leaves the bill with no member and the line at list price 10. TD attaches
    // and the line drops to 10 × 0.5 = 5.
    EXPECT_FALSE(s.AttachMember(blocked));
    EXPECT_FALSE(s.hasMember());
    EXPECT_EQ(s.line(0).price, 10);
    EXPECT_TRUE(s.AttachMember(picked(QStringLiteral("TD"))));
    EXPECT_EQ(s.line(0).price, 5);
}

TEST_F(SaleBillTest, MemberTypeNotOnFileKeepsTheRulesItHad) {
    addMemberType(QStringLiteral("T1"), QStringLiteral("VIP"), 1, QStringLiteral("SP"), 0);
    SaleBill s = newSale();
    s.LoadMemberType(QStringLiteral("T1"));
    // An unknown type code leaves the VIP and SP rules loaded by the first call in place.
    s.LoadMemberType(QStringLiteral("NONE"));
    EXPECT_EQ(s.rules().zktype, QStringLiteral("VIP"));
    EXPECT_EQ(s.rules().jftype, QStringLiteral("SP"));
}

TEST_F(SaleBillTest, LineColours) {
    SaleLine l;
    l.sl = 1;
    l.zkd = 0.9;
    // A positive line with factor below 1 is drawn green. A negative quantity is drawn red and
    // cancels green, and quantity 1 at factor 1 is drawn neither.
    EXPECT_TRUE(l.drawnGreen());
    l.sl = -1; // red wins
    EXPECT_TRUE(l.drawnRed());
    EXPECT_FALSE(l.drawnGreen());
    l.sl = 1;
    l.zkd = 1;
    EXPECT_FALSE(l.drawnGreen() || l.drawnRed());
}

} // namespace

// Shift hand-over: the figures of an operator's sales since his previous
// hand-over (cash, card, a return, change), the record and the slip.

#include "pos/HandOver.h"

#include "PosFixture.h"
#include "lib/MyFun.h"
#include "pos/Checkout.h"
#include "pos/LineAdjust.h"
#include "pos/SaveSale.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from the PosTest fixture with two goods, A1 listed at 10 and A2 at 25, so every
// figure below is built from those prices.
class HandOverTest : public PosTest {
  protected:
    void SetUp() override {
        PosTest::SetUp();
        addGoods("A1", U("饼干"), 10);
        addGoods("A2", U("牛奶"), 25);
    }

    // Finds the card payment among the pay buttons by its skno. If there is none, it records a
    // non-fatal failure and returns a default-constructed PayType.
    PayType bank() {
        for (const PayType& t : LoadPayButtons())
            if (t.skno == "BANK")
                return t;
        ADD_FAILURE() << "no BANK button";
        return {};
    }

    // A sale of the items (a negative count: a return line), paid with card then cash.
    void sell(std::initializer_list<std::pair<const char*, int>> items, double card, double cash) {
        // Each item is rung up once. A negative count first turns the line into a return, and only
        // a count other than one is then set through ApplyQuantity with its absolute value, so -1
        // stays a one-unit return.
        SaleBill s = newSale();
        for (const auto& [spno, n] : items) {
            const int i = s.AddItem(spno);
            if (n < 0) {
                ASSERT_TRUE(MarkReturn(s, i));
            }
            if (std::abs(n) != 1) {
                ASSERT_TRUE(ApplyQuantity(s, i, 1, std::abs(n)));
            }
        }
        // The card part is paid first, and cash is tendered only if the card left the sale unpaid,
        // so a card payment of at least the total needs no cash step.
        Checkout c(s);
        if (card != 0)
            c.PayWith(bank(), card);
        if (!c.isPaid()) {
            ASSERT_TRUE(c.CashAndConfirm(cash));
        }
        // ASSERT in a void helper returns only from the helper, stopping this sale with the save's
        // message.
        const SaveResult r = SaveSale(s, c);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }

    // The shift of the fixture: four sales and a return by admin, one sale by another cashier.
    void shift() {
        exec("update sktype set zlflag='F' where skno='BANK'"); // the card gives change
        sell({{"A1", 2}}, 0, 50);           // 20.00: cash 50, change 30
        sell({{"A2", 1}}, 25, 0);           // 25.00 by card
        sell({{"A1", 1}, {"A2", 1}}, 20, 20); // 35.00: card 20, cash 20, change 5
        sell({{"A1", -1}}, 0, -10);         // return: 10.00 paid out in cash
        sell({{"A2", 1}}, 30, 0);           // 25.00: card 30, change 5 in cash
        // The sale rung up under operator 002 must not count in admin's figures. The operator is
        // switched back so that later calls act as 001 again.
        CurOperNo = "002";
        CurOperName = U("李收银");
        sell({{"A2", 4}}, 0, 100); // not admin's
        CurOperNo = "001";
        CurOperName = "admin";
    }
};

// shift() saves six bills, so admin's range runs from 0 (no earlier hand-over) to 6, the last bill
// saved, even though that bill belongs to the other operator.
TEST_F(HandOverTest, FiguresOfTheShiftByPaymentType) {
    shift();
    const HandOverFigures f = ComputeHandOver("001", "admin");
    EXPECT_TRUE(f.first);
    EXPECT_EQ(f.fromPid, 0);
    EXPECT_EQ(f.toPid, 6);
    EXPECT_EQ(f.saleCount, 4);
    // The sales are 20 + 25 + 35 + 25 = 105. The return is counted apart from them, so total() =
    // 105 - 10 = 95.
    EXPECT_DOUBLE_EQ(f.saleAmount, 105.00);
    EXPECT_EQ(f.returnCount, 1);
    EXPECT_DOUBLE_EQ(f.returnAmount, -10.00);
    EXPECT_DOUBLE_EQ(f.total(), 95.00);
    ASSERT_EQ(f.payments.size(), 2);
    EXPECT_EQ(f.payments[0].skname, U("现金"));
    EXPECT_DOUBLE_EQ(f.payments[0].skje, 20.00); // 20 + 15 - 10 - 5
    EXPECT_EQ(f.payments[1].skname, U("银行卡"));
    EXPECT_DOUBLE_EQ(f.payments[1].skje, 75.00); // 25 + 20 + 30
    EXPECT_DOUBLE_EQ(f.change, 40.00);           // 30 + 5 + 5
    EXPECT_DOUBLE_EQ(f.cashTaken(), 60.00);      // 50 + 20 - 10
    EXPECT_DOUBLE_EQ(f.cashExpected, 20.00);     // cash taken less change paid
    // The shift's start time is the date of admin's first bill, pid 1.
    EXPECT_EQ(f.sdate, scalar("select djdate from djm where pid=1").toDateTime());

    // The other operator's one sale of four A2 at 25, paid in cash, makes his expected cash 100.
    const HandOverFigures other = ComputeHandOver("002", U("李收银"));
    EXPECT_EQ(other.saleCount, 1);
    EXPECT_DOUBLE_EQ(other.cashExpected, 100.00);
    EXPECT_EQ(count("jbjl"), 0) << "computing writes nothing";
}

// A bill opened before the hand-over but saved after it is counted in the next shift's figures, so
// what decides the shift is when a bill is saved.
TEST_F(HandOverTest, RecordedHandOverStartsTheNextShift) {
    shift();
    SaleBill begun = newSale(); // rung up before the hand-over, paid after it
    begun.AddItem("A1");

    const HandOverFigures r = RecordHandOver("001", "admin");
    // pid here is the id of the hand-over record in jbjl, not a bill pid. Each operator keeps his
    // own last one, and 002 has none yet.
    EXPECT_EQ(r.pid, 1);
    EXPECT_EQ(LastHandOverPid("001"), 1);
    EXPECT_EQ(LastHandOverPid("002"), 0);
    // One jbjl row holds admin's figures exactly as ComputeHandOver gave them above.
    EXPECT_EQ(scalar("select group_concat(operno || ':' || opername || ':' || frompid || ':' || topid || ':' || xscount "
                     "|| ':' || xsje || ':' || thcount || ':' || thje || ':' || hjje || ':' || zlje || ':' || xjje) "
                     "from jbjl")
                  .toString(),
              "001:admin:0:6:4:105.0:1:-10.0:95.0:40.0:20.0");
    // jbsk holds one row per payment type, numbered from 1 in the same order as payments.
    EXPECT_EQ(scalar("select group_concat(xh || ':' || skno || ':' || skje, ' ') from jbsk").toString(),
              "1:CASH:20.0 2:BANK:75.0");
    const HandOverFigures stored = StoredHandOver(1);
    EXPECT_EQ(BuildHandOverSlip(32, stored), BuildHandOverSlip(32, r)) << "the record reprints the same slip";

    // The next shift: nothing yet, then the sale begun before and one more.
    HandOverFigures next = ComputeHandOver("001", "admin");
    // After a record, first is false and the new shift starts where the last one ended: fromPid is
    // the previous toPid and sdate is the previous edate.
    EXPECT_FALSE(next.first);
    EXPECT_EQ(next.fromPid, 6);
    EXPECT_EQ(next.sdate, r.edate);
    EXPECT_EQ(next.billCount(), 0);
    EXPECT_TRUE(next.payments.isEmpty());
    // Saving the begun sale now puts it in the next shift. A1 at 10 in cash plus A2 at 25 by card
    // make 35 sold and 10 cash expected.
    Checkout c(begun);
    ASSERT_TRUE(c.CashAndConfirm(10));
    ASSERT_TRUE(SaveSale(begun, c).ok);
    sell({{"A2", 1}}, 25, 0);
    next = ComputeHandOver("001", "admin");
    EXPECT_EQ(next.saleCount, 2);
    EXPECT_DOUBLE_EQ(next.saleAmount, 35.00);
    EXPECT_DOUBLE_EQ(next.cashExpected, 10.00);
    // Admin's second record gets id 2. 002's first record counts only his one sale.
    EXPECT_EQ(RecordHandOver("001", "admin").pid, 2);
    EXPECT_EQ(RecordHandOver("002", U("李收银")).saleCount, 1) << "each operator has his own shifts";
}

// Fixed start and end times keep the slip independent of the clock. GbkLength counts each Chinese
// character as two columns, so every figure line pads to 32.
TEST_F(HandOverTest, SlipAtWidth32) {
    shift();
    HandOverFigures f = ComputeHandOver("001", "admin");
    f.edate = QDateTime(QDate(2024, 3, 5), QTime(18, 0, 0));
    f.sdate = QDateTime(QDate(2024, 3, 5), QTime(8, 30, 5));
    const QStringList lines = BuildHandOverSlip(32, f);
    const QString eq(32, u'=');
    const QStringList expected = {
        QString(13, u' ') + U("交班单") + QString(13, u' '),
        U("操作员:admin(001)") + QString(15, u' '),
        U("首笔时间:2024-03-05 08:30:05") + QString(4, u' '),
        U("交班时间:2024-03-05 18:00:00") + QString(4, u' '),
        eq,
        U("销售笔数") + QString(23, u' ') + "4",
        U("销售金额") + QString(18, u' ') + "105.00",
        U("退货笔数") + QString(23, u' ') + "1",
        U("退货金额") + QString(18, u' ') + "-10.00",
        U("合计金额") + QString(19, u' ') + "95.00",
        QString(12, u'=') + U("收款方式") + QString(12, u'='),
        U("现金") + QString(23, u' ') + "20.00",
        U("银行卡") + QString(21, u' ') + "75.00",
        eq,
        U("现金收入") + QString(19, u' ') + "60.00",
        U("找零支出") + QString(19, u' ') + "40.00",
        U("应有现金") + QString(19, u' ') + "20.00",
        QString(),
        U("交班人签字:"),
        QString(),
        U("接班人签字:"),
    };
    EXPECT_EQ(lines, expected) << lines.join(u'\n').toStdString();
    // Only the first 17 lines, up to the expected cash, are full width. The blank lines and the
    // signature lines are not padded.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(GbkLength(lines[i]), 32) << i;
    // With first false, the third line shows the previous hand-over's time under another label
    // instead of the first bill's time.
    f.first = false;
    EXPECT_EQ(BuildHandOverSlip(32, f)[2], U("上次交班:2024-03-05 08:30:05") + QString(4, u' '));
}

// With no bills the hand-over is still recorded. sdate stays invalid, so the slip prints a dash
// for the start time, and no payment rows are written.
TEST_F(HandOverTest, AnEmptyShiftHandsOverZeros) {
    const HandOverFigures f = RecordHandOver("001", "admin");
    EXPECT_EQ(f.billCount(), 0);
    EXPECT_FALSE(f.sdate.isValid());
    EXPECT_DOUBLE_EQ(f.cashExpected, 0);
    EXPECT_EQ(BuildHandOverSlip(32, f)[2], U("首笔时间:-") + QString(22, u' '));
    EXPECT_EQ(count("jbsk"), 0);
}

TEST_F(HandOverTest, AFailedRecordLeavesNothing) {
    shift();
    // Making every jbsk insert fail shows the record is all or nothing: RecordHandOver throws, no
    // jbjl row remains, and the next compute still sees no earlier hand-over.
    exec("create trigger no_pay before insert on jbsk begin select raise(abort, 'disk full'); end");
    EXPECT_ANY_THROW(RecordHandOver("001", "admin"));
    EXPECT_EQ(count("jbjl"), 0);
    EXPECT_TRUE(ComputeHandOver("001", "admin").first);
}

// Dropping the hand-over tables and the menu entry makes the database look as if it had none.
// Connect must add them back.
TEST_F(HandOverTest, AnOlderDatabaseGetsTheTablesAndTheTillButton) {
    exec("drop table jbsk");
    exec("drop table jbjl");
    exec("delete from menus2 where funccode='JB'");
    exec("update menus2 set hotkey='F11' where funccode='CLEAR'"); // the shop's own keys
    dm->Connect(dbPath());
    // Connect recreates both tables and jbjl_operno.
    EXPECT_EQ(count("sqlite_master where name in ('jbjl', 'jbsk', 'jbjl_operno')"), 3);
    // The added menu entry gets funcid 13, an empty hot key and flag 0.
    EXPECT_EQ(scalar("select funcid || ':' || funcname || ':' || hotkey || ':' || flag from menus2 where funccode='JB'")
                  .toString(),
              U("13:交班::0")) << "F11 is taken: no hot key";
    EXPECT_EQ(RecordHandOver("001", "admin").pid, 1);
    // A second Connect finds everything present and adds no second menu entry.
    dm->Connect(dbPath()); // nothing more to do
    EXPECT_EQ(count("menus2 where funccode='JB'"), 1);
}

} // namespace

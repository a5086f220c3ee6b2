/*
 * Tests holding a sale aside, recalling it, and loading a saved sale back as a whole-sale return.
 * HoldSale writes the sale's head to djm3 and its lines to djd3, then empties the sale. RecallSale
 * copies a held sale into an empty sale and deletes the held rows. Triggers make a write fail
 * part-way to show that both leave the tables and the sale as they were. LoadReturnLines fills an
 * empty sale with a saved bill's lines negated, and saving that return reverses stock, payments,
 * spending and points.
 */
#include "pos/HeldBill.h"

#include "PosFixture.h"
#include "db/Query.h"
#include "pos/Checkout.h"
#include "pos/LineAdjust.h"
#include "pos/ReturnLoad.h"
#include "pos/SaveSale.h"

#include <gtest/gtest.h>

namespace {

// M1 is on type T1, so any sale with M1 attached prices goods at 0.8 of list.
class HeldBillTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        addGoods(QStringLiteral("A1"), U("饼干"), 10);
        addGoods(QStringLiteral("A2"), U("牛奶"), 25);
        addGoods(QStringLiteral("A3"), U("面包"), 6);
        addMemberType(QStringLiteral("T1"), QStringLiteral("ZK"), 0.8, QStringLiteral("JE"), 10);
        addMember(QStringLiteral("M1"), QStringLiteral("T1"), 12);
    }

    // A sale of lines 1, 3, 4 (line 2 deleted) for member M1, one line adjusted.
    SaleBill heldSale() {
        SaleBill s = newSale();
        EXPECT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
        s.AddItem(QStringLiteral("A1"));
        s.AddItem(QStringLiteral("A2"));
        s.AddItem(QStringLiteral("A2"));
        s.AddItem(QStringLiteral("A3"));
        s.DeleteLine(1);
        EXPECT_TRUE(ApplyQuantity(s, 1, 1, 3));
        EXPECT_TRUE(MarkGift(s, 2));
        return s;
    }

    // Returns the row counts of djm3 and djd3 joined by a bar, so one comparison checks both
    // tables.
    QString heldTables() {
        Query q(dm->conn);
        QStringList parts;
        for (const char* sql : {"select count(*) from djm3", "select count(*) from djd3"}) {
            q.setSql(QString::fromLatin1(sql));
            q.open();
            parts << q.field(0).toString();
        }
        return parts.join(u'|');
    }
};

TEST_F(HeldBillTest, HoldStoresRenumberedLinesAndStartsNewSale) {
    SaleBill s = heldSale();
    const double total = s.hjje();
    // On success the sale is emptied and its member detached, so the till starts a fresh sale.
    const HoldResult r = HoldSale(s);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, U("挂单成功"));
    EXPECT_EQ(r.heldId, 1);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.hasMember());

    Query q(dm->conn);
    q.setSql(QStringLiteral("select pid, djtype, djno, djdate, psn_dj, hjje, membercode, score, skje from djm3"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // A held head has djtype 203, with djno, skje and score left null. djdate is stored as text of
    // 19 characters.
    EXPECT_EQ(q.field("djtype").toString(), QStringLiteral("203"));
    EXPECT_FALSE(q.field("djno").isValid());
    EXPECT_FALSE(q.field("skje").isValid());
    EXPECT_FALSE(q.field("score").isValid());
    EXPECT_EQ(q.field("psn_dj").toString(), QStringLiteral("admin"));
    EXPECT_EQ(q.field("membercode").toString(), QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(q.field("hjje").toDouble(), total);
    EXPECT_EQ(q.field("djdate").toString().size(), 19);

    q.setSql(QStringLiteral("select xh, spno, sl, price1, zkd, price, je, opertype from djd3 order by xh"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    // The lines are renumbered 1 to 3 after the deletion, and each keeps the 0.8 factor. The gift
    // keeps its list price and factor, but its price and je are 0.
    const struct {
        int xh;
        const char* spno;
        double sl, price1, zkd, price, je;
        const char* kind;
    } rows[] = {{1, "A1", 1, 10, 0.8, 8, 8, "销售"}, {2, "A2", 3, 25, 0.8, 20, 60, "销售"}, {3, "A3", 1, 6, 0.8, 0, 0, "赠送"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.xh);
        EXPECT_EQ(q.field("xh").toInt(), r.xh);
        EXPECT_EQ(q.field("spno").toString(), QString::fromLatin1(r.spno));
        EXPECT_DOUBLE_EQ(q.field("sl").toDouble(), r.sl);
        EXPECT_DOUBLE_EQ(q.field("price1").toDouble(), r.price1);
        EXPECT_DOUBLE_EQ(q.field("zkd").toDouble(), r.zkd);
        EXPECT_DOUBLE_EQ(q.field("price").toDouble(), r.price);
        EXPECT_DOUBLE_EQ(q.field("je").toDouble(), r.je);
        EXPECT_EQ(q.field("opertype").toString(), U(r.kind));
        q.next();
    }

    // A second held sale gets the next id.
    SaleBill t = newSale();
    t.AddItem(QStringLiteral("A1"));
    // Held ids continue from the last one.
    EXPECT_EQ(HoldSale(t).heldId, 2);
}

TEST_F(HeldBillTest, RecallRestoresLinesAndMemberAndRemovesTheHeldSale) {
    SaleBill s = heldSale();
    const QList<SaleLine> held = s.lines();
    ASSERT_TRUE(HoldSale(s).ok);
    SaleBill other = newSale(); // a second held sale stays
    other.AddItem(QStringLiteral("A3"));
    ASSERT_TRUE(HoldSale(other).ok);

    exec(QStringLiteral("update goods set lsprice=99")); // recalled lines keep their held values
    SaleBill r = newSale();
    // The recalled sale keeps the number and date it was opened with. Only the lines and the
    // member come from the held sale.
    const QString number = r.djno();
    const QDateTime date = r.djdate();
    const RecallResult rr = RecallSale(r, 1);
    ASSERT_TRUE(rr.ok) << rr.message.toStdString();
    ASSERT_EQ(r.lineCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // xh is renumbered from 1 in the recalled sale as well.
        EXPECT_EQ(r.line(i).xh, i + 1);
        EXPECT_EQ(r.line(i).spno, held[i].spno);
        EXPECT_EQ(r.line(i).sl, held[i].sl);
        EXPECT_EQ(r.line(i).price1, held[i].price1);
        EXPECT_EQ(r.line(i).zkd, held[i].zkd);
        EXPECT_EQ(r.line(i).price, held[i].price);
        EXPECT_EQ(r.line(i).je, held[i].je);
        EXPECT_EQ(r.line(i).opertype, held[i].opertype);
        EXPECT_EQ(r.line(i).spname, held[i].spname);
    }
    // 68 is the held total, not a total at the new list price of 99.
    EXPECT_EQ(r.hjje(), 68);
    EXPECT_EQ(r.djno(), number);
    EXPECT_EQ(r.djdate(), date);
    EXPECT_EQ(r.membercode(), QStringLiteral("M1"));
    EXPECT_EQ(r.member().name, U("会员M1"));
    EXPECT_EQ(r.member().typeName, U("类型T1"));
    EXPECT_EQ(r.member().scoreText(), QStringLiteral("12"));
    EXPECT_EQ(r.rules().jftype, QStringLiteral("JE"));
    r.AddItem(QStringLiteral("A1")); // priced by the member's type
    // The new line uses today's list price, 99 × 0.8 = 79.2, which shows M1's rules were reloaded
    // along with the member.
    EXPECT_DOUBLE_EQ(r.line(3).price, 79.2);

    // Only held sale 1 is removed. The other held sale, one head and one line, stays.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from djm3 where pid=1")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from djd3 where pid=1")).toInt(), 0);
    EXPECT_EQ(heldTables(), QStringLiteral("1|1"));
}

TEST_F(HeldBillTest, RecallIsRefusedOnSaleWithLinesOrUnknownId) {
    SaleBill s = heldSale();
    ASSERT_TRUE(HoldSale(s).ok);
    SaleBill busy = newSale();
    busy.AddItem(QStringLiteral("A1"));
    // A sale that already has lines is refused, so a recall never mixes two sales.
    EXPECT_FALSE(RecallSale(busy, 1).ok);
    SaleBill empty = newSale();
    const RecallResult missing = RecallSale(empty, 7);
    EXPECT_FALSE(missing.ok);
    // An unknown id fails with an empty message and leaves the sale empty.
    EXPECT_EQ(missing.message, QString());
    EXPECT_TRUE(empty.isEmpty());
    // Neither refusal touches the held tables.
    EXPECT_EQ(heldTables(), QStringLiteral("1|3"));
    EXPECT_FALSE(HoldSale(empty).ok); // nothing to hold
    EXPECT_EQ(heldTables(), QStringLiteral("1|3"));
}

TEST_F(HeldBillTest, HoldFailingPartWayLeavesNothingHeldAndTheSaleOnScreen) {
    SaleBill s = heldSale();
    exec(QStringLiteral("create trigger fail_djd3 before insert on djd3 when new.xh=3 "
                        "begin select raise(abort, 'disk full'); end"));
    const HoldResult r = HoldSale(s);
    EXPECT_FALSE(r.ok);
    // The result carries the database's error text.
    EXPECT_EQ(r.message, QStringLiteral("disk full"));
    // Nothing written before the failure remains and no transaction is left open. The sale keeps
    // its lines and member so it can be held again.
    EXPECT_EQ(heldTables(), QStringLiteral("0|0"));
    EXPECT_EQ(s.lineCount(), 3);
    EXPECT_EQ(s.membercode(), QStringLiteral("M1"));
    EXPECT_FALSE(dm->conn.inTransaction());
}

TEST_F(HeldBillTest, RecallFailingPartWayKeepsTheHeldSaleAndTheEmptyScreen) {
    SaleBill s = heldSale();
    ASSERT_TRUE(HoldSale(s).ok);
    // The lines are deleted first; removing the master fails.
    exec(QStringLiteral("create trigger fail_djm3 before delete on djm3 "
                        "begin select raise(abort, 'locked'); end"));
    SaleBill r = newSale();
    const RecallResult rr = RecallSale(r, 1);
    EXPECT_FALSE(rr.ok);
    EXPECT_EQ(rr.message, QStringLiteral("locked"));
    // The target sale stays empty with no member, and the held head and all three lines are
    // intact, so the lines deleted before the failure were restored.
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.hasMember());
    EXPECT_EQ(heldTables(), QStringLiteral("1|3"));

    exec(QStringLiteral("drop trigger fail_djm3"));
    // The same empty sale can recall the held sale once the trigger is gone.
    EXPECT_TRUE(RecallSale(r, 1).ok);
    EXPECT_EQ(r.lineCount(), 3);
}

TEST_F(HeldBillTest, RecalledCardNotOnFileStaysOnTheSaleAndCheckoutRefusesIt) {
    SaleBill s = heldSale();
    ASSERT_TRUE(HoldSale(s).ok);
    // With every member row gone, the recall still restores the code M1, but no name or discount
    // rules can be loaded for it.
    exec(QStringLiteral("delete from member"));
    SaleBill r = newSale();
    ASSERT_TRUE(RecallSale(r, 1).ok);
    // One field: the card the bill would store is the card the save would credit.
    EXPECT_EQ(r.membercode(), QStringLiteral("M1"));
    EXPECT_EQ(r.member().code, QStringLiteral("M1"));
    EXPECT_EQ(r.member().name, QString());
    EXPECT_EQ(r.rules().zktype, QString());
    // CheckoutBlocker refuses the sale until the member is cleared.
    EXPECT_EQ(CheckoutBlocker(r).message, U("会员M1不存在（可能已被删除）；请按“刷会员”清除本单会员后再结账"));
}

// The held sale's member decides what the recalled sale has: none clears a
// member attached to the empty sale first, a card replaces it; the bill and the
// credit then name the same member.
TEST_F(HeldBillTest, RecallReplacesTheMemberAttachedToTheEmptySale) {
    // M2's type halves prices, so an A1 at 10 shows whether M2's rules are still in force.
    addMemberType(QStringLiteral("T2"), QStringLiteral("ZK"), 0.5, QStringLiteral("JE"), 1);
    addMember(QStringLiteral("M2"), QStringLiteral("T2"), 0);
    SaleBill plain = newSale();
    plain.AddItem(QStringLiteral("A1"));
    ASSERT_TRUE(HoldSale(plain).ok); // held id 1, no member
    SaleBill s = heldSale();
    ASSERT_TRUE(HoldSale(s).ok); // held id 2, member M1

    SaleBill r = newSale();
    ASSERT_TRUE(r.AttachMember(picked(QStringLiteral("M2"))));
    // Held sale 1 has no member, so the recall clears M2 and its rules with it.
    ASSERT_TRUE(RecallSale(r, 1).ok);
    EXPECT_FALSE(r.hasMember());
    EXPECT_EQ(r.membercode(), QString());
    EXPECT_EQ(r.rules().zktype, QString());
    r.AddItem(QStringLiteral("A1")); // at list price, not M2's half price
    EXPECT_EQ(r.line(1).price, 10);
    Checkout c(r);
    ASSERT_TRUE(c.CashAndConfirm(20));
    ASSERT_TRUE(SaveSale(r, c).ok);
    // Saved with no member, the bill stores none, and M2's hjje stays null instead of being
    // updated.
    EXPECT_EQ(scalar(QStringLiteral("select membercode from djm")).toString(), QString());
    EXPECT_FALSE(scalar(QStringLiteral("select hjje from member where membercode='M2'")).isValid())
        << "M2 is credited nothing";

    SaleBill r2 = newSale();
    ASSERT_TRUE(r2.AttachMember(picked(QStringLiteral("M2"))));
    // Held sale 2 brings M1 back in place of M2, with T1's 0.8 factor.
    ASSERT_TRUE(RecallSale(r2, 2).ok);
    EXPECT_EQ(r2.membercode(), QStringLiteral("M1"));
    EXPECT_EQ(r2.member().name, U("会员M1"));
    EXPECT_EQ(r2.rules().zkd, 0.8);
}

TEST_F(HeldBillTest, WholeSaleReturnNegatesTheStoredLines) {
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    setLine(s, 0, 2, 10, 0.9, 9);
    s.AddItem(QStringLiteral("A3"));
    ASSERT_TRUE(MarkGift(s, 1));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(18));
    const SaveResult saved = SaveSale(s, c);
    ASSERT_TRUE(saved.ok);

    SaleBill back = newSale();
    back.AddItem(QStringLiteral("A2"));
    // A sale that already has lines is refused with a message and left as it was.
    EXPECT_EQ(LoadReturnLines(back, saved.pid), U("请先清空商品"));
    EXPECT_EQ(back.lineCount(), 1);

    // NewBill empties the sale, after which the load succeeds and returns an empty message.
    back.NewBill();
    EXPECT_EQ(LoadReturnLines(back, saved.pid), QString());
    ASSERT_EQ(back.lineCount(), 2);
    // Quantities are negated while list price, factor and price stay as sold, so je = -2 × 9 =
    // -18. The gift line stays a gift at 0.
    EXPECT_EQ(back.line(0).sl, -2);
    EXPECT_EQ(back.line(0).price1, 10);
    EXPECT_EQ(back.line(0).zkd, 0.9);
    EXPECT_EQ(back.line(0).price, 9);
    EXPECT_EQ(back.line(0).je, -18);
    EXPECT_EQ(back.line(0).opertype, U("销售"));
    EXPECT_EQ(back.line(1).opertype, U("赠送"));
    EXPECT_EQ(back.line(1).je, 0);
    EXPECT_EQ(back.hjje(), -18);
    EXPECT_FALSE(back.hasMember());
    // returnOf links the return to the sold bill's pid.
    EXPECT_EQ(back.returnOf(), saved.pid);

    // Refunded and saved: the counter goes back down.
    Checkout refund(back);
    // CashPreset offers the amount due on the return, so the refund is paid out in cash.
    ASSERT_TRUE(refund.CashAndConfirm(refund.CashPreset()));
    ASSERT_TRUE(SaveSale(back, refund).ok);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select lssl from bala where spno='A1'")).toDouble(), 0);
    // The sale's 18 and the refund's -18 cancel out in djsk.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select sum(skje) from djsk")).toDouble(), 0);
}

// A member's sale taken back whole carries the member: saving the return takes
// back the spending and the points the sale earned, and never more points.
TEST_F(HeldBillTest, WholeSaleReturnOfAMembersSaleTakesBackPointsAndSpending) {
    SaleBill s = newSale();
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1")))); // ZK 0.8, one point per 10
    s.AddItem(QStringLiteral("A2")); // 20.00
    s.AddItem(QStringLiteral("A2"));
    s.AddItem(QStringLiteral("A3"));
    // Two A2 at 20 plus a free A3 give 40, and at one point per 10 the sale earns 4.
    ASSERT_TRUE(MarkGift(s, 2));
    ASSERT_EQ(s.hjje(), 40);
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(40));
    const SaveResult sold = SaveSale(s, c);
    ASSERT_TRUE(sold.ok);
    ASSERT_EQ(sold.points, 4);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjscore from member where membercode='M1'")).toDouble(), 4);

    // The member's type changed meanwhile: the lines keep the prices they were sold at.
    exec(QStringLiteral("update membertype set zkd=0.5"));
    SaleBill back = newSale();
    // The return carries M1 and is priced from the stored lines, -2 × 20 = -40, even though T1 now
    // gives 0.5.
    ASSERT_EQ(LoadReturnLines(back, sold.pid), QString());
    EXPECT_EQ(back.membercode(), QStringLiteral("M1"));
    EXPECT_EQ(back.member().name, U("会员M1"));
    EXPECT_EQ(back.hjje(), -40);
    EXPECT_EQ(back.line(0).price, 20);
    Checkout refund(back);
    ASSERT_TRUE(refund.CashAndConfirm(0)); // the cash box left empty: the refund is paid out in cash
    const SaveResult returned = SaveSale(back, refund);
    ASSERT_TRUE(returned.ok) << returned.message.toStdString();
    // Saving takes back the 4 points and the 40 spent, stores M1 on the return bill, and records
    // -40 in djsk.
    EXPECT_EQ(returned.points, -4);
    EXPECT_EQ(scalar(QStringLiteral("select membercode from djm where pid=:p"), {{"p", returned.pid}}).toString(),
              QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjscore from member where membercode='M1'")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjje from member where membercode='M1'")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select skje from djsk where pid=:p"), {{"p", returned.pid}}).toDouble(),
                     -40);
}

// The sale is paid only by card, which earns no points, so it earns 0.
TEST_F(HeldBillTest, ReturnTakesBackNoMorePointsThanTheSaleEarned) {
    exec(QStringLiteral("update sktype set jfflag='T' where skno='BANK'")); // the card earns no points
    SaleBill s = newSale();
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    s.AddItem(QStringLiteral("A2"));
    Checkout c(s);
    // bank stays default-constructed if no BANK button is found.
    PayType bank;
    for (const PayType& t : LoadPayButtons())
        if (t.skno == QLatin1String("BANK"))
            bank = t;
    ASSERT_TRUE(c.PayWith(bank, 20));
    const SaveResult sold = SaveSale(s, c);
    ASSERT_TRUE(sold.ok);
    EXPECT_EQ(sold.points, 0);

    SaleBill back = newSale();
    ASSERT_EQ(LoadReturnLines(back, sold.pid), QString());
    Checkout refund(back);
    ASSERT_TRUE(refund.CashAndConfirm(refund.CashPreset())); // refunded in cash, which earns points
    const SaveResult returned = SaveSale(back, refund);
    ASSERT_TRUE(returned.ok);
    // Cash counts for points, yet the return takes back at most what the sale earned, which was 0.
    EXPECT_EQ(returned.points, 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjscore from member where membercode='M1'")).toDouble(), 0);
}

} // namespace

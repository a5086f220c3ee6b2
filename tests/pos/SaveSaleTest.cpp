/*
 * Tests for saving a sale: each test builds a SaleBill, closes a Checkout against it, calls
 * SaveSale and then reads back the bill master (djm), its lines (djd) and payments (djsk), the
 * numbering row in djparams, the member's hjscore and hjje, and the stock counter lssl in bala.
 * Refused or failed saves are checked by comparing snapshot() strings taken before and after,
 * together with the sale's state and whether a transaction is left open. RememberPoints must run
 * before SaveSale so that SaleResultTitle can show the sale's points afterwards. SavePointsTest
 * runs one table of points rules through a real save, and PointsRounding checks RoundPoints
 * directly.
 */
#include "pos/SaveSale.h"

#include "PosFixture.h"
#include "db/Query.h"
#include "lib/DBFun.h"
#include "pos/Checkout.h"
#include "pos/LineAdjust.h"
#include "pos/Points.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

// Every test starts from the PosTest database with goods A1 and A2; in the tests below, A1 costs
// 10 and A2 costs 25 before any member discount.
class SaveSaleTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        addGoods(QStringLiteral("A1"), U("饼干"), 10, 9, 8, 1.5);
        addGoods(QStringLiteral("A2"), U("牛奶"), 25, 20, 18, 0.25);
    }

    // Looks up a pay button by its skno among LoadPayButtons. A missing button records a non-fatal
    // failure and returns a default PayType, so the test goes on and fails at its own checks.
    PayType type(const QString& skno) {
        for (const PayType& t : LoadPayButtons())
            if (t.skno == skno)
                return t;
        ADD_FAILURE() << "no button " << skno.toStdString();
        return {};
    }

    // Everything a save may touch, to compare before and after.
    QString snapshot() {
        Query q(dm->conn);
        QStringList parts;
        // Covers the bill counts, the sale numbering, every member's totals and every stock
        // counter; the ordered rows keep the string stable between calls.
        for (const char* sql :
             {"select count(*) from djm", "select count(*) from djd", "select count(*) from djsk",
              "select maxno from djparams where djtype='203'",
              "select membercode, hjscore, hjje from member order by membercode",
              "select spno, lssl from bala order by spno"}) {
            q.setSql(QString::fromLatin1(sql));
            q.open();
            for (const auto& row : q.rows())
                for (const QVariant& v : row)
                    parts << (v.isValid() ? v.toString() : QStringLiteral("n"));
        }
        // Joining everything into one string lets one EXPECT_EQ show that a refused save wrote
        // nothing at all.
        return parts.join(u'|');
    }
};

TEST_F(SaveSaleTest, SavedSaleIsStoredWholeAndBecomesReadOnly) {
    addMemberType(QStringLiteral("T1"), QStringLiteral("ZK"), 0.9, QStringLiteral("JE"), 10);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"), 7);
    exec(QStringLiteral("insert into bala(spno, qcsl, lssl) values('A1', 100, 4)"));
    exec(QStringLiteral("insert into sktype(skno, skname, xh, shift, hotkey, stopflag, jfflag, zlflag, btnflag, sysflag) "
                        "values('JQ', :n, 3, '', 'F9', 'F', 'T', 'F', 'T', 'F')"),
         {{"n", U("礼券")}});

    SaleBill s = newSale();
    const QString shownNo = s.djno();
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    s.AddItem(QStringLiteral("A1")); // 9.00
    s.AddItem(QStringLiteral("A2")); // 22.50
    s.AddItem(QStringLiteral("A1"));
    ASSERT_TRUE(ApplyQuantity(s, 2, 1, 3)); // 27.00
    s.AddItem(QStringLiteral("A2"));
    // Index 1 is the second line (the first A2), so 9 + 27 + 22.5 = 58.5 remain with their
    // original xh values 1, 3 and 4.
    ASSERT_TRUE(s.DeleteLine(1)); // lines 1, 3, 4 remain
    ASSERT_EQ(s.hjje(), 58.5);

    Checkout c(s);
    // 30 by card does not cover 58.50, so the checkout stays open and returns false.
    ASSERT_FALSE(c.PayWith(type(QStringLiteral("BANK")), 30));
    ASSERT_TRUE(c.CashAndConfirm(40)); // cash 40 for the 28.50 left: net 28.50, change 11.50
    const PointsSnapshot before = RememberPoints(s);

    const SaveResult r = SaveSale(s, c);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // On an empty database the first save takes id 1 and number 1.
    EXPECT_EQ(r.pid, 1);
    EXPECT_EQ(r.djno, QStringLiteral("LS00000001"));
    EXPECT_EQ(shownNo, r.djno);
    // Points: (30 + 28.50) / 10 = 5.85 -> 6.
    ASSERT_TRUE(r.points.has_value());
    EXPECT_EQ(*r.points, 6);

    Query q(dm->conn);
    q.setSql(QStringLiteral("select * from djm"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("pid").toInt(), 1);
    EXPECT_EQ(q.field("djtype").toString(), QStringLiteral("203"));
    EXPECT_EQ(q.field("djno").toString(), QStringLiteral("LS00000001"));
    EXPECT_EQ(q.field("djdate").toString(), s.djdate().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(q.field("psn_dj").toString(), QStringLiteral("admin"));
    EXPECT_EQ(q.field("membercode").toString(), QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(q.field("hjje").toDouble(), 58.5);
    // skje is everything received (30 card + 40 cash = 70) and zlje the change. The cash row
    // stores only its net 28.50, so 70 - 11.50 = 30 + 28.50.
    EXPECT_DOUBLE_EQ(q.field("skje").toDouble(), 70);
    EXPECT_DOUBLE_EQ(q.field("zlje").toDouble(), 11.5);
    EXPECT_DOUBLE_EQ(q.field("score").toDouble(), 6);

    q.setSql(QStringLiteral("select xh, spno, sl, price1, zkd, price, je, opertype from djd where pid=1 order by xh"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    // The expected lines keep the gap left by the deleted xh 2. zkd 0.9 is the member type's
    // discount: 10 × 0.9 = 9 and 25 × 0.9 = 22.5.
    const struct {
        int xh;
        const char* spno;
        double sl, price1, zkd, price, je;
    } lines[] = {{1, "A1", 1, 10, 0.9, 9, 9}, {3, "A1", 3, 10, 0.9, 9, 27}, {4, "A2", 1, 25, 0.9, 22.5, 22.5}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.xh);
        EXPECT_EQ(q.field("xh").toInt(), l.xh);
        EXPECT_EQ(q.field("spno").toString(), QString::fromLatin1(l.spno));
        EXPECT_DOUBLE_EQ(q.field("sl").toDouble(), l.sl);
        EXPECT_DOUBLE_EQ(q.field("price1").toDouble(), l.price1);
        EXPECT_DOUBLE_EQ(q.field("zkd").toDouble(), l.zkd);
        EXPECT_DOUBLE_EQ(q.field("price").toDouble(), l.price);
        EXPECT_DOUBLE_EQ(q.field("je").toDouble(), l.je);
        EXPECT_EQ(q.field("opertype").toString(), U("销售"));
        q.next();
    }

    q.setSql(QStringLiteral("select xh, skno, skname, skje, skcode, mm from djsk where pid=1 order by xh"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.field("skno").toString(), QStringLiteral("BANK"));
    EXPECT_EQ(q.field("skname").toString(), U("银行卡"));
    EXPECT_DOUBLE_EQ(q.field("skje").toDouble(), 30);
    q.next();
    EXPECT_EQ(q.field("xh").toInt(), 2);
    EXPECT_EQ(q.field("skno").toString(), QStringLiteral("CASH"));
    EXPECT_DOUBLE_EQ(q.field("skje").toDouble(), 28.5);
    EXPECT_EQ(q.field("skcode").toString(), QString());

    EXPECT_EQ(scalar(QStringLiteral("select maxno from djparams where djtype='203'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjscore from member where membercode='M1'")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjje from member where membercode='M1'")).toDouble(), 58.5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select lssl from bala where spno='A1'")).toDouble(), 8);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select lssl from bala where spno='A2'")).toDouble(), 1);

    // The sale on the screen now carries what was stored, and is read-only.
    EXPECT_TRUE(s.isSaved());
    EXPECT_EQ(s.pid(), 1);
    EXPECT_EQ(s.skje(), 70);
    EXPECT_EQ(s.zlje(), 11.5);
    // On a saved sale AddItem returns -1, and price changes and member removal are refused.
    EXPECT_EQ(s.AddItem(QStringLiteral("A1")), -1);
    EXPECT_FALSE(ApplyNewPrice(s, 0, 1));
    EXPECT_FALSE(s.RemoveMember());

    EXPECT_EQ(SaleResultTip(c.receivable(), c.paid(), c.change()),
              U("            应收：58.50  实收：70.00  找零：11.50"));
    EXPECT_EQ(SaleResultTitle(before), U("本单积分：6  "));
}

TEST_F(SaveSaleTest, SavingASavedSaleAgainIsRefused) {
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(10));
    ASSERT_TRUE(SaveSale(s, c).ok);
    const QString after = snapshot();

    // A printing error left the saved sale on the screen; "SAVE" again:
    const CheckoutStart start = CheckoutBlocker(s);
    EXPECT_EQ(start.message, kAlreadySavedText);
    EXPECT_TRUE(start.startNewSale);
    const SaveResult again = SaveSale(s, c);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, kAlreadySavedText);
    // The second save must not touch any table the snapshot covers.
    EXPECT_EQ(snapshot(), after);

    s.NewBill();
    EXPECT_FALSE(s.isSaved());
    // maxno is now 1, so the next sale is offered number 2.
    EXPECT_EQ(s.djno(), QStringLiteral("LS00000002"));
    EXPECT_EQ(CheckoutBlocker(s).message, kNoLinesText);
}

TEST_F(SaveSaleTest, CheckoutNotClosedOrForAnotherTotalIsRefused) {
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    Checkout open(s);
    // 5 in cash does not cover 10, so the checkout stays open.
    ASSERT_FALSE(open.CashAndConfirm(5));
    EXPECT_EQ(SaveSale(s, open).message, kNotPaidText);

    Checkout paid(s);
    ASSERT_TRUE(paid.CashAndConfirm(10));
    s.AddItem(QStringLiteral("A2")); // changed after checkout closed
    // Every checkout that does not match the sale as it now stands is refused with the same
    // not-paid text.
    EXPECT_EQ(SaveSale(s, paid).message, kNotPaidText);

    // A checkout built from a bare amount is not tied to this sale.
    Checkout other(10.0); // not this sale's total
    ASSERT_TRUE(other.CashAndConfirm(10));
    EXPECT_EQ(SaveSale(s, other).message, kNotPaidText);

    SaleBill empty = newSale();
    Checkout nothing(empty);
    ASSERT_TRUE(nothing.CashAndConfirm(0));
    // An empty sale is refused for having no lines even though its zero checkout is closed.
    EXPECT_EQ(SaveSale(empty, nothing).message, kNoLinesText);
    EXPECT_EQ(count(QStringLiteral("djm")), 0);
}

// A member deleted or blocked after being attached: the sale is refused before
// payment and again at the save itself, with nothing written and the sale kept.
TEST_F(SaveSaleTest, MemberGoneOrBlockedSinceAttachingIsRefused) {
    addMemberType(QStringLiteral("T1"), QStringLiteral("LS"), 1, QStringLiteral("JE"), 1);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"), 100);
    SaleBill s = newSale();
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    s.AddItem(QStringLiteral("A1"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(10)); // the member is deleted while checkout is open
    exec(QStringLiteral("delete from member where membercode='M1'"));
    const QString before = snapshot();
    // The save repeats the member check that CheckoutBlocker makes, since the member can vanish
    // while the checkout is open.
    const QString gone = U("会员M1不存在（可能已被删除）；请按“刷会员”清除本单会员后再结账");
    EXPECT_EQ(CheckoutBlocker(s).message, gone);
    const SaveResult r = SaveSale(s, c);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, gone);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(s.isSaved());
    EXPECT_EQ(s.lineCount(), 1);
    EXPECT_EQ(s.membercode(), QStringLiteral("M1"));
    // The refusal leaves no transaction open on the connection.
    EXPECT_FALSE(dm->conn.inTransaction());

    addMember(QStringLiteral("M1"), QStringLiteral("T1"), 100);
    // The member is back but blocked, which gives a different message; after RemoveMember the same
    // lines save with a new checkout.
    exec(QStringLiteral("update member set state=:s"), {{"s", U("禁用")}});
    EXPECT_EQ(SaveSale(s, c).message, U("会员M1已禁用，不能使用；请按“刷会员”清除本单会员后再结账"));
    ASSERT_TRUE(s.RemoveMember());
    Checkout again(s);
    ASSERT_TRUE(again.CashAndConfirm(10));
    EXPECT_TRUE(SaveSale(s, again).ok);
}

TEST_F(SaveSaleTest, FailedSaveLeavesNothingAndTheNextAttemptStoresAll) {
    addMemberType(QStringLiteral("T1"), QStringLiteral("LS"), 1, QStringLiteral("JE"), 1);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"));
    SaleBill s = newSale();
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    s.AddItem(QStringLiteral("A1"));
    s.AddItem(QStringLiteral("A2"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(50));
    const QString before = snapshot();

    // The second line cannot be written: djsk, member and djm are written by then.
    failInserts(QStringLiteral("djd"), QStringLiteral("new.xh=2"), QStringLiteral("disk full"));
    const SaveResult r = SaveSale(s, c);
    EXPECT_FALSE(r.ok);
    // The message is the fixed prefix with the database's error text in brackets.
    EXPECT_EQ(r.message, QStringLiteral("保存失败(disk full)"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(s.isSaved());
    // The failed save leaves the sale unsaved with no id, so it can be saved again.
    EXPECT_EQ(s.pid(), 0);
    EXPECT_FALSE(dm->conn.inTransaction());

    stopFailingInserts(QStringLiteral("djd"));
    const SaveResult again = SaveSale(s, c);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_EQ(again.pid, 1);
    EXPECT_EQ(count(QStringLiteral("djm")), 1);
    EXPECT_EQ(count(QStringLiteral("djd")), 2);
    EXPECT_EQ(count(QStringLiteral("djsk")), 1);
    // Rate 1 with no discount: (10 + 25) / 1 = 35 points.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjscore from member")).toDouble(), 35);
}

// Ids and numbers are taken when the save runs, not when the sale is opened.
TEST_F(SaveSaleTest, IdAndNumberAreThoseFreeAtSaveTime) {
    SaleBill s = newSale();
    EXPECT_EQ(s.djno(), QStringLiteral("LS00000001"));
    s.AddItem(QStringLiteral("A1"));
    // Meanwhile another till stored bill 1 and took number 1; a bill was voided as 2.
    exec(QStringLiteral("insert into djm(pid, djtype, djno) values(1, '203', 'LS00000001')"));
    exec(QStringLiteral("insert into djm2(pid, djtype, djno) values(2, '101', 'CG000001')"));
    exec(QStringLiteral("update djparams set maxno=1 where djtype='203'"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(10));
    const SaveResult r = SaveSale(s, c);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Id 1 is used in djm and id 2 in djm2, so ids are drawn across both tables and the save takes
    // 3.
    EXPECT_EQ(r.pid, 3);
    EXPECT_EQ(r.djno, QStringLiteral("LS00000002"));
    EXPECT_EQ(s.djno(), r.djno);
    EXPECT_EQ(scalar(QStringLiteral("select maxno from djparams where djtype='203'")).toInt(), 2);
}

TEST_F(SaveSaleTest, SaveInsideAnotherTransactionFailsCleanly) {
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(10));
    dm->conn.beginTrans();
    // The save cannot start its own transaction inside the test's one, so it fails with the
    // save-failed prefix; the test rolls back its own transaction.
    const SaveResult r = SaveSale(s, c);
    dm->conn.rollbackTrans();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(U("保存失败(")));
    EXPECT_FALSE(s.isSaved());
}

// On the file another program may hold the write lock longer than a save
// waits for it (eight tills saving without pause): the save waits again and
// stores the sale once the lock is free.
TEST_F(SaveSaleTest, ASaveThatFindsTheFileLockedBeyondItsWaitIsRunAgain) {
    if (CurrentTestEngine() != TestEngine::SQLite)
        GTEST_SKIP() << "the file's write lock";
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(10));
    // Another program takes the write lock and keeps it past the five-second wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &other), SQLITE_OK);
    // begin immediate takes the file's write lock on a second connection straight away.
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread holder([other] {
        // 6.5 s is longer than the five-second wait, so the first wait runs out and only a second
        // one finds the lock free.
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
        sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    });
    const SaveResult r = SaveSale(s, c);
    // Joined only after SaveSale returns, which shows the save waited for the other thread's
    // commit.
    holder.join();
    sqlite3_close(other);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.djno, QStringLiteral("LS00000001"));
    EXPECT_EQ(count(QStringLiteral("djm")), 1);
    EXPECT_EQ(count(QStringLiteral("djd")), 1);
}

// On the shared server another till's transaction may make the server give a
// save up (a serialisation failure or a deadlock): the save runs again, and the
// cashier sees one sale with the next number, as if nothing had happened.
TEST_F(SaveSaleTest, ASaveTheServerGaveUpForAnotherTillIsRunAgain) {
    if (CurrentTestEngine() != TestEngine::PostgreSQL)
        GTEST_SKIP() << "only the server gives a transaction up for another";
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    s.AddItem(QStringLiteral("A2"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(50));
    // The second line of the first attempt fails (a sequence is not rolled back).
    exec(QStringLiteral("create sequence test_attempts"));
    // Only the first attempt's second line fails, with SQLSTATE 40001 (serialization failure).
    failInserts(QStringLiteral("djd"), QStringLiteral("new.xh=2 and nextval('test_attempts')=1"),
                QStringLiteral("could not serialize access"), QStringLiteral("40001"));
    const SaveResult r = SaveSale(s, c);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // last_value 2 means one failed attempt and one successful one.
    EXPECT_EQ(scalar(QStringLiteral("select last_value from test_attempts")).toInt(), 2) << "run twice";
    EXPECT_EQ(r.pid, 1);
    EXPECT_EQ(r.djno, QStringLiteral("LS00000001"));
    EXPECT_EQ(count(QStringLiteral("djm")), 1);
    EXPECT_EQ(count(QStringLiteral("djd")), 2);
    EXPECT_EQ(count(QStringLiteral("djsk")), 1);
    // The first attempt's number was rolled back, so maxno is 1 and not 2.
    EXPECT_EQ(scalar(QStringLiteral("select maxno from djparams where djtype='203'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select lssl from bala where spno='A1'")).toDouble(), 1.0);

    // A failure that is not a conflict is shown at once, as before.
    stopFailingInserts(QStringLiteral("djd"));
    // The condition "true" fails every djd insert with an error that is not a conflict.
    failInserts(QStringLiteral("djd"), QStringLiteral("true"), QStringLiteral("disk full"));
    SaleBill s2 = newSale();
    s2.AddItem(QStringLiteral("A1"));
    Checkout c2(s2);
    ASSERT_TRUE(c2.CashAndConfirm(10));
    // This message is returned without a retry.
    EXPECT_EQ(SaveSale(s2, c2).message, QStringLiteral("保存失败(disk full)"));

    // A conflict every time gives up after a few attempts with the server's message.
    stopFailingInserts(QStringLiteral("djd"));
    // 40P01 (deadlock detected) on every attempt.
    failInserts(QStringLiteral("djd"), QStringLiteral("nextval('test_attempts')>0"),
                QStringLiteral("deadlock detected"), QStringLiteral("40P01"));
    const int before = scalar(QStringLiteral("select last_value from test_attempts")).toInt();
    EXPECT_EQ(SaveSale(s2, c2).message, QStringLiteral("保存失败(deadlock detected)"));
    // Five attempts, each calling nextval once, before the save gives up.
    EXPECT_EQ(scalar(QStringLiteral("select last_value from test_attempts")).toInt() - before, 5);
    EXPECT_EQ(count(QStringLiteral("djm")), 1);
}

// Points of a sale by its member type, checked in the database.
struct PointsCase {
    const char* name;
    const char* jftype;
    double jfrate;
    double lsprice;   // one line of quantity 1 at this price (A9); negative: a return line
    double itemScore; // goods.score of A9
    double bank;      // paid first by card (gives no change)
    bool bankEarns;   // the card's points flag is not "T"
    double cash;      // then cash
    bool earns;       // the member is credited and the bill has a score
    double points;
};
// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }

class SavePointsTest : public SaveSaleTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(SavePointsTest, CreditsMember) {
    const PointsCase& p = GetParam();
    addGoods(QStringLiteral("A9"), U("礼盒"), std::abs(p.lsprice), 0, 0, p.itemScore);
    addMemberType(QStringLiteral("T1"), QStringLiteral("LS"), 1, QString::fromLatin1(p.jftype), p.jfrate);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"), 100);
    // Start values 2 and 10, so the checks below can show that exactly this sale was added to
    // them.
    exec(QStringLiteral("update member set hjscore=2, hjje=10"));
    // jfflag is "F" for a card that earns points and "T" for one that does not, as the bankEarns
    // field describes.
    exec(QStringLiteral("update sktype set jfflag=:jf, zlflag='T' where skno='BANK'"),
         {{"jf", p.bankEarns ? QStringLiteral("F") : QStringLiteral("T")}});

    SaleBill s = newSale();
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    s.AddItem(QStringLiteral("A9"));
    if (p.lsprice < 0) {
        ASSERT_TRUE(MarkReturn(s, 0));
    }
    Checkout c(s);
    if (p.bank != 0)
        c.PayWith(type(QStringLiteral("BANK")), p.bank);
    // Cash is taken only when the card did not already close the checkout: in JeCappedAtTotal 100
    // by card pays the 85 in full.
    if (!c.isPaid()) {
        ASSERT_TRUE(c.CashAndConfirm(p.cash));
    }
    const PointsSnapshot before = RememberPoints(s);
    const SaveResult r = SaveSale(s, c);
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    const QVariant score = scalar(QStringLiteral("select score from djm"));
    if (p.earns) {
        EXPECT_DOUBLE_EQ(score.toDouble(), p.points);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjscore from member")).toDouble(), 2 + p.points);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjje from member")).toDouble(), 10 + p.lsprice);
        EXPECT_EQ(SaleResultTitle(before), U("本单积分：") + QString::number(p.points) + QStringLiteral("  "));
    } else {
        // A member whose rule earns nothing gets no score on the bill, no points in the result and
        // an unchanged hjscore and hjje.
        EXPECT_FALSE(score.isValid());
        EXPECT_FALSE(r.points.has_value());
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjscore from member")).toDouble(), 2);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select hjje from member")).toDouble(), 10);
        EXPECT_EQ(SaleResultTitle(before), QString()); // the title panel is blanked
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SavePointsTest,
    ::testing::Values(PointsCase{"JeHalfUp", "JE", 10, 95, 0, 0, true, 95, true, 10},
                      PointsCase{"JeHalfDown", "JE", 10, 85, 0, 0, true, 85, true, 8},
                      PointsCase{"JeCappedAtTotal", "JE", 10, 85, 0, 100, true, 0, true, 8},
                      PointsCase{"JeOnlyPointsEarningPayments", "JE", 10, 85, 0, 60, false, 25, true, 2},
                      PointsCase{"JeNothingEarning", "JE", 10, 85, 0, 85, false, 0, true, 0},
                      PointsCase{"JeRateZero", "JE", 0, 85, 0, 0, true, 85, true, 0},
                      PointsCase{"JeReturnIsNegative", "JE", 10, -85, 0, 0, true, -85, true, -8},
                      PointsCase{"SpItemPoints", "SP", 0, 20, 2.5, 0, true, 20, true, 2},
                      PointsCase{"SpItemPointsOdd", "SP", 0, 20, 3.5, 0, true, 20, true, 4},
                      PointsCase{"OtherRuleCreditsZero", "XX", 0, 20, 0, 0, true, 20, true, 0},
                      PointsCase{"NotEarns", "NOT", 10, 20, 1, 0, true, 20, false, 0},
                      PointsCase{"EmptyRuleEarnsNothing", "", 10, 20, 1, 0, true, 20, false, 0}),
    [](const ::testing::TestParamInfo<PointsCase>& i) { return std::string(i.param.name); });

TEST(PointsRounding, HalvesGoToEven) {
    const struct {
        double x, r;
    } cases[] = {{9.5, 10}, {8.5, 8}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999999, 2},
                 {0.35 / 0.1, 4}, {5.85, 6}, {-0.4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundPoints(c.x), c.r);
    }
}

// A sale without a member still records skje 100, zlje 90 and the net cash of 10 in djsk.
TEST_F(SaveSaleTest, SaleWithoutMemberStoresEmptyCardAndNoScore) {
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    Checkout c(s);
    ASSERT_TRUE(c.CashAndConfirm(100));
    const PointsSnapshot before = RememberPoints(s);
    ASSERT_TRUE(SaveSale(s, c).ok);
    EXPECT_EQ(scalar(QStringLiteral("select membercode from djm")).toString(), QString());
    EXPECT_FALSE(scalar(QStringLiteral("select score from djm")).isValid());
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select skje from djm")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select zlje from djm")).toDouble(), 90);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select skje from djsk")).toDouble(), 10);
    EXPECT_FALSE(SaleResultTitle(before).has_value());
}

} // namespace

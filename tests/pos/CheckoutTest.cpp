/*
 * Tests Checkout, the payment step of a point-of-sale bill: it takes cash and other payment types
 * against an amount due, builds payment rows, and reports paid, change and whether the bill is
 * settled. Payment types come from the sktype table through LoadPayButtons. The bank helper first
 * rewrites BANK's zlflag, which decides whether a card overpayment produces a negative cash change
 * row or stays in paid. A cash entry replaces the earlier cash row, other types add rows, and a
 * Checkout built from a SaleBill follows later repricing of that bill.
 */
#include "pos/Checkout.h"

#include "PosFixture.h"
#include "lib/MyFun.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One expected payment row; mm defaults to empty because only change rows carry a note here.
struct Row {
    const char* skno;
    double skje;
    const char* mm = "";
};

class CheckoutTest : public PosTest {
protected:
    // Writes BANK's change flag, then reloads the buttons so the returned PayType carries it; if
    // BANK is missing, the test is failed and a default PayType is returned.
    PayType bank(const char* zlflag) {
        exec(QStringLiteral("update sktype set zlflag=:z where skno='BANK'"), {{"z", QString::fromLatin1(zlflag)}});
        for (const PayType& t : LoadPayButtons())
            if (t.skno == QLatin1String("BANK"))
                return t;
        ADD_FAILURE() << "no BANK button";
        return {};
    }

    static void expectRows(const Checkout& c, const std::vector<Row>& rows) {
        // ASSERT stops on a size mismatch, so the loop never indexes past either list;
        // SCOPED_TRACE tags each failure with the row index.
        ASSERT_EQ(std::size_t(c.rows().size()), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.rows()[int(i)].skno, QString::fromLatin1(rows[i].skno));
            EXPECT_DOUBLE_EQ(c.rows()[int(i)].skje, rows[i].skje);
            EXPECT_EQ(c.rows()[int(i)].mm, QString::fromUtf8(rows[i].mm));
        }
    }
};

TEST_F(CheckoutTest, CashCoveringTheAmountKeepsNetCashAndCloses) {
    Checkout c(90);
    EXPECT_EQ(c.receivableText(), QStringLiteral("90.00"));
    EXPECT_EQ(c.CashPreset(), 90);
    // 100 against 90 closes the bill: the cash row keeps only 90, while paid shows 100 and change
    // 10.
    EXPECT_TRUE(c.CashAndConfirm(100));
    EXPECT_TRUE(c.cashTaken());
    EXPECT_EQ(c.paidText(), QStringLiteral("100.00"));
    EXPECT_EQ(c.changeText(), QStringLiteral("10.00"));
    expectRows(c, {{"CASH", 90}});
    EXPECT_EQ(c.rows()[0].skname, U("现金"));
    EXPECT_EQ(c.rows()[0].jfflag, QStringLiteral("F"));
    EXPECT_TRUE(c.isPaid());
}

TEST_F(CheckoutTest, BankWithChangeAddsChangeRow) {
    Checkout c(90);
    EXPECT_TRUE(c.PayWith(bank("F"), 100));
    // With zlflag F the card's 100 stays whole, and the 10 over is paid back as a cash row of -10
    // noted as change.
    expectRows(c, {{"BANK", 100}, {"CASH", -10, "找零"}});
    EXPECT_EQ(c.paid(), 100);
    EXPECT_EQ(c.change(), 10);
    EXPECT_TRUE(c.isPaid());
}

TEST_F(CheckoutTest, BankWithoutChangeKeepsOverpaymentInPaid) {
    Checkout c(90);
    // With zlflag T there is no change row; paid keeps 100 and change stays 0.
    EXPECT_TRUE(c.PayWith(bank("T"), 100));
    expectRows(c, {{"BANK", 100}});
    EXPECT_EQ(c.paid(), 100);
    EXPECT_EQ(c.change(), 0);
    EXPECT_EQ(c.changeText(), QStringLiteral("0.00"));
}

TEST_F(CheckoutTest, PartCashThenBankCloses) {
    Checkout c(90);
    EXPECT_FALSE(c.CashAndConfirm(50));
    EXPECT_EQ(c.paid(), 50);
    // Change is negative while the bill is short: 50 - 90 = -40, and DuePreset then offers the 40
    // that is left.
    EXPECT_EQ(c.change(), -40);
    EXPECT_FALSE(c.isPaid());
    EXPECT_DOUBLE_EQ(c.DuePreset(), 40);
    EXPECT_TRUE(c.PayWith(bank("T"), 40));
    expectRows(c, {{"CASH", 50}, {"BANK", 40}});
    EXPECT_EQ(c.paid(), 90);
    EXPECT_EQ(c.change(), 0);
}

TEST_F(CheckoutTest, SecondCashEntryReplacesTheFirst) {
    Checkout c(90);
    EXPECT_FALSE(c.CashAndConfirm(50));
    // The 60 replaces the 50 rather than adding to it, so paid is 60, not 110.
    EXPECT_FALSE(c.CashAndConfirm(60));
    expectRows(c, {{"CASH", 60}});
    EXPECT_EQ(c.paid(), 60);
}

TEST_F(CheckoutTest, ZeroEntriesWhileAmountDueAddNothing) {
    Checkout c(90);
    // A zero amount while 90 is due neither adds a row nor counts as cash taken.
    EXPECT_FALSE(c.CashAndConfirm(0));
    EXPECT_FALSE(c.cashTaken());
    EXPECT_FALSE(c.PayWith(bank("F"), 0));
    EXPECT_TRUE(c.rows().isEmpty());
    EXPECT_FALSE(c.isPaid());
}

TEST_F(CheckoutTest, ReturnSaleRecordsNegativeCashAndCloses) {
    Checkout c(-18);
    EXPECT_EQ(c.CashPreset(), -18);
    EXPECT_TRUE(c.CashAndConfirm(c.CashPreset()));
    expectRows(c, {{"CASH", -18}});
    EXPECT_EQ(c.paid(), -18);
    EXPECT_EQ(c.change(), 0);
}

TEST_F(CheckoutTest, NothingDueClosesAtOnceWithCashRowOfZero) {
    Checkout c(0);
    // With nothing due, a zero cash entry settles the bill and still records a cash row of 0.
    EXPECT_TRUE(c.CashAndConfirm(0));
    expectRows(c, {{"CASH", 0}});
}

// A payment type the shop adds takes an amount as "BANK" does, with its own
// change and points flags.
TEST_F(CheckoutTest, PaymentTypesTheShopAddsTakeAnAmount) {
    exec(QStringLiteral("insert into sktype(skno, skname, xh, shift, hotkey, stopflag, jfflag, zlflag, btnflag, sysflag) "
                        "values('WX', :wx, 3, 'Ctrl', 'F5', 'F', 'T', 'T', 'T', 'F'),"
                        " ('ZFB', :zfb, 4, '', 'F6', 'F', 'F', 'F', 'T', 'F')"),
         {{"wx", U("微信支付")}, {"zfb", U("支付宝")}});
    const QList<PayType> types = LoadPayButtons();
    ASSERT_EQ(types.size(), 3); // cash is no button
    EXPECT_EQ(types[0].caption(), U("银行卡(F2)"));
    // The caption shows the hotkey and then the shift as stored, F5 followed by Ctrl.
    EXPECT_EQ(types[1].caption(), U("微信支付(F5Ctrl)"));
    EXPECT_TRUE(Checkout::HandlesPayType(types[1].skno));
    EXPECT_TRUE(Checkout::HandlesPayType(types[2].skno));
    EXPECT_FALSE(Checkout::HandlesPayType(QStringLiteral("CASH")));

    Checkout wx(90); // no change, no points
    EXPECT_TRUE(wx.PayWith(types[1], 100));
    expectRows(wx, {{"WX", 100}});
    EXPECT_EQ(wx.rows()[0].skname, U("微信支付"));
    EXPECT_EQ(wx.rows()[0].jfflag, QStringLiteral("T"));
    EXPECT_EQ(wx.change(), 0);

    Checkout zfb(90); // change in cash
    // 30 of 90 leaves 60 due; 70 then overpays by 10, and ZFB's zlflag F returns it as cash.
    EXPECT_FALSE(zfb.PayWith(types[2], 30));
    EXPECT_DOUBLE_EQ(zfb.DuePreset(), 60);
    EXPECT_TRUE(zfb.PayWith(types[2], 70));
    expectRows(zfb, {{"ZFB", 30}, {"ZFB", 70}, {"CASH", -10, "找零"}});
    EXPECT_EQ(zfb.change(), 10);
    EXPECT_TRUE(zfb.isPaid());
}

// A refund with the cash box emptied is paid out in cash: the bill records the
// money that left the drawer. A refund closes only once it is paid out whole,
// and never pays out more than is due.
TEST_F(CheckoutTest, RefundIsAlwaysRecordedAsTheCashPaidOut) {
    Checkout empty(-18);
    // Confirming 0 on a refund of 18 records the whole -18 as paid out.
    EXPECT_TRUE(empty.CashAndConfirm(0));
    expectRows(empty, {{"CASH", -18}});
    EXPECT_EQ(empty.paid(), -18);
    EXPECT_EQ(empty.change(), 0);

    Checkout part(-18);
    EXPECT_FALSE(part.CashAndConfirm(-10));
    expectRows(part, {{"CASH", -10}});
    EXPECT_FALSE(part.isPaid());
    // -20 goes past the -18 due: the row is held at -18, while paid shows -20 and change -2.
    EXPECT_TRUE(part.CashAndConfirm(-20));
    expectRows(part, {{"CASH", -18}});
    EXPECT_EQ(part.paid(), -20);
    EXPECT_EQ(part.change(), -2);
}

TEST_F(CheckoutTest, AbsurdAmountsAreNotTaken) {
    Checkout c(90);
    EXPECT_FALSE(c.CashAndConfirm(6901234567890.0)); // a bar code in the cash box
    EXPECT_FALSE(c.PayWith(bank("F"), 6901234567890.0));
    EXPECT_TRUE(c.rows().isEmpty());
    // 9999999.99 is still taken and settles the 90.
    EXPECT_TRUE(c.CashAndConfirm(9999999.99));
}

TEST_F(CheckoutTest, HotKeysMatchKeyAndExactModifier) {
    exec(QStringLiteral("insert into sktype(skno, skname, xh, shift, hotkey, stopflag, jfflag, zlflag, btnflag, sysflag) "
                        "values('WX', 'wx', 3, 'Ctrl', 'F2', 'F', 'F', 'F', 'T', 'F'),"
                        " ('OFF', 'off', 4, '', 'F3', 'T', 'F', 'F', 'T', 'F')"));
    const QList<PayType> types = LoadPayButtons();
    ASSERT_EQ(types.size(), 2); // a stopped type is not offered
    // The same F2 key finds different buttons by the last argument: -1 gives index 0, 2 gives
    // index 1, 0 gives none; F3 finds nothing because OFF is stopped and not loaded.
    EXPECT_EQ(FindPayButton(types, HotKeyCode(QStringLiteral("F2")), -1), 0);
    EXPECT_EQ(FindPayButton(types, HotKeyCode(QStringLiteral("F2")), 2), 1);
    EXPECT_EQ(FindPayButton(types, HotKeyCode(QStringLiteral("F2")), 0), -1);
    EXPECT_EQ(FindPayButton(types, HotKeyCode(QStringLiteral("F3")), -1), -1);
}

TEST_F(CheckoutTest, DeletingRowsUntilUncoveredKeepsItOpen) {
    Checkout c(90);
    ASSERT_FALSE(c.CashAndConfirm(50));
    ASSERT_TRUE(c.PayWith(bank("T"), 40));
    // Removing the bank row at index 1 leaves the cash 50, so the bill reopens; index 5 is past
    // the rows and is refused.
    ASSERT_TRUE(c.DeleteRow(1));
    EXPECT_EQ(c.paid(), 50);
    EXPECT_FALSE(c.isPaid());
    EXPECT_FALSE(c.CashAndConfirm(0));
    EXPECT_FALSE(c.DeleteRow(5));
}

TEST_F(CheckoutTest, MissingCashTypeStillTakesCash) {
    exec(QStringLiteral("delete from sktype where skno='CASH'"));
    // With no CASH row in sktype, cash is still taken, and its row has an empty name and points
    // flag.
    Checkout c(10);
    EXPECT_TRUE(c.CashAndConfirm(10));
    EXPECT_EQ(c.rows()[0].skname, QString());
    EXPECT_EQ(c.rows()[0].jfflag, QString());
}

TEST_F(CheckoutTest, AmountDueFollowsMemberRepricingWhileRowsExist) {
    addGoods(QStringLiteral("A1"), U("饼干"), 45);
    addMemberType(QStringLiteral("T1"), QStringLiteral("ZK"), 0.5, QStringLiteral("NOT"), 0);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"));
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    s.AddItem(QStringLiteral("A1"));
    // Built from the bill, two items of 45, so receivable starts at 90 and follows later changes
    // to the bill.
    Checkout c(s);
    EXPECT_EQ(c.receivable(), 90);
    ASSERT_FALSE(c.CashAndConfirm(50));

    // "*" inside checkout: the sale is repriced to 45, already covered by the 50.
    ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
    // The member's 0.5 rate makes 90 into 45; the 50 paid gives change 5, and the cash row shrinks
    // to 45, but the bill counts as paid only after the next confirm.
    c.Refresh();
    EXPECT_EQ(c.receivable(), 45);
    EXPECT_EQ(c.paid(), 50);
    EXPECT_EQ(c.change(), 5);
    expectRows(c, {{"CASH", 45}});
    EXPECT_FALSE(c.isPaid());
    EXPECT_TRUE(c.CashAndConfirm(0));
    EXPECT_TRUE(c.isPaid());

    // Removing the member again raises the amount due: no longer paid.
    ASSERT_TRUE(s.RemoveMember());
    // No Refresh is called here, yet isPaid already follows the amount due rising back to 90.
    EXPECT_FALSE(c.isPaid());
    EXPECT_FALSE(c.CashAndConfirm(0));
    EXPECT_EQ(c.receivable(), 90);
    EXPECT_EQ(c.paid(), 45);
}

TEST_F(CheckoutTest, RepricingBelowACardPaymentSettlesByTheCardsChangeRule) {
    addGoods(QStringLiteral("A1"), U("饼干"), 90);
    addMemberType(QStringLiteral("T1"), QStringLiteral("ZK"), 0.5, QStringLiteral("NOT"), 0);
    addMember(QStringLiteral("M1"), QStringLiteral("T1"));
    for (const char* zl : {"F", "T"}) {
        SCOPED_TRACE(zl);
        SaleBill s = newSale();
        s.AddItem(QStringLiteral("A1"));
        Checkout c(s);
        // 60 of 90 by card; the member then halves the bill to 45, so the card is 15 over, and the
        // change flag decides whether a -15 cash row appears.
        ASSERT_FALSE(c.PayWith(bank(zl), 60));
        ASSERT_TRUE(s.AttachMember(picked(QStringLiteral("M1"))));
        EXPECT_TRUE(c.CashAndConfirm(0)); // every action follows the new amount due
        if (QLatin1String(zl) == QLatin1String("F")) {
            expectRows(c, {{"BANK", 60}, {"CASH", -15, "找零"}});
            EXPECT_EQ(c.change(), 15);
        } else {
            expectRows(c, {{"BANK", 60}});
            EXPECT_EQ(c.change(), 0);
        }
        EXPECT_EQ(c.paid(), 60);
    }
}

} // namespace

/*
 * Tests BillDoc, which holds one bill as a master row M and detail lines D. It is edited in the
 * states New, Change and Browse, stored in djm/djd with numbers from djparams, and posted to the
 * per-item stock counters in bala. The fixture builds on TestDb: it adds three goods and two
 * suppliers, numbers purchase bills (type 101) as CG plus 6 digits and stock-takes (type 302) as
 * PD plus 6 digits, and removes the KC parameter. open() routes every BillMessage into shown
 * instead of the screen. purchase() stores bills by the same steps a user takes. StockTakeTest
 * covers the KC-controlled stock check, and the results are read back through scalar, count and
 * bala.
 */
#include "bills/BillDoc.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/DBFun.h"
#include "support/TestDb.h"

#include <QDate>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// This lets gtest print QString values readably in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Goods G1 (purchase price 5.00), G2 (2.50), G3 (1.20); supplier S01; purchase
// numbering CG + 6 digits, stock-take PD + 6 digits.
class BillDocTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into goods(spno, spname, spmodal, spdw, inprice) values"
             "('G1','可乐','330ml','罐',5),('G2','雪碧','330ml','罐',2.5),('G3','矿泉水','550ml','瓶',1.2)");
        exec("insert into seller(sellerno, sellername) values('S01','华润'),('S02','娃哈哈')");
        // With maxno at 0 and len 6, the first stored purchase bill gets the number CG000001.
        exec("update djparams set prefix='CG', len=6, maxno=0 where djtype='101'");
        exec("update djparams set prefix='PD', len=6, maxno=0 where djtype='302'");
        // With no KC row, stock-take saves never check stock, just as with KC=0.
        exec("delete from params where pcode='KC'");
    }

    std::unique_ptr<BillDoc> open(const BillKind& kind) {
        auto doc = std::make_unique<BillDoc>(kind);
        // The handler is installed before LoadLatestBill so that messages raised while loading are
        // captured too.
        doc->onMessage = [this](const BillMessage& m) { shown.push_back(m); };
        doc->LoadLatestBill();
        return doc;
    }
    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const BillMessage& m : shown)
            out.push_back(m.text);
        return out;
    }
    // The column name is spliced into the SQL text because identifiers can't be bound as
    // parameters; only the item code is bound.
    double bala(const char* spno, const char* col) {
        return scalar(QStringLiteral("select ") + QLatin1String(col) + " from bala where spno=:s", {{"s", spno}})
            .toDouble();
    }
    // A stored purchase bill made by this operator: lines of (item, quantity, price).
    int purchase(const std::vector<std::tuple<const char*, double, double>>& lines, const char* seller = "S01") {
        auto doc = open(PurchaseBillKind());
        doc->Append();
        doc->SetSeller(seller);
        for (const auto& [spno, sl, price] : lines) {
            EXPECT_TRUE(doc->AddItemLine(spno));
            doc->D.setField("sl", sl);
            doc->D.setField("price", price);
            EXPECT_TRUE(doc->D.post());
        }
        EXPECT_TRUE(doc->Save());
        return doc->Pid();
    }
    void setKC(const char* v) {
        // The old row is removed first so that exactly one KC row exists.
        exec("delete from params where pcode='KC'");
        exec("insert into params(pcode, pvalue) values('KC', :v)", {{"v", v}});
    }

    std::vector<BillMessage> shown;
};

TEST_F(BillDocTest, ANewPurchaseBillIsStoredWithItsCostAndPostedToStock) {
    auto doc = open(PurchaseBillKind());
    EXPECT_FALSE(doc->HasBill()) << "no purchase bill yet: an empty window";
    doc->Append();
    EXPECT_EQ(doc->EditState, BillDoc::StateNew);
    EXPECT_EQ(doc->M.fieldText("djno"), "CG000001");
    EXPECT_EQ(doc->M.fieldText("psn_dj"), "admin");
    doc->SetSeller("S01");
    // A quote and a percent sign are checked verbatim after the save.
    doc->SetMemo("O'Neil 100%");
    ASSERT_TRUE(doc->AddItemLine("G1"));
    EXPECT_DOUBLE_EQ(doc->D.fieldFloat("price"), 5.0) << "the item's purchase price";
    EXPECT_DOUBLE_EQ(doc->D.fieldFloat("sl"), 1.0);
    EXPECT_EQ(doc->D.fieldText("_spname"), "可乐");
    doc->D.setField("sl", 3.0);
    doc->D.setField("price", 1.235);
    // 3 × 1.235 = 3.705, rounded half away from zero to 3.71.
    EXPECT_DOUBLE_EQ(doc->D.fieldFloat("je"), 3.71) << "3 x 1.235 rounded half away from zero";
    ASSERT_TRUE(doc->AddItemLine("G2"));

    // Another window stores a purchase bill meanwhile: the ids and numbers
    // shown here were provisional.
    const int provisional = doc->Pid();
    // This bill is saved first and takes both the provisional id and CG000001, so the open bill
    // must be renumbered when it is saved.
    purchase({{"G3", 1, 1}});
    EXPECT_EQ(scalar("select djno from djm where pid=:p", {{"p", provisional}}).toString(), "CG000001");

    ASSERT_TRUE(doc->Save()) << (shown.empty() ? "" : shown.front().text.toStdString());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(doc->EditState, BillDoc::StateBrowse);
    const int pid = doc->Pid();
    // The id and number are assigned at save time: the next id, CG000002, and maxno 2.
    EXPECT_EQ(pid, provisional + 1);
    EXPECT_EQ(doc->M.fieldText("djno"), "CG000002");
    EXPECT_EQ(scalar("select maxno from djparams where djtype='101'").toInt(), 2);

    Query m(dm->conn);
    m.setSql("select * from djm where pid=:p");
    m.bind("p", pid);
    m.open();
    ASSERT_EQ(m.recordCount(), 1);
    EXPECT_EQ(m.fieldText("djtype"), "101");
    // The date is stored as midnight of the current day.
    EXPECT_EQ(m.fieldText("djdate"), QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00");
    EXPECT_EQ(m.fieldText("sellerno"), "S01");
    EXPECT_EQ(m.fieldText("mm"), "O'Neil 100%");
    // The total is 3.71 + 2.50 = 6.21.
    EXPECT_DOUBLE_EQ(m.fieldFloat("hjje"), 6.21);

    Query d(dm->conn);
    d.setSql("select xh, spno, sl, price, je, inprice, zkd from djd where pid=:p order by xh");
    d.bind("p", pid);
    d.open();
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d.fieldText("xh"), "1");
    EXPECT_DOUBLE_EQ(d.fieldFloat("inprice"), 1.235) << "the unit cost for the costing";
    EXPECT_EQ(d.fieldText("zkd"), "0");
    d.next();
    EXPECT_EQ(d.fieldText("spno"), "G2");
    EXPECT_DOUBLE_EQ(d.fieldFloat("inprice"), 2.5);

    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 3.0);
    EXPECT_DOUBLE_EQ(bala("G2", "grsl"), 1.0);
    // The current line is G2, the last one added, and its stock is 1 after the save.
    EXPECT_DOUBLE_EQ(doc->D.fieldFloat("_kc"), 1.0) << "the stock on hand shown per line";
}

TEST_F(BillDocTest, ChangingAQuantityFrom5To3LowersTheCounterBy2) {
    const int pid = purchase({{"G1", 5, 5}, {"G2", 2, 1}});
    ASSERT_DOUBLE_EQ(bala("G1", "grsl"), 5.0);
    auto doc = open(PurchaseBillKind());
    doc->LoadBill(pid);
    ASSERT_TRUE(doc->Modify());
    doc->D.first();
    doc->D.setField("sl", 3.0);
    ASSERT_TRUE(doc->Save()) << (shown.empty() ? std::string() : shown.back().text.toStdString());
    // The stored 5 is taken back and 3 posted, so the counter moves by -2 rather than adding 3.
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 3.0);
    EXPECT_DOUBLE_EQ(bala("G2", "grsl"), 2.0);
    EXPECT_EQ(count("djd where pid=" + QString::number(pid)), 2);
    // The total is 3 × 5 + 2 × 1 = 17.
    EXPECT_DOUBLE_EQ(scalar("select hjje from djm where pid=:p", {{"p", pid}}).toDouble(), 17.0);
    // Modifying a bill keeps its number.
    EXPECT_EQ(scalar("select djno from djm where pid=:p", {{"p", pid}}).toString(), "CG000001");
}

TEST_F(BillDocTest, RefusalsWriteNothingAndKeepTheBill) {
    auto doc = open(PurchaseBillKind());
    doc->Append();
    // The header checks run in this order: lines first, then supplier, then date; each refusal
    // leaves the bill in the New state.
    EXPECT_FALSE(doc->Save());
    doc->SetSeller("");
    ASSERT_TRUE(doc->AddItemLine("G1"));
    EXPECT_FALSE(doc->Save());
    doc->SetSeller("S01");
    doc->SetDate(QDate());
    EXPECT_FALSE(doc->Save());
    doc->SetDate(QDate::currentDate());

    // Line checks: no item, an unknown item, absurd quantities and prices.
    EXPECT_FALSE(doc->AddItemLine("NOPE"));
    // A blank line with no item is refused when posted, with "请选择商品".
    doc->AppendLine();
    EXPECT_FALSE(doc->D.post());
    doc->D.cancel();
    doc->D.first();
    // Quantities above 999999 in absolute value, and negative prices, are refused when the line is
    // posted.
    doc->D.setField("sl", 99999999999999.0);
    EXPECT_FALSE(doc->D.post());
    doc->D.setField("sl", 2.0);
    doc->D.setField("price", -1.0);
    EXPECT_FALSE(doc->D.post());
    doc->D.setField("price", 5.0);
    EXPECT_TRUE(doc->D.post());

    EXPECT_EQ(texts(), (std::vector<QString>{"请输入分录", "请选择厂商", "请填写单据日期", "商品不存在", "请选择商品",
                                             "数量超出范围（绝对值不能超过999999）", "单价超出范围（0至9999999）"}));
    EXPECT_EQ(count("djm"), 0);
    EXPECT_EQ(doc->EditState, BillDoc::StateNew);
    // The cancelled blank line is gone, and only the corrected G1 line remains.
    EXPECT_EQ(doc->D.recordCount(), 1);
    EXPECT_TRUE(doc->Save());
}

TEST_F(BillDocTest, AFailureInsideTheSaveRollsBackAndKeepsTheBillForAnotherTry) {
    auto doc = open(PurchaseBillKind());
    doc->Append();
    doc->SetSeller("S01");
    ASSERT_TRUE(doc->AddItemLine("G1"));
    ASSERT_TRUE(doc->AddItemLine("G2"));
    const int provisional = doc->Pid();
    // Inserting the G2 line fails after the master row and the G1 line have been written, so
    // everything shown as zero below was rolled back.
    failInserts("djd", "new.spno='G2'", "disk full");

    EXPECT_FALSE(doc->Save());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "单据保存失败(disk full)");
    EXPECT_EQ(count("djm"), 0);
    EXPECT_EQ(count("djd"), 0);
    EXPECT_EQ(count("bala"), 0);
    // The number counter is part of the rolled-back transaction, so the failed save used up no
    // number.
    EXPECT_EQ(scalar("select maxno from djparams where djtype='101'").toInt(), 0);
    EXPECT_EQ(doc->EditState, BillDoc::StateNew) << "the bill stays on the screen";
    EXPECT_EQ(doc->D.recordCount(), 2);
    EXPECT_EQ(doc->Pid(), provisional);
    EXPECT_TRUE(doc->IsModified());

    stopFailingInserts("djd");
    // The retry posts G1 once, with a counter of 1 and not 2.
    ASSERT_TRUE(doc->Save());
    EXPECT_EQ(count("djd"), 2);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 1.0);
}

TEST_F(BillDocTest, OnlyTheMakerOrAdminChangesABillAndOnlyTheMakerVoidsOrReversesIt) {
    // CurOperName is stamped as the bill's maker and is checked against it later.
    CurOperName = "张三";
    const int pid = purchase({{"G1", 5, 5}});
    CurOperName = "李四";
    auto doc = open(PurchaseBillKind());
    doc->LoadBill(pid);
    EXPECT_FALSE(doc->Modify());
    EXPECT_EQ(doc->VoidRefusal().text, "不能作废别人做的单子");
    EXPECT_EQ(doc->ReverseRefusal().text, "不能红冲别人做的单子");

    // The maker check runs at every save of a changed bill, also when only a
    // line changed (the master row itself is untouched).
    doc->EditState = BillDoc::StateChange;
    doc->D.first();
    doc->D.setField("sl", 50.0);
    EXPECT_FALSE(doc->Save());
    // There are two messages: one from Modify and one from Save. VoidRefusal and ReverseRefusal
    // only return their text and show nothing.
    EXPECT_EQ(texts(), (std::vector<QString>{"不能修改别人的单据", "不能修改别人的单据"}));
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 5.0);

    // A capitalised "Admin" still holds admin rights, as the assertion below relies on.
    CurOperName = "Admin";
    doc->LoadBill(pid);
    doc->EditState = BillDoc::StateBrowse;
    ASSERT_TRUE(doc->Modify()) << "admin, in any case, may change it";
    doc->D.first();
    doc->D.setField("sl", 6.0);
    EXPECT_TRUE(doc->Save());
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 6.0);
    // Voiding stays limited to the maker, even for admin.
    EXPECT_EQ(doc->VoidRefusal().text, "不能作废别人做的单子") << "but not void it";
}

TEST_F(BillDocTest, WhileBrowsingNothingReachesTheStoredBill) {
    const int pid = purchase({{"G1", 5, 5}});
    auto doc = open(PurchaseBillKind());
    doc->LoadBill(pid);
    ASSERT_EQ(doc->EditState, BillDoc::StateBrowse);
    // While browsing, the setters and AddItemLine change nothing and leave the bill unmodified.
    doc->SetSeller("S02");
    doc->SetDate(QDate(2020, 1, 1));
    EXPECT_FALSE(doc->AddItemLine("G2"));
    EXPECT_FALSE(doc->Save());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(scalar("select sellerno from djm where pid=:p", {{"p", pid}}).toString(), "S01");
    EXPECT_EQ(count("djd"), 1);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 5.0);
}

TEST_F(BillDocTest, AReversalBooksTheNegativeCopyAndClosesBothBills) {
    const int pid = purchase({{"G1", 10, 5}});
    auto doc = open(PurchaseBillKind());
    doc->LoadBill(pid);
    ASSERT_TRUE(doc->ReverseRefusal().text.isEmpty());
    // The reversal is a new bill, CG000002, with negated lines: -10 × 5 = -50, which brings the
    // counter back to 0.
    ASSERT_TRUE(doc->Reverse());
    EXPECT_EQ(texts(), (std::vector<QString>{"红冲成功"}));
    EXPECT_NE(doc->Pid(), pid) << "the reversing bill is shown";
    EXPECT_EQ(doc->M.fieldText("djno"), "CG000002");
    EXPECT_DOUBLE_EQ(doc->M.fieldFloat("hjje"), -50.0);
    EXPECT_DOUBLE_EQ(doc->D.fieldFloat("sl"), -10.0);
    EXPECT_DOUBLE_EQ(doc->D.fieldFloat("je"), -50.0);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 0.0);

    // After a reversal both bills are locked: the reversing bill and the reversed one each refuse
    // to be voided, reversed or changed.
    EXPECT_EQ(doc->ReverseRefusal().text, "红冲单据不能红冲");
    EXPECT_EQ(doc->VoidRefusal().text, "红冲单据不能作废");
    EXPECT_FALSE(doc->Modify());
    doc->LoadBill(pid);
    EXPECT_EQ(doc->ReverseRefusal().text, "单据已红冲，不能红冲");
    EXPECT_EQ(doc->VoidRefusal().text, "单据已红冲，不能作废");
    EXPECT_FALSE(doc->Modify());
    EXPECT_FALSE(doc->Reverse());
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 0.0);
}

TEST_F(BillDocTest, AVoidedBillLeavesTheBooksAndOpensReadOnly) {
    const int first = purchase({{"G1", 4, 5}});
    const int pid = purchase({{"G1", 10, 5}});
    auto doc = open(PurchaseBillKind());
    doc->LoadBill(pid);
    ASSERT_TRUE(doc->Void());
    // After voiding, the window moves to the latest bill that is still valid, so the voided 10
    // leaves only the first bill's 4 in stock.
    EXPECT_EQ(doc->Pid(), first) << "the latest bill left is shown";
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 4.0);

    // The second argument allows a voided bill to be opened for viewing.
    doc->LoadBill(pid, true);
    ASSERT_TRUE(doc->HasBill());
    EXPECT_TRUE(doc->IsVoided());
    EXPECT_EQ(doc->D.recordCount(), 1);
    EXPECT_FALSE(doc->Modify());
    EXPECT_FALSE(doc->VoidRefusal().text.isEmpty());
    // The messages are "作废成功" from Void and then the refusal from Modify.
    EXPECT_EQ(texts(), (std::vector<QString>{"作废成功", "已作废的单据不能修改"}));
}

TEST_F(BillDocTest, ADatabaseWithoutReversalLinksGetsThemWhenOpened) {
    const int pid = purchase({{"G1", 10, 5}});
    for (const char* sql : {"alter table djm drop column hcpid", "alter table djm drop column hcfrom",
                            "alter table djm2 drop column hcpid", "alter table djm2 drop column hcfrom"})
        exec(sql);
    // Reconnecting adds the missing reversal columns back to both tables.
    dm->Connect(dbPath());
    for (const char* table : {"djm", "djm2"})
        for (const char* column : {"hcpid", "hcfrom"})
            EXPECT_TRUE(hasColumn(table, column)) << table << "." << column;
    auto doc = open(PurchaseBillKind());
    doc->LoadBill(pid);
    ASSERT_TRUE(doc->Reverse());
    // Only the reversing bill records the bill it came from.
    EXPECT_EQ(count("djm where hcfrom is not null"), 1);
}

TEST_F(BillDocTest, CancellingANewBillShowsTheLatestOrNothing) {
    auto doc = open(PurchaseBillKind());
    doc->Append();
    // With no stored bill, cancelling a new one leaves the window empty.
    doc->Cancel();
    EXPECT_FALSE(doc->HasBill());
    const int pid = purchase({{"G1", 1, 1}});
    doc->Append();
    ASSERT_TRUE(doc->AddItemLine("G2"));
    doc->Cancel();
    // Cancelling discards the unsaved G2 bill and shows the latest stored one.
    EXPECT_EQ(doc->Pid(), pid);
    EXPECT_EQ(doc->EditState, BillDoc::StateBrowse);
    EXPECT_EQ(count("djm"), 1);
}

// Stock-take bills -------------------------------------------------------------------------------

class StockTakeTest : public BillDocTest {
  protected:
    // A stock-take bill of these lines for a fresh stock of 3 of G1.
    std::unique_ptr<BillDoc> newBill(const std::vector<std::pair<const char*, double>>& lines) {
        auto doc = open(StockTakeBillKind());
        doc->Append();
        for (const auto& [spno, sl] : lines) {
            EXPECT_TRUE(doc->AddItemLine(spno));
            doc->D.setField("sl", sl);
            EXPECT_TRUE(doc->D.post());
        }
        return doc;
    }
};

TEST_F(StockTakeTest, TheModeOfKCDecidesBetweenNothingAWarningAndARefusal) {
    struct Case {
        const char* kc;
        bool warns;
        bool saves;
    };
    // A null KC, "0", or an unparseable value means no check; "1" warns but saves; " 2 " is
    // trimmed and refuses. Each case starts from a stock of 3, and -5 would leave -2.
    for (const Case& c : {Case{nullptr, false, true}, Case{"0", false, true}, Case{"1", true, true},
                          Case{" 2 ", true, false}, Case{"x", false, true}}) {
        SCOPED_TRACE(c.kc ? c.kc : "no row");
        exec("delete from djm");
        exec("delete from djd");
        exec("delete from bala");
        exec("insert into bala(spno, qcsl) values('G1', 3)");
        exec("delete from params where pcode='KC'");
        if (c.kc)
            setKC(c.kc);
        shown.clear();
        auto doc = newBill({{"G1", -5}, {"G2", 1}});
        EXPECT_EQ(doc->Save(), c.saves);
        EXPECT_EQ(texts(), c.warns ? std::vector<QString>{"商品G1库存不足"} : std::vector<QString>{});
        EXPECT_EQ(count("djm"), c.saves ? 1 : 0);
        EXPECT_DOUBLE_EQ(GetStockQty("G1"), c.saves ? -2.0 : 3.0);
    }
}

TEST_F(StockTakeTest, AChangedBillChecksEachItemsNewQuantityAgainstItsStoredOne) {
    setKC("2");
    exec("insert into bala(spno, qcsl) values('G1', 5)");
    auto doc = newBill({{"G1", -2}});
    ASSERT_TRUE(doc->Save());
    ASSERT_DOUBLE_EQ(GetStockQty("G1"), 3.0);

    // -2 -> -6 with a stock of 3 (the -2 included): 3 + (-4) = -1.
    ASSERT_TRUE(doc->Modify());
    doc->D.first();
    doc->D.setField("sl", -6.0);
    EXPECT_FALSE(doc->Save());
    EXPECT_EQ(texts(), (std::vector<QString>{"商品G1库存不足"}));
    doc->D.setField("sl", -5.0);
    EXPECT_TRUE(doc->Save()) << "3 + (-3) = 0 is allowed";
    EXPECT_DOUBLE_EQ(GetStockQty("G1"), 0.0);
}

TEST_F(StockTakeTest, DeletingOrMovingASurplusLineCannotDriveStockNegativeUnseen) {
    setKC("2");
    auto doc = newBill({{"G1", 5}});
    ASSERT_TRUE(doc->Save());
    // Raising the sales counter by 4 leaves G1 at 5 - 4 = 1.
    exec("update bala set lssl=4 where spno='G1'"); // four sold since: 1 left
    ASSERT_DOUBLE_EQ(GetStockQty("G1"), 1.0);

    // The surplus line moved to another item: G1 would fall to 1 - 5 = -4.
    ASSERT_TRUE(doc->Modify());
    doc->D.first();
    // Moving the line to G2 takes the stored +5 away from G1.
    doc->SetLineItem("G2");
    doc->D.setField("sl", 5.0);
    EXPECT_FALSE(doc->Save());
    // Deleted outright: the same.
    doc->Cancel();
    ASSERT_TRUE(doc->Modify());
    doc->D.first();
    // Deleting the line removes G1's +5 just as moving it did; the new G3 line only makes the bill
    // savable.
    ASSERT_TRUE(doc->DeleteLine());
    ASSERT_TRUE(doc->AddItemLine("G3"));
    EXPECT_FALSE(doc->Save());
    EXPECT_EQ(texts(), (std::vector<QString>{"商品G1库存不足", "商品G1库存不足"}));
    EXPECT_DOUBLE_EQ(GetStockQty("G1"), 1.0);
}

TEST_F(StockTakeTest, QuantitiesAreComparedUnroundedAndSummedPerItem) {
    setKC("2");
    exec("insert into bala(spno, qcsl) values('G1', 0.4), ('G2', 5)");
    // -0.5 rounds to 0 (halves to even), yet it leaves -0.1.
    auto doc = newBill({{"G1", -0.5}});
    EXPECT_FALSE(doc->Save());
    // Two lines of one item: -3 and -3 against 5.
    auto doc2 = newBill({{"G2", -3}, {"G3", 1}, {"G2", -3}});
    EXPECT_FALSE(doc2->Save());
    EXPECT_EQ(texts(), (std::vector<QString>{"商品G1库存不足", "商品G2库存不足"}));
    EXPECT_EQ(count("djm"), 0);
}

TEST_F(StockTakeTest, AStockTakeBillPostsToItsOwnCounterAtItsUnitCost) {
    exec("insert into bala(spno, qcsl) values('G1', 10)");
    auto doc = newBill({{"G1", -2}, {"G2", 3}});
    ASSERT_TRUE(doc->Save());
    EXPECT_EQ(doc->M.fieldText("djno"), "PD000001");
    // A stock-take posts to its own pdsl counter, and GetStockQty includes it: 10 - 2 = 8.
    EXPECT_DOUBLE_EQ(bala("G1", "pdsl"), -2.0);
    EXPECT_DOUBLE_EQ(bala("G2", "pdsl"), 3.0);
    EXPECT_DOUBLE_EQ(GetStockQty("G1"), 8.0);
    // The unit cost recorded is G2's purchase price of 2.50.
    EXPECT_DOUBLE_EQ(scalar("select inprice from djd where spno='G2'").toDouble(), 2.5);
    EXPECT_EQ(scalar("select djtype from djm").toString(), "302");
    EXPECT_TRUE(scalar("select sellerno from djm").isNull()) << "no supplier on a stock-take bill";
}

} // namespace

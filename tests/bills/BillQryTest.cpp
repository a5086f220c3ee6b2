/*
 * Exercises the purchase and stock-take bill-list dialogs, and the query functions behind them,
 * against a test database. The fixture inserts goods, suppliers, bills and their lines, and stores
 * voided bills in djm2/djd2. Each window test builds a dialog and drives it through widgets and
 * keys. It then reads back the listed pids, grid cells, footers and the chosen SelPid/SelVoided.
 * BillQueryTest calls OpenBillList and OpenBillLines directly with a BillListFilter to check each
 * condition, including text comparison of bill numbers and literal matching of typed values.
 */
#include "bills/BillQuery.h"
#include "bills/DjCgQry.h"
#include "bills/DjPdQry.h"
#include "bills/SelSeller.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "masterdata/ModalDriver.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/PickerEdit.h"
#include "widgets/RecordSetModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Day bounds in the 'yyyy-MM-dd hh:mm:ss' text form the bills are stored with. A dialog's default
// range runs from kToday to 23:59:59 of the same day, so kTomorrow falls just outside it.
const QString kToday = QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00";
const QString kYesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 00:00:00";
const QString kTomorrow = QDate::currentDate().addDays(1).toString("yyyy-MM-dd") + " 00:00:00";

// Shows and activates the dialog, then handles pending events, so that focus checks and QTest key
// clicks reach this window.
void ShowDialog(QDialog& dlg) {
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QApplication::processEvents();
}

// Bills of several types, days, makers and suppliers; the suppliers carry a
// memo of their own (seller.mm), which must never stand in for the bill's.
class BillQryTest : public TestDb {
  protected:
    // Both suppliers carry memos of their own. In SQL the doubled quote is a single one, so
    // supplier S'2 puts a quote inside a code and a name that later lookups must match.
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into goods(spno,spname,spmodal,spdw) values('G1','可乐','500ml','瓶'),"
             "('G2','雪碧','330ml','听'),('G3','面包','100g','袋')");
        exec("insert into seller(sellerno,sellername,mm) values('S1','甲商贸','厂商备注'),"
             "('S''2','乙''s 批发','厂商备注2')");
    }

    // Inserts one bill header. The table argument chooses djm or the voided archive djm2. A null
    // QVariant seller binds NULL, for bill kinds without a supplier. Values go through named
    // binds, so quotes in djno or psn need no escaping.
    void bill(int pid, const char* type, const QString& djno, const QString& date, const QString& psn,
              const QVariant& seller, double hjje, const QString& mm = {}, const QString& table = "djm") {
        exec("insert into " + table +
                 "(pid,djtype,djno,djdate,psn_dj,sellerno,hjje,mm) values(:pid,:t,:no,:d,:psn,:s,:je,:mm)",
             {{"pid", pid}, {"t", type}, {"no", djno}, {"d", date}, {"psn", psn}, {"s", seller}, {"je", hjje},
              {"mm", mm}});
    }
    // Inserts one bill line with je derived as sl * price, e.g. 4 × 2.7775 = 11.11 for bill 4. The
    // table argument picks djd or the archive djd2.
    void line(int pid, int xh, const char* spno, double sl, double price, const QString& table = "djd") {
        exec("insert into " + table + "(pid,xh,spno,sl,price,je) values(:pid,:xh,:sp,:sl,:pr,:je)",
             {{"pid", pid}, {"xh", xh}, {"sp", spno}, {"sl", sl}, {"pr", price}, {"je", sl * price}});
    }

    // Today: purchases 1, 2, 4 (4 by another maker, another supplier), a
    // stock-take 5 and a front-desk sale 6; purchase 3 yesterday, 7 tomorrow;
    // purchase 8 voided today (in djm2/djd2).
    void typicalDay() {
        // Today's purchases 1, 2 and 4 sum to 100 + 12.34 + 11.11 = 123.45, the footer figure the
        // first test expects.
        bill(1, "101", "CG000001", kToday, "admin", "S1", 100, "早班进货");
        line(1, 1, "G1", 10, 2.5);
        line(1, 2, "G2", 30, 2.5);
        bill(2, "101", "CG000002", kToday, "admin", "S1", 12.34, "补货");
        line(2, 2, "G3", 2, 1.17); // line numbers out of insertion order
        line(2, 1, "G2", 4, 2.5);
        bill(3, "101", "CG000003", kYesterday, "admin", "S1", 50);
        bill(4, "101", "CG000004", kToday, "张三", "S'2", 11.11, "下午");
        line(4, 1, "G1", 4, 2.7775);
        // No supplier, as stock-takes have none. Negative amount and quantity check signed
        // formatting.
        bill(5, "302", "PD000001", kToday, "admin", QVariant(), -5, "月盘");
        line(5, 1, "G3", -2, 2.5);
        bill(6, "203", "LS00000001", kToday, "admin", QVariant(), 9);
        bill(7, "101", "CG000005", kTomorrow, "admin", "S1", 70);
        // Stored only in the archive tables, so it appears only when the state box lists voided
        // bills.
        bill(8, "101", "CG000006", kToday, "admin", "S1", 33, "录错作废", "djm2");
        line(8, 1, "G3", 11, 3, "djd2");
    }

    // Reads pid from each row of qryM in row order, so assertions on the result also check the
    // list's sort.
    QList<int> listedPids(const TfrmBillQry& d) {
        QList<int> pids;
        for (int r = 0; r < d.qryM->recordCount(); ++r)
            pids << d.qryM->value(r, d.qryM->fieldIndex("pid")).toInt();
        return pids;
    }
    // Collects cell text as the grid displays it: dates without time, amounts with two decimals.
    QStringList column(DataGrid* g, int c) {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->cellText(r, c);
        return out;
    }
    QStringList titles(DataGrid* g) {
        QStringList out;
        for (int c = 0; c < g->columnCount(); ++c)
            out << g->titleText(c);
        return out;
    }
};

TEST_F(BillQryTest, OpensOnTodaysPurchasesNewestFirstWithCountSumAndTheLinesOfTheCurrentBill) {
    typicalDay();
    TfrmDjCgQry d;
    ShowDialog(d);
    EXPECT_EQ(d.windowTitle(), "查询单据");
    EXPECT_EQ(d.gbQuery->title(), "查询条件");
    EXPECT_EQ(d.gbBills->title(), "单据信息[F4]");
    EXPECT_EQ(d.gbLines->title(), "商品列表");
    EXPECT_EQ(d.btnQuery->text(), "查询[F2]");
    EXPECT_EQ(d.btnBrowse->text(), "查看[F3]");
    EXPECT_EQ(d.btnClose->text(), "关闭[ESC]");
    EXPECT_EQ(d.cboState->currentText(), "正常");
    EXPECT_EQ(d.edtSDT->dbText(), kToday);
    EXPECT_EQ(d.edtEDT->dbText(), QDate::currentDate().toString("yyyy-MM-dd") + " 23:59:59");

    EXPECT_EQ(titles(d.grid), (QStringList{"单据日期", "单据编号", "厂商", "合计金额", "操作员", "摘要"}));
    EXPECT_EQ(listedPids(d), (QList<int>{4, 2, 1})) << "today's purchases only, highest pid first";
    // The grid shows only the date part of djdate.
    EXPECT_EQ(column(d.grid, 0), QStringList(3, QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_EQ(column(d.grid, 2), (QStringList{"乙's 批发", "甲商贸", "甲商贸"}));
    EXPECT_EQ(column(d.grid, 5), (QStringList{"下午", "补货", "早班进货"})) << "the bill's memo, not the supplier's";
    EXPECT_EQ(d.grid->footerText(1), "条数：");
    EXPECT_EQ(d.grid->footerText(2), "3");
    EXPECT_EQ(d.grid->footerText(3), "123.45");

    // m.* and the supplier's name, each column once.
    EXPECT_EQ(d.qryM->fieldNames(), (QStringList{"pid", "djtype", "djno", "djdate", "psn_dj", "sellerno",
                                                 "membercode", "hjje", "skje", "zlje", "score", "mm",
                                                 "hcpid", "hcfrom", "sellername"}));

    // The lines of the current (first) bill, in line order, with the items' names.
    EXPECT_EQ(titles(d.gridD),
              (QStringList{"商品编码", "商品名称", "商品型号", "商品单位", "数量", "单价", "金额"}));
    EXPECT_EQ(column(d.gridD, 0), QStringList{"G1"});
    // Bill 4 is current on opening, because the list puts the highest pid first.
    EXPECT_EQ(column(d.gridD, 6), QStringList{"11.11"});
    d.grid->setCurrentRow(1);
    // Moving the current row reloads gridD with bill 2's lines, ordered by xh rather than by
    // insertion.
    EXPECT_EQ(column(d.gridD, 0), (QStringList{"G2", "G3"}));
    EXPECT_EQ(column(d.gridD, 1), (QStringList{"雪碧", "面包"}));
    EXPECT_EQ(column(d.gridD, 5), (QStringList{"2.50", "1.17"}));

    // Moving the start back to yesterday brings in bill 3. Bill 7, at tomorrow 00:00:00, stays
    // past the end bound.
    d.edtSDT->setDate(QDate::currentDate().addDays(-1));
    d.btnQuery->click();
    EXPECT_EQ(listedPids(d), (QList<int>{4, 3, 2, 1})) << "yesterday from its first moment; never tomorrow";
}

TEST_F(BillQryTest, TheStockTakeListHasNoSupplierAndCountsUnderTheBillNumber) {
    typicalDay();
    TfrmDjPdQry d;
    ShowDialog(d);
    EXPECT_EQ(d.windowTitle(), "查询单据");
    // The stock-take dialog has no supplier box at all, and its query drops the supplier name.
    EXPECT_EQ(d.edtSeller, nullptr);
    EXPECT_EQ(d.findChild<PickerEdit*>(), nullptr);
    EXPECT_EQ(titles(d.grid), (QStringList{"单据日期", "单据编号", "合计金额", "操作员", "摘要"}));
    EXPECT_EQ(listedPids(d), QList<int>{5});
    EXPECT_FALSE(d.qryM->hasField("sellername"));
    // With no supplier column, the count label and its figure move one column left, under the bill
    // number.
    EXPECT_EQ(d.grid->footerText(0), "条数：");
    EXPECT_EQ(d.grid->footerText(1), "1");
    EXPECT_EQ(d.grid->footerText(2), "-5.00");
    EXPECT_EQ(column(d.gridD, 0), QStringList{"G3"});
    EXPECT_EQ(column(d.gridD, 4), QStringList{"-2"});
}

// The list's query without a window: the figures of every condition.
class BillQueryTest : public BillQryTest {
  protected:
    // Opens the list query on the test connection and collects pids in the order the query returns
    // them.
    QList<int> pids(const BillListKind& kind, const BillListFilter& f) {
        Query q(dm->conn);
        OpenBillList(q, kind, f);
        QList<int> out;
        for (q.first(); !q.eof(); q.next())
            out << q.field("pid").toInt();
        return out;
    }
    // A filter for the whole of today, the same range the dialogs open with.
    BillListFilter today() {
        BillListFilter f;
        f.sdt = kToday;
        f.edt = QDate::currentDate().toString("yyyy-MM-dd") + " 23:59:59";
        return f;
    }
};

TEST_F(BillQueryTest, BillNumbersCompareAsText) {
    // As text, '0004' < '0005' < '00051' < '001' < '0010' < '0011'. '001' is greater than '0005'
    // at its third character, and it is a prefix of '0010'.
    for (auto [pid, no] : {std::pair{1, "0004"}, {2, "0005"}, {3, "00051"}, {4, "0010"}, {5, "0011"}, {6, "001"}})
        bill(pid, "101", no, kToday, "admin", "S1", 1);
    struct Case {
        const char* from;
        const char* to;
        QList<int> pids;
    };
    // From 0005 to 0010 takes 0005, 00051, 001 and 0010, i.e. pids 6, 4, 3, 2. An empty bound is
    // open on that side, and a reversed range gives nothing.
    for (const Case& c : {Case{"0005", "0010", {6, 4, 3, 2}}, Case{"0005", "", {6, 5, 4, 3, 2}},
                          Case{"", "0005", {2, 1}}, Case{"0010", "0005", {}}, Case{"", "", {6, 5, 4, 3, 2, 1}}}) {
        BillListFilter f = today();
        f.djnoFrom = c.from;
        f.djnoTo = c.to;
        EXPECT_EQ(pids(PurchaseBillList(), f), c.pids) << c.from << ".." << c.to;
    }
}

TEST_F(BillQueryTest, EveryTypedValueIsBoundAndTheMakerIsFoundAnywhereInTheNameLiterally) {
    typicalDay();
    // Makers containing %, _ and a quote check that the operator text is matched literally, not as
    // a LIKE pattern or as SQL.
    bill(11, "101", "X'1", kToday, "100%先生", "S1", 1);
    bill(12, "101", "X2", kToday, "a_b", "S1", 1);
    bill(13, "101", "X3", kToday, "axb", "S1", 1);
    bill(14, "101", "X4", kToday, "O'Brien", "S1", 1);
    bill(15, "101", "X5", kToday, "Admin2", "S1", 1);
    struct Case {
        const char* oper;
        QList<int> pids;
    };
    // 'admin' also finds Admin2, so the match ignores case. '_' finds a_b but not axb. An empty
    // operator drops the condition and lists every purchase of today: 3 is yesterday's, 5 and 6
    // are other types, and 8 is voided.
    for (const Case& c : {Case{"张", {4}}, Case{"%", {11}}, Case{"_", {12}}, Case{"'", {14}},
                          Case{"admin", {15, 2, 1}}, Case{"x", {13}}, Case{"' or '1'='1", {}}, Case{"", {15, 14, 13, 12, 11, 4, 2, 1}}}) {
        BillListFilter f = today();
        f.oper = c.oper;
        EXPECT_EQ(pids(PurchaseBillList(), f), c.pids) << "operator " << c.oper;
    }

    BillListFilter f = today();
    // The code goes in as the value S'2, quote included, and matches bill 4 exactly.
    f.sellerno = "S'2";
    EXPECT_EQ(pids(PurchaseBillList(), f), QList<int>{4}) << "a quote in a supplier code";
    f.sellerno = "S1' or '1'='1";
    EXPECT_TRUE(pids(PurchaseBillList(), f).isEmpty());
    f = today();
    f.djnoFrom = "X'1";
    f.djnoTo = "X'1";
    EXPECT_EQ(pids(PurchaseBillList(), f), QList<int>{11});
    f = today();
    // An end date that is not a date matches no bill instead of changing the query.
    f.edt = "' or 1=1 --";
    EXPECT_TRUE(pids(PurchaseBillList(), f).isEmpty()) << "a date is a value, not SQL";

    f = today();
    f.sellerno = "S1";
    // The stock-take list ignores sellerno, so bill 5 still shows with supplier S1 set.
    EXPECT_EQ(pids(StockTakeBillList(), f), QList<int>{5}) << "a list without supplier ignores it";
    // voided switches the list to djm2. The supplier condition S1 still applies there, and bill 8
    // meets it.
    f.voided = true;
    EXPECT_EQ(pids(PurchaseBillList(), f), QList<int>{8});
}

TEST_F(BillQueryTest, LinesComeFromTheArchiveForAVoidedBill) {
    typicalDay();
    Query q(dm->conn);
    // Bill 8 has no lines in djd. With the voided flag, its line comes from djd2 together with the
    // goods name.
    OpenBillLines(q, 8, false);
    EXPECT_TRUE(q.isEmpty());
    OpenBillLines(q, 8, true);
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("spname").toString(), "面包");
    EXPECT_EQ(q.field("sl").toDouble(), 11);
}

TEST_F(BillQryTest, TypedConditionsNarrowTheListWithoutAnyMessage) {
    typicalDay();
    // Records any message; the test ends by asserting that none was raised.
    Messages::Recorder rec; // nothing may be shown
    TfrmDjCgQry d;
    ShowDialog(d);
    d.edtOper->setText("张");
    d.btnQuery->click();
    EXPECT_EQ(listedPids(d), QList<int>{4}) << "the operator box filters the maker";
    d.edtOper->setText("' or ''='");
    d.btnQuery->click();
    EXPECT_TRUE(listedPids(d).isEmpty());
    // An empty list also empties the lines grid and zeroes both footer figures.
    EXPECT_EQ(d.gridD->rowCount(), 0) << "no bill, no lines";
    EXPECT_EQ(d.grid->footerText(2), "0");
    EXPECT_EQ(d.grid->footerText(3), "0.00");
    d.edtOper->clear();
    d.edtDjno->setText("CG000002");
    // After trimming, the range is CG000002..CG000004. Bill 3 is in range but dated yesterday, so
    // only 4 and 2 remain.
    d.edtDjno2->setText(" CG000004 ");
    d.btnQuery->click();
    EXPECT_EQ(listedPids(d), (QList<int>{4, 2})) << "blanks around a typed number are no part of it";
    EXPECT_TRUE(rec.shown().empty());
}

TEST_F(BillQryTest, TheSupplierIsPickedShownByNameAndClearedByBackspace) {
    typicalDay();
    TfrmDjCgQry d;
    ShowDialog(d);
    ModalDriver driver;
    // Answers the supplier picker when it opens modally: types part of a name and confirms with
    // Enter.
    driver.expect<TfrmSelSeller>([](TfrmSelSeller& p) {
        p.edt->setText("乙");
        QTest::keyClick(p.edt, Qt::Key_Return);
    });
    d.edtSeller->setFocus();
    QTest::keyClick(d.edtSeller, Qt::Key_Return); // empty box: the picker
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(d.edtSeller->text(), "乙's 批发");
    EXPECT_EQ(d.edtSeller->code(), "S'2");
    EXPECT_TRUE(d.edtSeller->isReadOnly()) << "chosen, never typed";
    QTest::keyClick(d.btnQuery, Qt::Key_F2);
    EXPECT_EQ(listedPids(d), QList<int>{4});

    d.edtSeller->setFocus();
    // Backspace on the read-only box clears both the shown name and the code, so the list returns
    // to all suppliers.
    QTest::keyClick(d.edtSeller, Qt::Key_Backspace);
    EXPECT_EQ(d.edtSeller->text(), "");
    EXPECT_EQ(d.edtSeller->code(), "");
    d.btnQuery->click();
    EXPECT_EQ(listedPids(d), (QList<int>{4, 2, 1}));

    driver.expect<TfrmSelSeller>([](TfrmSelSeller& p) { p.reject(); });
    // Opening the picker from the box's button and cancelling it leaves the cleared code as it
    // was.
    d.edtSeller->buttonAction()->trigger();
    EXPECT_EQ(d.edtSeller->code(), "") << "a cancelled picker changes nothing";
}

TEST_F(BillQryTest, ChoosingFromAnEmptyListLeavesTheDialogOpen) {
    TfrmDjCgQry d;
    ShowDialog(d);
    ASSERT_EQ(d.grid->rowCount(), 0);
    // With no rows, the browse button, F3 and Enter choose nothing and keep the dialog open. Only
    // Escape closes it, as rejected with SelPid still 0.
    d.btnBrowse->click();
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.grid->view(), Qt::Key_F3);
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.grid->view(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.SelPid, 0);
    QTest::keyClick(d.grid->view(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.SelPid, 0);
}

TEST_F(BillQryTest, ChoosingABillReturnsItsPidAndWhetherItWasVoided) {
    typicalDay();
    {
        TfrmDjCgQry d;
        ShowDialog(d);
        // Row 1 is bill 2 in the newest-first list.
        d.grid->setCurrentRow(1);
        QTest::keyClick(d.grid->view(), Qt::Key_F3);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.SelPid, 2);
        EXPECT_FALSE(d.SelVoided);
    }
    {
        TfrmDjCgQry d;
        ShowDialog(d);
        // Changing the state alone runs the query again. Only bill 8 is in the archive.
        d.cboState->setCurrentText("作废");
        EXPECT_EQ(listedPids(d), QList<int>{8}) << "the list follows the state";
        EXPECT_TRUE(d.listsVoided());
        EXPECT_EQ(column(d.grid, 5), QStringList{"录错作废"});
        EXPECT_EQ(column(d.gridD, 1), QStringList{"面包"}) << "its lines from the archive";
        // 11 × 3 = 33.00, from the djd2 line.
        EXPECT_EQ(column(d.gridD, 6), QStringList{"33.00"});
        d.grid->setFocus();
        QTest::keyClick(d.grid->view(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.SelPid, 8);
        EXPECT_TRUE(d.SelVoided) << "the bill window shows it read-only";
    }
    {
        // Double-click chooses too; back to 正常 lists the stored bills again.
        TfrmDjPdQry d;
        ShowDialog(d);
        d.cboState->setCurrentText("作废");
        EXPECT_TRUE(listedPids(d).isEmpty());
        d.cboState->setCurrentText("正常");
        ASSERT_EQ(listedPids(d), QList<int>{5});
        // Double-clicks the centre of the bill-number cell of the only row.
        const QRect cell = d.grid->view()->visualRect(d.grid->model()->index(0, 1));
        QTest::mouseDClick(d.grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.SelPid, 5);
        EXPECT_FALSE(d.SelVoided);
    }
}

TEST_F(BillQryTest, EnterWalksTheConditionsAndTheFunctionKeysDoTheirWork) {
    typicalDay();
    TfrmDjCgQry d;
    ShowDialog(d);
    // F1 from any widget returns focus to the start date.
    QTest::keyClick(d.grid->view(), Qt::Key_F1);
    EXPECT_TRUE(d.edtSDT->hasFocus());
    // The order Enter walks through. The supplier box needs a value, or Enter opens the picker as
    // in the supplier test.
    QWidget* expected[] = {d.edtEDT, d.edtSeller, d.edtDjno, d.edtDjno2, d.cboState, d.edtOper, d.btnQuery};
    d.edtSeller->setValue("S1", "甲商贸"); // a chosen supplier: Enter moves on
    for (QWidget* w : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(w->hasFocus()) << w->objectName().toStdString() << " after Enter, focus on "
                                   << QApplication::focusWidget()->objectName().toStdString();
    }
    d.edtOper->setText("张");
    QTest::keyClick(d.btnQuery, Qt::Key_Return); // Enter on a button presses it
    EXPECT_TRUE(listedPids(d).isEmpty()) << "supplier 甲商贸 and maker 张: none";
    d.edtSeller->clearValue();
    // F2 queries from any field. With the supplier cleared, the maker alone selects bill 4.
    QTest::keyClick(d.edtOper, Qt::Key_F2);
    EXPECT_EQ(listedPids(d), QList<int>{4});
    // F4 moves focus to the bill list, where F3 chooses the current row.
    QTest::keyClick(d.edtOper, Qt::Key_F4);
    EXPECT_TRUE(d.grid->view()->hasFocus());
    QTest::keyClick(d.grid->view(), Qt::Key_F3);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.SelPid, 4);
}

TEST_F(BillQryTest, BothDialogsAreRegisteredByClassName) {
    for (const char* name : {"TfrmDjCgQry", "TfrmDjPdQry"}) {
        // CreateForm builds a dialog from its class name; the unique_ptr owns and deletes it.
        std::unique_ptr<QWidget> w(CreateForm(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_NE(qobject_cast<TfrmBillQry*>(w.get()), nullptr) << name;
    }
}

// Pictures for a person to look at: written only when TALLO_SHOT_DIR names a folder.
TEST_F(BillQryTest, Shots) {
    // The pictures go to the folder this variable names.
    const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLO_SHOT_DIR not set";
    typicalDay();
    bill(20, "101", "CG000007", kToday, "李四", "S1", 1234.5, "周末大货");
    // For x = 1..6 the goods cycle G1, G2, G3, G2, G1, G3, with quantity 10x and price 2.5 + x.
    for (int x = 1; x <= 6; ++x)
        line(20, x, x % 3 == 0 ? "G3" : x % 2 ? "G1" : "G2", 10 * x, 2.5 + x);
    bill(21, "302", "PD000002", kToday, "admin", QVariant(), 2.5, "仓库复盘");
    line(21, 1, "G1", 1, 2.5);
    bill(22, "302", "PD000003", kToday, "admin", QVariant(), -7.5, "盘亏作废", "djm2");
    line(22, 1, "G2", -3, 2.5, "djd2");
    // Handles pending events so the grab shows the latest repaint, then saves it and expects the
    // save to succeed.
    auto save = [&](QWidget* w, const char* name) {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QString::fromUtf8(name))));
    };
    {
        TfrmDjCgQry d;
        ShowDialog(d);
        d.edtSeller->setValue("S1", "甲商贸");
        d.edtSeller->clearValue();
        save(&d, "billq_purchase.png");
        // Switches to voided bills before the second picture, which then lists bill 8 and its
        // archived line.
        d.cboState->setCurrentText("作废");
        save(&d, "billq_purchase_voided.png");
    }
    {
        TfrmDjPdQry d;
        ShowDialog(d);
        save(&d, "billq_stocktake.png");
        // Bill 22 sits in the archive, so the voided stock-take picture has a row to show.
        d.cboState->setCurrentText("作废");
        save(&d, "billq_stocktake_voided.png");
    }
}

} // namespace

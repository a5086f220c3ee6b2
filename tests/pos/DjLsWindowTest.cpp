// The front-desk sale window driven by keys: ringing up, adjusting, members,
// checkout, saving, printing, holding and looking up sales.

#include "PosFixture.h"
#include "masterdata/ModalDriver.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "bills/SelGoods.h"
#include "lib/MyFun.h"
#include "main/MainFrm.h"
#include "pos/Check.h"
#include "pos/DjLs.h"
#include "pos/NewDis.h"
#include "pos/NewJe.h"
#include "pos/NewPrice.h"
#include "pos/NewSl.h"
#include "pos/NewZk.h"
#include "pos/Preview.h"
#include "pos/PrintPos.h"
#include "pos/Receipt.h"
#include "pos/SaveSale.h"
#include "pos/SelMember.h"
#include "pos/ThDj.h"
#include "pos/UpDj.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/NumberEdit.h"
#include "widgets/PagedButtonList.h"
#include "widgets/PickerEdit.h"
#include "widgets/RecordSetModel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QImage>
#include <memory>

namespace {

// Builds a shown, active sale window over a seeded database and gives each test helpers for keys,
// scans and dialogs. Handlers queued on driver answer the dialogs the window opens modally, and
// messages captures every message box.
class DjLsWindowTest : public PosTest {
  protected:
    // The stock row gives 1001 a balance of 50 with nothing sold yet, so the save test can watch
    // lssl rise from 0, while 2002 gets no stock row at all. The window is shown, made active and
    // has its events processed before any test runs, so the focus checks hold from the start.
    void SetUp() override {
        PosTest::SetUp();
        addGoods("1001", U("矿泉水"), 10.00, 9.00, 8.00, 1);
        addGoods("2002", U("面包"), 5.50, 5.00, 5.00, 2);
        addGoods("3003", U("牛奶甲"), 4.00);
        addGoods("3004", U("牛奶乙"), 4.20);
        addMemberType("01", "ZK", 0.9, "JE", 10);
        addMember("8800001", "01", 100);
        exec("insert into bala(spno, qcsl, lssl) values('1001', 50, 0)");
        WriteIniString("Print", "Mode", "0");
        w = std::make_unique<TfrmDjLs>();
        // The same 1102 is the menuid granted in rolelist2 and the id passed when the page is
        // opened from the main frame.
        w->setTag(1102);
        w->resize(1200, 700);
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    // The window is destroyed before the fixture's own teardown, and print mode goes back to 0
    // because several tests switch it to 1.
    void TearDown() override {
        w.reset();
        WriteIniString("Print", "Mode", "0");
        PosTest::TearDown();
    }
    // Types a text into the input box and presses Enter.
    void scan(const QString& text) {
        w->edtInput->setText(text); // as a scanner types it
        QTest::keyClick(w->edtInput, Qt::Key_Return);
    }
    // Sends one key to the item box, which is where the window reads its hot keys.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w->edtInput, Qt::Key(k), m); }
    // Queues an answer for the next checkout dialog: the cash box gets the given amount and Enter
    // confirms it.
    void expectCashCheckout(const QString& cash) {
        driver.expect<TfrmCheck>([cash](TfrmCheck& d) {
            d.edtCash->setText(cash);
            QTest::keyClick(d.edtCash, Qt::Key_Return);
        });
    }
    // Queues an answer for the next member picker: the card number is typed and OK is pressed.
    void expectMember(const QString& card) {
        driver.expect<TfrmSelMember>([card](TfrmSelMember& d) {
            QTest::keyClicks(d.edt, card);
            d.btnOkClick();
        });
    }
    // Reads the foreground colour of a row's first column, which is how the grid marks discounted
    // and returned lines.
    QColor lineColour(int row) {
        return w->grid->model()->data(w->grid->model()->index(row, 0), Qt::ForegroundRole).value<QColor>();
    }

    // The save, card and hold tests check done() on it after a key press, so a dialog that never
    // opened shows up as a failure.
    ModalDriver driver;
    // Records the texts and captions of message boxes, and answerNext sets the reply to the next
    // question.
    Messages::Recorder messages;
    std::unique_ptr<TfrmDjLs> w;
};

TEST_F(DjLsWindowTest, ShowsTheFunctionPanelAndAnEmptySale) {
    EXPECT_EQ(w->windowTitle(), U("前台销售"));
    // Operator 001 sees all 13 function buttons, and the first is checkout, bound to + and
    // labelled with that key.
    ASSERT_EQ(w->funcs.size(), 13);
    EXPECT_EQ(w->funcs[0].code, "SAVE");
    EXPECT_EQ(w->funcs[0].key, HotKeyCode("+"));
    EXPECT_EQ(w->menu->button(0)->text(), U("结账(+)"));
    EXPECT_EQ(w->menu->button(0)->height(), 32);
    // No sale has been saved yet, so the screen shows the first bill number.
    EXPECT_EQ(w->edtDjNo->text(), "LS00000001");
    EXPECT_EQ(w->pnlTip->text(), U("    总数量：0.00  总金额：0.00"));
    EXPECT_EQ(w->grid->rowHeight(), 25);
    EXPECT_TRUE(w->edtInput->hasFocus());
}

// Operator 002 is granted only funcids 1 and 12 of menu 1102. The menu is reloaded while 002 is
// current, and 001 is restored straight after so nothing else runs as 002.
TEST_F(DjLsWindowTest, OperatorsSeeOnlyTheFunctionsGrantedToThem) {
    exec("insert into operator(operno, opername) values('002', 'cashier')");
    exec("insert into rolelist2(operno, menuid, funcid) values('002', 1102, 1), ('002', 1102, 12)");
    CurOperNo = "002";
    w->LoadFunctionMenu();
    CurOperNo = "001";
    ASSERT_EQ(w->funcs.size(), 2);
    EXPECT_EQ(w->funcs[1].code, "CLEAR");
    // A key whose button the operator lacks does nothing.
    scan("1001");
    key(Qt::Key_Delete);
    EXPECT_EQ(w->sale.lineCount(), 1);
}

TEST_F(DjLsWindowTest, ScanningAddsLinesAndUnknownTextsAreRefused) {
    scan("691001"); // bar code
    scan("2002");
    scan("zzz");
    // Only zzz raises a message, because both the bar code and the plain code find goods.
    EXPECT_EQ(messages.texts(), std::vector<QString>{U("商品不存在")});
    EXPECT_TRUE(w->edtInput->text().isEmpty());
    ASSERT_EQ(w->qryD.recordCount(), 2);
    EXPECT_EQ(w->grid->cellText(1, w->grid->columnOfField("_spname")), U("面包"));
    // 10.00 + 5.50 gives the 15.50 shown in the amount footer and in the tip panel alike.
    EXPECT_EQ(w->grid->footerText(w->grid->columnOfField("je")), "15.50");
    EXPECT_EQ(w->pnlTip->text(), U("    总数量：2.00  总金额：15.50"));
    EXPECT_EQ(w->qryD.field("_kc").toDouble(), 0) << "2002 has no stock row";
}

// The text 牛奶 matches both 3003 and 3004, so the picker opens filtered by it. Cancelling the
// picker adds nothing, and the item box is still cleared.
TEST_F(DjLsWindowTest, SeveralHitsOpenThePickerFilteredAndCancelAddsNothing) {
    driver.expect<TfrmSelGoods>([](TfrmSelGoods& d) {
        EXPECT_EQ(d.edt->text(), U("牛奶"));
        d.reject();
    });
    scan(U("牛奶"));
    EXPECT_TRUE(w->sale.isEmpty());
    EXPECT_TRUE(w->edtInput->text().isEmpty());
    // This time the box is empty, so the picker opens with no filter and the code put in SelCode
    // is added as the only line.
    driver.expect<TfrmSelGoods>([](TfrmSelGoods& d) {
        EXPECT_TRUE(d.edt->text().isEmpty());
        d.SelCode = "3004";
        d.accept();
    });
    QTest::keyClick(w->edtInput, Qt::Key_Return); // empty box: the picker unfiltered
    ASSERT_EQ(w->sale.lineCount(), 1);
    EXPECT_EQ(w->sale.line(0).spno, "3004");
}

TEST_F(DjLsWindowTest, FunctionKeysAdjustLinesThroughTheirDialogs) {
    scan("1001");
    scan("2002");
    driver.expect<TfrmNewSl>([](TfrmNewSl& d) {
        d.edtInput->setText("3");
        // In each adjustment dialog F1 confirms the typed value.
        QTest::keyClick(d.edtInput, Qt::Key_F1);
    });
    key(Qt::Key_F2); // quantity of the current (last) line
    EXPECT_EQ(w->sale.line(1).sl, 3);
    // 3 × 5.50 = 16.5.
    EXPECT_DOUBLE_EQ(w->sale.line(1).je, 16.5);

    key(Qt::Key_Up);
    EXPECT_EQ(w->currentLine(), 0);
    // A rate of 0.8 applied to the 10.00 list price gives 8.0.
    driver.expect<TfrmNewZk>([](TfrmNewZk& d) {
        d.edtInput->setText("0.8");
        QTest::keyClick(d.edtInput, Qt::Key_F1);
    });
    key(Qt::Key_F3);
    EXPECT_DOUBLE_EQ(w->sale.line(0).price, 8.0);
    EXPECT_EQ(lineColour(0), QColor(0, 128, 0)) << "a discounted line is green";

    driver.expect<TfrmNewDis>([](TfrmNewDis& d) {
        EXPECT_DOUBLE_EQ(d.BillTotal, 24.5);
        EXPECT_DOUBLE_EQ(d.LineAmount, 8.0);
        d.edtInput->setText("9");
        QTest::keyClick(d.edtInput, Qt::Key_F1); // more than the line: refused, stays open
        d.edtInput->setText("2");
        QTest::keyClick(d.edtInput, Qt::Key_F1);
    });
    key(Qt::Key_F4);
    EXPECT_EQ(messages.texts(), std::vector<QString>{U("优惠金额不能大于单项金额(8)")});
    EXPECT_DOUBLE_EQ(w->sale.line(0).price, 6.0);

    // F5 sets the price outright, and here Enter confirms it instead of F1.
    driver.expect<TfrmNewPrice>([](TfrmNewPrice& d) {
        d.edtInput->setText("7.5");
        QTest::keyClick(d.edtInput, Qt::Key_Return);
    });
    key(Qt::Key_F5);
    EXPECT_DOUBLE_EQ(w->sale.line(0).price, 7.5);

    key(Qt::Key_Down);
    key(Qt::Key_F7); // return
    EXPECT_EQ(w->sale.line(1).sl, -3);
    EXPECT_EQ(lineColour(1), QColor(Qt::red));
    key(Qt::Key_F6); // gift
    EXPECT_EQ(w->sale.line(1).opertype, U("赠送"));
    EXPECT_EQ(w->sale.line(1).je, 0);
}

TEST_F(DjLsWindowTest, DeleteKeyRemovesTheLineAndLineNumbersKeepTheirGap) {
    scan("1001");
    scan("2002");
    scan("3003");
    key(Qt::Key_Up);
    key(Qt::Key_Delete); // line 2
    scan("3004");
    ASSERT_EQ(w->sale.lineCount(), 3);
    EXPECT_EQ(w->sale.line(2).xh, 4);
    EXPECT_EQ(w->qryD.value(2, w->qryD.fieldIndex("xh")).toInt(), 4);
}

// With SAVE and VIP removed, + and * are bound to no function, yet they and / still never reach
// the box.
TEST_F(DjLsWindowTest, OperatorCharactersNeverTypeIntoTheInputBox) {
    exec("delete from menus2 where funccode in ('SAVE','VIP')");
    w->LoadFunctionMenu();
    QTest::keyClicks(w->edtInput, "12+3*4/");
    EXPECT_EQ(w->edtInput->text(), "1234");
}

// Member 8800001 lowers 1001 from 10.00 to 9.00. A second * asks whether to clear the member. Yes
// clears it and brings back the list price of 10.00, even though the picker that follows is
// cancelled.
TEST_F(DjLsWindowTest, MemberRepricesLinesAndClearingPutsListPricesBack) {
    scan("1001");
    expectMember("8800001");
    key(Qt::Key_Asterisk);
    EXPECT_EQ(w->edtMCode->text(), "8800001");
    EXPECT_EQ(w->edtMType->text(), U("类型01"));
    EXPECT_EQ(w->edtMScore->text(), "100");
    EXPECT_DOUBLE_EQ(w->sale.line(0).price, 9.0);
    EXPECT_EQ(w->pnlTip->text(), U("    总数量：1.00  总金额：9.00"));

    // Again: Yes clears the member; the picker cancelled leaves the sale without one.
    messages.answerNext(true);
    driver.expect<TfrmSelMember>([](TfrmSelMember& d) { d.reject(); });
    key(Qt::Key_Asterisk);
    EXPECT_EQ(messages.texts(), std::vector<QString>{U("本单已选择会员，是否清除？")});
    EXPECT_TRUE(w->edtMCode->text().isEmpty());
    EXPECT_DOUBLE_EQ(w->sale.line(0).price, 10.0);
}

// 1001 scanned twice stays two separate lines, numbered 1 and 2, as the djd rows show.
TEST_F(DjLsWindowTest, KeyDrivenSaleIsStoredWholeAndTheNextSaleStarts) {
    scan("1001");
    scan("1001");
    scan("2002");
    expectMember("8800001");
    key(Qt::Key_Asterisk);
    expectCashCheckout("100");
    key(Qt::Key_Plus);
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(messages.texts().empty());

    // 2 × 9.00 + 4.95 = 22.95, paid 100, change 77.05.
    EXPECT_EQ(count("djm"), 1);
    EXPECT_EQ(scalar("select djno from djm").toString(), "LS00000001");
    EXPECT_EQ(scalar("select djtype from djm").toString(), "203");
    EXPECT_DOUBLE_EQ(scalar("select hjje from djm").toDouble(), 22.95);
    EXPECT_DOUBLE_EQ(scalar("select skje from djm").toDouble(), 100);
    EXPECT_DOUBLE_EQ(scalar("select zlje from djm").toDouble(), 77.05);
    EXPECT_EQ(scalar("select membercode from djm").toString(), "8800001");
    EXPECT_EQ(rowsText("select xh, spno, sl, price from djd order by xh"), "1:1001:1:9 2:1001:1:9 3:2002:1:4.95");
    // The single cash row stores the 22.95 due, while djm keeps the 100 handed over and the 77.05
    // change.
    EXPECT_EQ(rowsText("select skno, skje from djsk order by xh"), "CASH:22.95");
    // Storing the one bill moves maxno of type 203 to 1.
    EXPECT_EQ(scalar("select maxno from djparams where djtype='203'").toInt(), 1);
    // Both units of 1001 sold are added to lssl.
    EXPECT_DOUBLE_EQ(scalar("select lssl from bala where spno='1001'").toDouble(), 2);
    EXPECT_DOUBLE_EQ(scalar("select lssl from bala where spno='2002'").toDouble(), 1);
    EXPECT_DOUBLE_EQ(scalar("select hjje from member where membercode='8800001'").toDouble(), 22.95);
    EXPECT_DOUBLE_EQ(scalar("select hjscore from member where membercode='8800001'").toDouble(), 2);

    // After the save the screen is empty, the member is cleared and LS00000002 is shown. The tip
    // panel keeps the result of the sale just stored.
    EXPECT_TRUE(w->sale.isEmpty());
    EXPECT_TRUE(w->edtMCode->text().isEmpty());
    EXPECT_EQ(w->edtDjNo->text(), "LS00000002");
    EXPECT_EQ(w->pnlTip->text(), SaleResultTip(22.95, 100, 77.05));
    // The text colour is checked as a range of reds, using the same thresholds that
    // TheResultOfASaleIsDrawnInRed uses to count pixels.
    const QColor shown = w->pnlTip->palette().color(QPalette::WindowText);
    EXPECT_TRUE(shown.red() > 160 && shown.green() < 90 && shown.blue() < 90) << shown.name().toStdString();
    EXPECT_EQ(w->pnlTitle->text(), U("本单积分：2  "));
}

// Every insert into djd fails with disk full, and the error shown must name it. None of the bill
// may remain: no djm, djd or djsk rows, maxno still 0, no score on the member and no quantity sold
// on 1001.
TEST_F(DjLsWindowTest, FailedSaveIsRolledBackWholeAndTheSaleStays) {
    scan("1001");
    expectMember("8800001");
    key(Qt::Key_Asterisk);
    failInserts("djd", "true", "disk full");
    expectCashCheckout("50");
    key(Qt::Key_Plus);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].kind, Messages::Kind::Error);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(U("保存失败(")))
        << messages.shown()[0].text.toStdString();
    EXPECT_TRUE(messages.shown()[0].text.contains("disk full"));
    for (const char* table : {"djm", "djd", "djsk"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(scalar("select maxno from djparams where djtype='203'").toInt(), 0);
    // hjscore reads back as no value at all, so the member's score was never written.
    EXPECT_FALSE(scalar("select hjscore from member where membercode='8800001'").isValid());
    EXPECT_DOUBLE_EQ(scalar("select iif(isnull(lssl),0,lssl) from bala where spno='1001'").toDouble(), 0);
    EXPECT_EQ(w->sale.lineCount(), 1) << "the sale stays on the screen";

    // Mended, the same screen saves once.
    stopFailingInserts("djd");
    expectCashCheckout("50");
    key(Qt::Key_Plus);
    // The retry stores exactly one bill with its one line.
    EXPECT_EQ(count("djm"), 1);
    EXPECT_EQ(count("djd"), 1);
}

// Print mode 1 makes the save print a receipt, and the printer factory throws. The error is shown
// with caption 错误 after the bill is stored. The screen moves on to the next sale, so a second +
// finds no lines and stores nothing more.
TEST_F(DjLsWindowTest, PrintingErrorAfterTheSaveStartsTheNextSaleAndNeverStoresTwice) {
    WriteIniString("Print", "Mode", "1");
    ScopedReceiptPrinter noPrinter(
        [](int) -> std::unique_ptr<QPrinter> { throw ReceiptPrintError("没有安装打印机"); });
    scan("1001");
    expectCashCheckout("10");
    key(Qt::Key_Plus);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].caption, U("错误"));
    EXPECT_EQ(messages.shown()[0].text, ReceiptPrintFailedText(U("没有安装打印机")));
    EXPECT_EQ(count("djm"), 1);
    EXPECT_TRUE(w->sale.isEmpty()) << "the next sale has started";
    messages.clear();
    key(Qt::Key_Plus); // checkout of the empty screen
    EXPECT_EQ(messages.texts(), std::vector<QString>{kNoLinesText});
    EXPECT_EQ(count("djm"), 1);
}

// Builds the expected receipt from the stored bill, at the width the same printer gives for print
// size 9. It then compares that receipt with the text pdftotext extracts from the printed PDF. The
// test is skipped where pdftotext is not installed.
TEST_F(DjLsWindowTest, ReceiptPrintsToPdfAsBuilt) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("receipt.pdf");
    // Makes an 80 by 200 mm page with 2 mm margins, and ignores the integer the window passes in.
    auto makePrinter = [pdf](int) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        p->setPageSize(QPageSize(QSizeF(80, 200), QPageSize::Millimeter));
        p->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
        return p;
    };
    ScopedReceiptPrinter toPdf(makePrinter);
    WriteIniString("Print", "Mode", "1");
    WriteIniString("Print", "Size", "9");
    scan("1001");
    scan("2002");
    expectCashCheckout("20");
    key(Qt::Key_Plus);
    ASSERT_TRUE(messages.texts().empty());
    const int pid = scalar("select pid from djm").toInt();
    // A second printer from the same factory is used only to measure the width, so the width
    // matches the printed one.
    auto probe = makePrinter(-1);
    const int width = ReceiptWidth(*probe, 9);
    ASSERT_GT(width, 20);
    const QStringList expected = BuildReceipt(width, ReceiptOfStoredBill(pid));

    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    // Waits at most 20 seconds for pdftotext to finish.
    ASSERT_TRUE(p.waitForFinished(20000));
    QStringList got = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    auto trimmed = [](QStringList l) {
        // pdftotext guesses the spaces between words; the words and their order must match.
        for (QString& s : l)
            s = s.simplified();
        // Blank lines differ between the two lists, and pdftotext ends each page with a form feed,
        // so both are dropped before comparing.
        l.removeAll(QString());
        l.removeAll(QString("\f"));
        return l;
    };
    EXPECT_EQ(trimmed(got), trimmed(expected));
    // Makes sure the comparison is not between two empty lists: the expected receipt must contain
    // the goods name.
    EXPECT_TRUE(expected.join('\n').contains(U("矿泉水")));
}

TEST_F(DjLsWindowTest, CheckoutPaysByCardWithChangeAndMemberKeyRepricesTheAmountDue) {
    scan("1001");
    scan("2002");                                           // 15.50
    exec("update sktype set zlflag='F' where skno='BANK'"); // the card gives change
    // Checkout opens at 15.50 with only the bank card button, on F2. Picking the member inside
    // checkout lowers the amount due to 13.95, which is 9.00 + 4.95. F2 then takes 20 by card, and
    // the 6.05 over is stored both as a negative cash row and as zlje.
    driver.expect<TfrmCheck>([this](TfrmCheck& d) {
        EXPECT_EQ(d.lblYs->text(), "15.50");
        EXPECT_EQ(d.edtCash->text(), "15.50");
        ASSERT_EQ(d.menu->count(), 1);
        EXPECT_EQ(d.menu->button(0)->text(), U("银行卡(F2)"));
        // "*": the member's prices; checkout follows the new amount due.
        driver.expect<TfrmSelMember>([](TfrmSelMember& m) {
            QTest::keyClicks(m.edt, "8800001");
            m.btnOkClick();
        });
        QTest::keyClick(d.edtCash, Qt::Key_Asterisk);
        EXPECT_EQ(d.lblYs->text(), "13.95");
        driver.expect<TfrmNewJe>([](TfrmNewJe& j) {
            EXPECT_EQ(j.lblYsje->text(), "13.95");
            j.edtInput->setText("20");
            QTest::keyClick(j.edtInput, Qt::Key_Return);
        });
        QTest::keyClick(d.edtCash, Qt::Key_F2);
    });
    key(Qt::Key_Plus);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(rowsText("select skno, skje from djsk order by xh"), "BANK:20 CASH:-6.05");
    EXPECT_DOUBLE_EQ(scalar("select hjje from djm").toDouble(), 13.95);
    EXPECT_DOUBLE_EQ(scalar("select zlje from djm").toDouble(), 6.05);
}

// F8 with lines holds the sale: djd3 gets its 2 lines and the screen empties. F8 on the empty
// screen opens the held list. Enter on its master grid brings the sale back and deletes the held
// rows from djm3 and djd3.
TEST_F(DjLsWindowTest, HoldAndRecallThroughTheHeldList) {
    scan("1001");
    scan("2002");
    key(Qt::Key_F8);
    EXPECT_EQ(messages.texts(), std::vector<QString>{U("挂单成功")});
    EXPECT_TRUE(w->sale.isEmpty());
    EXPECT_EQ(count("djd3"), 2);
    driver.expect<TfrmUpDj>([](TfrmUpDj& d) {
        EXPECT_EQ(d.qryM.recordCount(), 1);
        EXPECT_EQ(d.qryD.recordCount(), 2);
        EXPECT_EQ(d.qryD.field("spname").toString(), U("矿泉水"));
        QTest::keyClick(d.gridM, Qt::Key_Return);
    });
    key(Qt::Key_F8);
    EXPECT_EQ(w->sale.lineCount(), 2);
    EXPECT_EQ(count("djm3"), 0);
    EXPECT_EQ(count("djd3"), 0);
}

// F9 opens the lookup with dates spanning the whole of today. F4 on the master grid loads the
// saved sale as a return, so the line comes back with quantity -1 and negative totals.
TEST_F(DjLsWindowTest, LookUpTakesASavedSaleBackWhole) {
    scan("1001");
    expectCashCheckout("10");
    key(Qt::Key_Plus);
    driver.expect<TfrmThDj>([](TfrmThDj& d) {
        EXPECT_EQ(d.edtSDT->dbText(), QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00");
        EXPECT_EQ(d.edtEDT->dbText(), QDate::currentDate().toString("yyyy-MM-dd") + " 23:59:59");
        ASSERT_EQ(d.qryM.recordCount(), 1);
        EXPECT_EQ(d.qryD.field("_spname").toString(), U("矿泉水"));
        QTest::keyClick(d.gridM, Qt::Key_F4);
    });
    key(Qt::Key_F9);
    ASSERT_EQ(w->sale.lineCount(), 1);
    EXPECT_EQ(w->sale.line(0).sl, -1);
    EXPECT_EQ(w->pnlTip->text(), U("    总数量：-1.00  总金额：-10.00"));
    // With lines on the screen nothing more is loaded.
    driver.expect<TfrmThDj>([](TfrmThDj& d) { QTest::keyClick(d.gridM, Qt::Key_F4); });
    key(Qt::Key_F9);
    // Loading is refused with a message while a line is on the screen.
    EXPECT_EQ(messages.texts().back(), U("请先清空商品"));
    EXPECT_EQ(w->sale.lineCount(), 1);
}

// The fixture's window is destroyed first, so the only sale window is the page opened from the
// main frame. Opening that page collapses the navigation panel, and the page loads the 13 buttons
// of menu 1102.
TEST_F(DjLsWindowTest, NavigationCollapsesWhileTheSalePageIsOpen) {
    w.reset();
    auto main = std::make_unique<TfrmMain>();
    main->show();
    ASSERT_FALSE(main->NavCollapsed());
    auto* page = qobject_cast<TfrmDjLs*>(OpenPageForm("TfrmDjLs", U("前台销售"), 1102));
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(main->NavCollapsed());
    EXPECT_EQ(page->funcs.size(), 13) << "the buttons of the menu item that opened it";
    page->edtInput->setText("1001");
    QTest::keyClick(page->edtInput, Qt::Key_Return);
    // Closing with lines on the screen asks first (answered Yes); the panel comes back.
    EXPECT_TRUE(main->ClosePage(main->pager1->currentIndex()));
    EXPECT_EQ(messages.texts(), std::vector<QString>{kAskCloseUnpaidText});
    EXPECT_FALSE(main->NavCollapsed());
    // Built with true, this second recorder is still in scope when the main window is destroyed on
    // the next line.
    Messages::Recorder yes(true);
    main.reset();
}

// A payment type the shop adds (微信支付) is a button and a hot key that takes an
// amount: the amount box starts at what is still due, its flags apply.
TEST_F(DjLsWindowTest, WeChatPaymentTakesTheAmountStillDue) {
    // The WX type has hot key F5 and the flags zlflag T and btnflag T, and it appears as a second
    // button after the bank card.
    exec("insert into sktype(skno, skname, xh, shift, hotkey, stopflag, jfflag, zlflag, btnflag, sysflag) "
         "values('WX', '微信支付', 3, '', 'F5', 'F', 'F', 'T', 'T', 'F')");
    scan("1001");
    scan("2002"); // 15.50
    driver.expect<TfrmCheck>([this](TfrmCheck& d) {
        ASSERT_EQ(d.menu->count(), 2);
        EXPECT_EQ(d.menu->button(1)->text(), U("微信支付(F5)"));
        d.edtCash->setText("5");
        QTest::keyClick(d.edtCash, Qt::Key_Return); // 5 in cash, 10.50 left
        // The amount box opens at the 10.50 still due, with all of it selected.
        driver.expect<TfrmNewJe>([](TfrmNewJe& j) {
            EXPECT_EQ(j.lblYsje->text(), "10.50");
            EXPECT_EQ(j.edtInput->number(), 10.5);
            EXPECT_EQ(j.edtInput->selectedText(), j.edtInput->text()) << "typing replaces it";
            QTest::keyClick(j.edtInput, Qt::Key_Return);
        });
        QTest::keyClick(d.edtCash, Qt::Key_F5);
    });
    key(Qt::Key_Plus);
    ASSERT_TRUE(driver.done());
    // The djsk rows keep each payment's name: 5 in cash and 10.5 by WX. djm.skje holds their sum,
    // 15.5.
    EXPECT_EQ(rowsText("select skno, skname, skje from djsk order by xh"), U("CASH:现金:5 WX:微信支付:10.5"));
    EXPECT_DOUBLE_EQ(scalar("select skje from djm").toDouble(), 15.5);
}

// A member whose state is 禁用 is refused with a message naming the card. The member fields stay
// empty and 1001 keeps its price of 10.
TEST_F(DjLsWindowTest, ABlockedMemberIsRefusedAndTheSaleStaysAsItWas) {
    exec("update member set state='禁用' where membercode='8800001'");
    scan("1001");
    expectMember("8800001");
    key(Qt::Key_Asterisk);
    EXPECT_EQ(messages.texts(), std::vector<QString>{U("会员8800001已禁用，不能使用")});
    EXPECT_TRUE(w->edtMCode->text().isEmpty());
    EXPECT_EQ(w->sale.line(0).price, 10);
    QApplication::processEvents(); // the window is active again
    EXPECT_TRUE(w->edtInput->hasFocus());
}

// A bar code scanned into the quantity box is refused; the dialog keeps it.
TEST_F(DjLsWindowTest, QuantityDialogRefusesABarCodeAndKeepsIt) {
    scan("1001");
    // F1 with a 14-digit number is refused by the 99999 limit, and the dialog stays open with the
    // text still in it. F3 with 100000 is refused the same way. F3 with 3 then multiplies the
    // single unit to 3.
    driver.expect<TfrmNewSl>([this](TfrmNewSl& d) {
        d.edtInput->setText("99999999999999");
        QTest::keyClick(d.edtInput, Qt::Key_F1);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.edtInput->text(), "99999999999999");
        EXPECT_EQ(messages.texts(), std::vector<QString>{U("数量不能超过99999")});
        // Multiplying the line past the limit is refused the same way.
        d.edtInput->setText("100000");
        QTest::keyClick(d.edtInput, Qt::Key_F3);
        EXPECT_TRUE(d.isVisible());
        d.edtInput->setText("3");
        QTest::keyClick(d.edtInput, Qt::Key_F3);
    });
    key(Qt::Key_F2);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(w->sale.line(0).sl, 3);
}

TEST_F(DjLsWindowTest, TheKeypadEnterConfirmsTheItemBox) {
    w->edtInput->setText("1001");
    // Enter from the keypad carries KeypadModifier, yet it still adds the goods and clears the
    // box.
    QTest::keyClick(w->edtInput, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w->sale.lineCount(), 1);
    EXPECT_TRUE(w->edtInput->text().isEmpty());
}

// "整单清除" with lines asks first; No keeps the sale.
TEST_F(DjLsWindowTest, ClearingASaleWithLinesAsksFirst) {
    key(Qt::Key_F12); // nothing to lose: no question
    EXPECT_TRUE(messages.texts().empty());
    scan("1001");
    // No is the reply, so the line stays and focus returns to the item box.
    messages.answerNext(false);
    key(Qt::Key_F12);
    EXPECT_EQ(messages.texts(), std::vector<QString>{kAskClearSaleText});
    EXPECT_EQ(messages.shown()[0].caption, U("询问"));
    EXPECT_EQ(w->sale.lineCount(), 1);
    EXPECT_TRUE(w->edtInput->hasFocus());
    key(Qt::Key_F12);
    EXPECT_TRUE(w->sale.isEmpty());
    // Closing the page asks the same way while a sale is on the screen.
    EXPECT_TRUE(w->CanClosePage());
    scan("1001");
    messages.answerNext(false);
    EXPECT_FALSE(w->CanClosePage());
    EXPECT_EQ(messages.texts().back(), kAskCloseUnpaidText);
    EXPECT_EQ(w->PendingWorkText(), kUnpaidSaleText);
}

// The result of a sale shows in red on the screen (the stylesheet sets every
// text colour, so the panel's own palette is not enough).
TEST_F(DjLsWindowTest, TheResultOfASaleIsDrawnInRed) {
    // Counts the strongly red pixels in a grab of the widget, using the thresholds of the palette
    // check in the save test.
    auto redPixels = [](QWidget* wd) {
        const QImage img = wd->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 160 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    };
    scan("1001");
    expectMember("8800001");
    key(Qt::Key_Asterisk);
    // Before checkout the tip panel holds no red. After checkout both panels show the result in
    // red, and a new scan puts the totals back in their usual colour.
    EXPECT_EQ(redPixels(w->pnlTip), 0);
    expectCashCheckout("100");
    key(Qt::Key_Plus);
    ASSERT_TRUE(w->pnlTitle->text().startsWith(U("本单积分")));
    EXPECT_GT(redPixels(w->pnlTip), 50);
    EXPECT_GT(redPixels(w->pnlTitle), 20);
    scan("1001"); // the next line: the totals in the usual colour again
    EXPECT_EQ(redPixels(w->pnlTip), 0);
}

TEST_F(DjLsWindowTest, TheHeldListShowsItsAmountFooterWithTwoDecimals) {
    scan("1001");
    scan("2002");
    key(Qt::Key_F8);
    driver.expect<TfrmUpDj>([](TfrmUpDj& d) {
        // The detail and master footers of the held list both show 15.50 with two decimals.
        EXPECT_EQ(d.gridD->footerText(d.gridD->columnOfField("je")), "15.50");
        EXPECT_EQ(d.gridM->footerText(d.gridM->columnOfField("hjje")), "15.50");
        d.reject();
    });
    key(Qt::Key_F8);
    ASSERT_TRUE(driver.done());
}

} // namespace

namespace {

// Pictures of the front-desk windows for a person to look at: written only when
// TALLO_SHOT_DIR names a folder.
class DjLsShots : public DjLsWindowTest {
  protected:
    // Skips before the base SetUp runs, so when the variable is unset no window or data is built.
    void SetUp() override {
        dir = qEnvironmentVariable("TALLO_SHOT_DIR");
        if (dir.isEmpty())
            GTEST_SKIP() << "TALLO_SHOT_DIR not set";
        DjLsWindowTest::SetUp();
    }
    // Events are processed first so the widget is painted in its latest state. The PNG is saved in
    // dir under the given name.
    void save(QWidget* wd, const char* name) {
        QApplication::processEvents();
        EXPECT_TRUE(wd->grab().save(QDir(dir).filePath(QString::fromUtf8(name))));
    }
    QString dir;
};

// Walks through the main front-desk screens and saves a picture of each one. It covers the sale
// with a member and a return line, checkout, receipt preview, the result, the WX amount box, a
// refused quantity, the held list and the lookup.
TEST_F(DjLsShots, FrontDeskWindows) {
    exec("insert into sktype(skno, skname, xh, shift, hotkey, stopflag, jfflag, zlflag, btnflag, sysflag) "
         "values('WX', '微信支付', 3, '', 'F5', 'F', 'F', 'T', 'T', 'F')");
    scan("1001");
    scan("2002");
    scan("3003");
    expectMember("8800001");
    key(Qt::Key_Asterisk);
    key(Qt::Key_F7); // the last line a return
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    save(w.get(), "pos_sale.png");
    driver.expect<TfrmCheck>([this](TfrmCheck& d) {
        d.edtCash->setText("50");
        save(&d, "pos_checkout.png");
        WriteIniString("Print", "Size", "10");
        // While the preview is taken, receipts go to a 58 mm PDF page at print size 10.
        ScopedReceiptPrinter pdf([this](int) {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(QDir(dir).filePath("pos_receipt.pdf"));
            p->setPageSize(QPageSize(QSizeF(58, 150), QPageSize::Millimeter));
            p->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
            return p;
        });
        driver.expect<TfrmPreview>([this](TfrmPreview& p) {
            save(&p, "pos_preview.png");
            QTest::keyClick(p.btnOk, Qt::Key_Return);
        });
        // / in checkout opens the receipt preview. Checkout is then cancelled, so the next + opens
        // it again and pays 50 in cash.
        QTest::keyClick(d.edtCash, Qt::Key_Slash);
        d.reject();
    });
    key(Qt::Key_Plus);
    expectCashCheckout("50");
    key(Qt::Key_Plus);
    save(w.get(), "pos_result.png");
    scan("2002");
    driver.expect<TfrmCheck>([this](TfrmCheck& d) {
        driver.expect<TfrmNewJe>([this](TfrmNewJe& j) {
            save(&j, "pos_wechat_amount.png");
            QTest::keyClick(j.edtInput, Qt::Key_Return);
        });
        // F5 opens the WX amount box, which is confirmed at its prefilled amount.
        QTest::keyClick(d.edtCash, Qt::Key_F5);
    });
    key(Qt::Key_Plus);
    scan("1001");
    driver.expect<TfrmNewSl>([this](TfrmNewSl& d) {
        // The 13-digit code is over the quantity limit, so the picture shows the refusal before
        // the dialog is cancelled.
        d.edtInput->setText("6901234567890");
        QTest::keyClick(d.edtInput, Qt::Key_F1);
        save(&d, "pos_quantity_refused.png");
        d.reject();
    });
    key(Qt::Key_F2);
    key(Qt::Key_F12);
    scan("1001");
    scan("2002");
    key(Qt::Key_F8); // held
    driver.expect<TfrmUpDj>([this](TfrmUpDj& d) {
        save(&d, "pos_held.png");
        d.reject();
    });
    // F8 on the empty screen opens the held list rather than holding a sale.
    key(Qt::Key_F8);
    driver.expect<TfrmThDj>([this](TfrmThDj& d) {
        save(&d, "pos_lookup.png");
        d.reject();
    });
    key(Qt::Key_F9);
}

} // namespace

// The till's extras in the real windows: a label-scale bar code scanned into a
// sale, the shift handed over by its function key with its slip printed (to a
// PDF read back with pdftotext, and as ESC/POS bytes), and receipts sent to an
// ESC/POS printer with the cash drawer.

#include "PosFixture.h"
#include "masterdata/ModalDriver.h"

#include "app/Messages.h"
#include "lib/MyFun.h"
#include "pos/Check.h"
#include "pos/DjLs.h"
#include "pos/EscPos.h"
#include "pos/HandOver.h"
#include "pos/JiaoBan.h"
#include "pos/NewJe.h"
#include "pos/Preview.h"
#include "pos/PrintPos.h"
#include "pos/Receipt.h"
#include "pos/ScaleCode.h"
#include "widgets/DataGrid.h"
#include "widgets/NumberEdit.h"
#include "widgets/PagedButtonList.h"
#include "widgets/PickerEdit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Appends the EAN-13 check digit that Ean13CheckDigit computes for the twelve given digits, so a
// label built here passes the scale code's check; a thirteen-digit literal with another last digit
// is refused as a misread label.
QString Label(const QString& first12) { return first12 + QString::number(Ean13CheckDigit(first12)); }

// Runs each test against a live TfrmDjLs till window over the PosTest database, driving it only
// through its input box and keys, with modal dialogs answered by the ModalDriver and shown
// messages caught by the Recorder.
class TillExtrasTest : public PosTest {
  protected:
    void SetUp() override {
        PosTest::SetUp();
        // Three goods with round prices, so the totals and the quantities worked out from scale
        // labels can be checked by hand.
        addGoods("1001", U("矿泉水"), 10.00);
        addGoods("2002", U("面包"), 5.50);
        addGoods("1234", U("散装苹果"), 25.00);
        // Sold by the kilogram, item 1234 is the one the scale labels in these tests point at.
        exec("update goods set spdw=:dw where spno='1234'", {{"dw", U("千克")}});
        WriteIniString("Print", "Mode", "0");
        w = std::make_unique<TfrmDjLs>();
        // The tag 1102 is the menu id that rolelist2 rows name when an operator's function buttons
        // are loaded.
        w->setTag(1102);
        w->resize(1200, 700);
        w->show();
        // Key clicks and focus checks need the till to be the active, shown window before the
        // first scan.
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window goes first, while the print settings it may read are still in place.
        w.reset();
        // Clearing every print key this fixture or its tests write keeps one test's printer setup
        // from reaching the next; Mode is then put back to "0", the value SetUp starts from.
        for (const char* key : {"Mode", "Preview", "EscDevice", "EscQueue", "EscWidth", "EscCut", "Qian", "Size"})
            WriteIniString("Print", key, "");
        WriteIniString("Print", "Mode", "0");
        PosTest::TearDown();
    }
    // Typing a code and pressing Return is how a bar code reaches the sale.
    void scan(const QString& text) {
        w->edtInput->setText(text);
        QTest::keyClick(w->edtInput, Qt::Key_Return);
    }
    void key(int k) { QTest::keyClick(w->edtInput, Qt::Key(k)); }
    // The checkout handler must be registered before the key that opens the modal dialog, since
    // the dialog runs its own event loop and the driver answers it from there.
    void payCash(const QString& cash) {
        driver.expect<TfrmCheck>([cash](TfrmCheck& d) {
            d.edtCash->setText(cash);
            QTest::keyClick(d.edtCash, Qt::Key_Return);
        });
        key(Qt::Key_Plus);
    }
    // The inner expectation is set up inside the checkout handler, just before F2 opens the
    // TfrmNewJe dialog from within checkout; Return there accepts the card payment.
    void payByCard() {
        driver.expect<TfrmCheck>([this](TfrmCheck& d) {
            driver.expect<TfrmNewJe>([](TfrmNewJe& j) { QTest::keyClick(j.edtInput, Qt::Key_Return); });
            QTest::keyClick(d.edtCash, Qt::Key_F2);
        });
        key(Qt::Key_Plus);
    }
    // Pictures for a person to look at, when TALLO_SHOT_DIR names a folder.
    void shot(QWidget* wd, const char* name) {
        // Without the variable no picture is taken, so ordinary runs write no files.
        const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QApplication::processEvents();
        EXPECT_TRUE(wd->grab().save(QDir(dir).filePath(QString::fromUtf8(name))));
    }
    // The capture file only grows as the printer writes to it, so tests compare it with the
    // concatenation of every receipt printed so far; a missing file reads as empty.
    QByteArray captured() {
        QFile f(capture);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Mode "2" with EscDevice sends receipts as ESC/POS bytes to the capture file; Qian decides
    // whether a cash sale also sends the drawer kick.
    void escPos(bool drawer) {
        WriteIniString("Print", "Mode", "2");
        WriteIniString("Print", "EscDevice", capture);
        WriteIniString("Print", "Qian", drawer ? "1" : "0");
    }

    // Must stay declared before capture, whose initializer calls tmp.filePath; members are
    // constructed in declaration order.
    QTemporaryDir tmp;
    QString capture = tmp.filePath("lp0");
    ModalDriver driver;
    Messages::Recorder messages;
    std::unique_ptr<TfrmDjLs> w;
};

TEST_F(TillExtrasTest, AScaleLabelIsScannedIntoTheSale) {
    scan("691001");                  // an ordinary bar code
    // The label carries the item code and the price of the weighed amount, not a quantity.
    scan(Label("200123401250"));     // item 001234 -> 1234 at 12.50
    ASSERT_TRUE(messages.texts().empty());
    ASSERT_EQ(w->sale.lineCount(), 2);
    EXPECT_EQ(w->grid->cellText(1, w->grid->columnOfField("_spname")), U("散装苹果"));
    // The quantity is derived from the price: 12.50 over 25.00 per kilogram gives 0.5.
    EXPECT_EQ(w->grid->cellText(1, w->grid->columnOfField("sl")), "0.5");
    EXPECT_EQ(w->grid->cellText(1, w->grid->columnOfField("je")), "12.50");
    // Totals over both lines: quantity 1 + 0.5 = 1.50, amount 10.00 + 12.50 = 22.50.
    EXPECT_EQ(w->pnlTip->text(), U("    总数量：1.50  总金额：22.50"));
    EXPECT_TRUE(w->edtInput->text().isEmpty());

    // A misread label is refused; the code stays, selected, so the next scan replaces it.
    scan("2001234012504");
    // The last digit of this code is not its check digit, so the label is refused with this
    // message and no line is added.
    EXPECT_EQ(messages.texts(), std::vector<QString>{ScaleBadCheckDigitText("2001234012504")});
    EXPECT_EQ(w->edtInput->text(), "2001234012504");
    EXPECT_EQ(w->edtInput->selectedText(), "2001234012504");
    EXPECT_EQ(w->sale.lineCount(), 2);
    // Because the refused code is left selected, typed keys replace it rather than append to it.
    QTest::keyClicks(w->edtInput, Label("200123400800"));
    EXPECT_EQ(w->edtInput->text(), Label("200123400800"));
    QTest::keyClick(w->edtInput, Qt::Key_Return);
    ASSERT_EQ(w->sale.lineCount(), 3);
    // 8.00 at 25.00 per kilogram is 0.32 kg.
    EXPECT_DOUBLE_EQ(w->sale.line(2).sl, 0.32);

    // An in-store bar code that starts with the prefix stays the item's own.
    exec("insert into goods(spno, spname, barcode, lsprice) values('7001', :n, :b, 3)",
         {{"n", U("店内码面条")}, {"b", Label("200123409990")}});
    // A goods row whose own barcode equals the scanned code wins over reading it as a scale label,
    // so the line is item 7001 with quantity 1.
    scan(Label("200123409990"));
    ASSERT_EQ(w->sale.lineCount(), 4);
    EXPECT_EQ(w->sale.line(3).spno, "7001");
    EXPECT_DOUBLE_EQ(w->sale.line(3).sl, 1);
    shot(w.get(), "pos_scale_sale.png");

    payCash("50");
    ASSERT_TRUE(driver.done());
    // The saved lines keep the derived quantities and amounts, in scan order.
    EXPECT_EQ(scalar("select group_concat(spno || ':' || sl || ':' || je, ' ') from djd").toString(),
              "1001:1.0:10.0 1234:0.5:12.5 1234:0.32:8.0 7001:1.0:3.0");
    // The stock change for item 1234 is the sum of its two weighed lines, 0.5 + 0.32 = 0.82.
    EXPECT_DOUBLE_EQ(scalar("select lssl from bala where spno='1234'").toDouble(), 0.82);
}

TEST_F(TillExtrasTest, TheShiftIsHandedOverByItsKeyAndTheSlipPrintedToPdf) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // The hand-over is the thirteenth and last function, on the thirteenth menu button (index 12),
    // reached by F11.
    ASSERT_EQ(w->funcs.size(), 13);
    EXPECT_EQ(w->funcs.last().code, "JB");
    EXPECT_EQ(w->menu->button(12)->text(), U("交班(F11)"));

    scan("1001");
    scan("1001");
    payCash("50"); // 20.00, change 30
    scan("2002");
    payByCard(); // 5.50
    scan("1001");
    // F7 turns the next sale into a return, so paying -10 pays 10.00 out of the drawer.
    key(Qt::Key_F7); // a return: 10.00 paid out
    payCash("-10");
    ASSERT_TRUE(driver.done());
    // Earlier messages from the sales are dropped, so only the hand-over's own message is checked
    // below.
    messages.clear();

    const QString pdf = tmp.filePath("handover.pdf");
    // The int argument is unused; the same page setup is rebuilt below to work out the slip's
    // width in characters.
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
    // Size is the font size the slip is printed with; the width below is computed with the same 9.
    WriteIniString("Print", "Size", "9");
    driver.expect<TfrmJiaoBan>([this](TfrmJiaoBan& d) {
        EXPECT_EQ(d.windowTitle(), U("交班"));
        EXPECT_EQ(d.lblOper->text(), U("admin（001）"));
        EXPECT_EQ(d.lblFromCaption->text(), U("首笔销售："));
        // Two sales (20.00 + 5.50 = 25.50) and one return (-10.00) give a total of 15.50.
        EXPECT_EQ(d.lblSaleCount->text(), "2");
        EXPECT_EQ(d.lblSaleAmount->text(), "25.50");
        EXPECT_EQ(d.lblReturnCount->text(), "1");
        EXPECT_EQ(d.lblReturnAmount->text(), "-10.00");
        EXPECT_EQ(d.lblTotal->text(), "15.50");
        EXPECT_EQ(d.grid->cellText(0, 0), U("现金"));
        EXPECT_EQ(d.grid->cellText(0, 1), "10.00");
        EXPECT_EQ(d.grid->cellText(1, 0), U("银行卡"));
        EXPECT_EQ(d.grid->cellText(1, 1), "5.50");
        // Cash handed in is 50 - 10 = 40.00; less 30.00 change, the drawer should hold 10.00,
        // which is also the cash row of the payment grid.
        EXPECT_EQ(d.lblCashTaken->text(), "40.00");
        EXPECT_EQ(d.lblChange->text(), "30.00");
        EXPECT_EQ(d.lblCash->text(), "10.00");
        EXPECT_FALSE(d.btnReprint->isVisible()) << "no earlier hand-over";
        shot(&d, "pos_handover.png");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    key(Qt::Key_F11);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(messages.texts(), std::vector<QString>{U("交班完成，钱箱应有现金：10.00")});
    ASSERT_EQ(count("jbjl"), 1);
    // The stored record keeps the counts and the drawer's cash: two sales, one return, 10 in cash.
    EXPECT_EQ(scalar("select xscount || ':' || thcount || ':' || xjje from jbjl").toString(), "2:1:10.0");
    // After the modal dialog closes, focus only returns once the event queue has run.
    QApplication::processEvents(); // the window is active again
    EXPECT_TRUE(w->edtInput->hasFocus()) << "back to the item box";

    if (const QString shots = qEnvironmentVariable("TALLO_SHOT_DIR"); !shots.isEmpty()) {
        QFile::remove(QDir(shots).filePath("pos_handover_slip.pdf"));
        QFile::copy(pdf, QDir(shots).filePath("pos_handover_slip.pdf"));
    }
    auto probe = makePrinter(-1);
    // Built from the same page, margins and font size as the PDF, so the expected slip wraps its
    // lines exactly as the printed one.
    const int width = ReceiptWidth(*probe, 9);
    const QStringList expected = BuildHandOverSlip(width, StoredHandOver(1));
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    // pdftotext runs as a separate process, so a long wait is allowed before the test gives up.
    ASSERT_TRUE(p.waitForFinished(20000));
    auto words = [](QStringList l) {
        // pdftotext guesses the spaces between words; the words and their order must match.
        for (QString& s : l)
            s = s.simplified();
        l.removeAll(QString());
        l.removeAll(QString("\f"));
        return l;
    };
    const QStringList got = words(QString::fromUtf8(p.readAllStandardOutput()).split('\n'));
    EXPECT_EQ(got, words(expected));
    // Checked apart from the full comparison so a failure prints the whole extracted text.
    EXPECT_TRUE(got.contains(U("应有现金 10.00"))) << got.join('\n').toStdString();

    // The next hand-over offers the slip again; cancelling records nothing.
    driver.expect<TfrmJiaoBan>([](TfrmJiaoBan& d) {
        EXPECT_EQ(d.lblFromCaption->text(), U("上次交班："));
        EXPECT_EQ(d.lblSaleCount->text(), "0");
        EXPECT_TRUE(d.btnReprint->isVisible());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    key(Qt::Key_F11);
    ASSERT_TRUE(driver.done());
    // Escape closes the dialog without a new record, so the table still holds only the first
    // hand-over.
    EXPECT_EQ(count("jbjl"), 1);
}

// A sale with lines but no payment blocks F11: only the message appears, no hand-over record is
// written and the sale keeps its line.
TEST_F(TillExtrasTest, AnUnpaidSaleMustBeFinishedBeforeTheHandOver) {
    scan("1001");
    key(Qt::Key_F11);
    EXPECT_EQ(messages.texts(), std::vector<QString>{kHandOverUnpaidText});
    EXPECT_EQ(count("jbjl"), 0);
    EXPECT_EQ(w->sale.lineCount(), 1);
}

// Operator 002 gets buttons only for the function ids listed for him under menu 1102; the F11 key
// does nothing while function 13 is not among them.
TEST_F(TillExtrasTest, OnlyOperatorsWithTheRightSeeTheHandOverButton) {
    exec("insert into operator(operno, opername) values('002', 'cashier')");
    exec("insert into rolelist2(operno, menuid, funcid) values('002', 1102, 1)");
    CurOperNo = "002";
    w->LoadFunctionMenu();
    EXPECT_EQ(w->funcs.size(), 1);
    key(Qt::Key_F11); // nothing: the key belongs to no button of his
    exec("insert into rolelist2(operno, menuid, funcid) values('002', 1102, 13)");
    w->LoadFunctionMenu();
    // Restored so the fixture's later database work runs as the usual operator.
    CurOperNo = "001";
    ASSERT_EQ(w->funcs.size(), 2);
    EXPECT_EQ(w->funcs[1].code, "JB");
}

TEST_F(TillExtrasTest, EscPosReceiptsOpenTheDrawerOnlyWhenSetAndCashMoved) {
    escPos(true);
    scan("1001");
    payCash("20"); // cash: the drawer opens
    const int cashSale = scalar("select max(pid) from djm").toInt();
    // The first flag follows EscCut and the second is the drawer kick, sent only because Qian is
    // on and the sale took cash; the default receipt width is 32 characters.
    const QByteArray first = EscPosDocument(BuildReceipt(32, ReceiptOfStoredBill(cashSale)), true, true);
    EXPECT_EQ(captured(), first);
    // Item names go to the printer as GBK bytes.
    EXPECT_TRUE(captured().contains(ToGbk(U("矿泉水"))));

    scan("2002");
    payByCard(); // no cash moved: printed, the drawer stays shut
    const int cardSale = scalar("select max(pid) from djm").toInt();
    const QByteArray second = EscPosDocument(BuildReceipt(32, ReceiptOfStoredBill(cardSale)), true, false);
    // The card receipt is appended after the first one with no drawer kick, since no cash moved.
    EXPECT_EQ(captured(), first + second);

    WriteIniString("Print", "Qian", "0");
    WriteIniString("Print", "EscWidth", "48");
    WriteIniString("Print", "EscCut", "0");
    scan("1001");
    // EscWidth 48 widens the receipt and EscCut 0 drops the cut, so both flags are false here.
    payCash("10"); // cash, but the setting is off; 80 mm paper without a cutter
    const int third = scalar("select max(pid) from djm").toInt();
    const QByteArray thirdBytes = EscPosDocument(BuildReceipt(48, ReceiptOfStoredBill(third)), false, false);
    EXPECT_EQ(captured(), first + second + thirdBytes);

    // A reprint never opens the drawer.
    WriteIniString("Print", "Qian", "1");
    WriteIniString("Print", "EscCut", "1");
    WriteIniString("Print", "EscWidth", "");
    // With Qian back on and the width default of 32 again, the reprint of the cash sale still ends
    // without the drawer kick.
    PrintReceipt(ReceiptOfStoredBill(cashSale), w.get());
    EXPECT_EQ(captured(), first + second + thirdBytes + EscPosDocument(BuildReceipt(32, ReceiptOfStoredBill(cashSale)), true, false));
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(messages.texts().empty());
}

// With Preview on, each receipt shows a TfrmPreview first and is printed only when its OK button
// is pressed.
TEST_F(TillExtrasTest, EscPosPreviewPrintsFromItsButton) {
    escPos(true);
    WriteIniString("Print", "Preview", "1");
    scan("1001");
    driver.expect<TfrmCheck>([this](TfrmCheck& d) {
        // Checkout's preview of the sale in progress: printed without the drawer.
        driver.expect<TfrmPreview>([](TfrmPreview& p) { QTest::keyClick(p.btnOk, Qt::Key_Return); });
        QTest::keyClick(d.edtCash, Qt::Key_Slash);
        d.edtCash->setText("10");
        QTest::keyClick(d.edtCash, Qt::Key_Return);
    });
    driver.expect<TfrmPreview>([](TfrmPreview& p) {
        // The 32 equal signs show the preview lays the receipt out at the ESC/POS width rather
        // than a page width.
        EXPECT_TRUE(p.Lines().contains(QString(32, u'='))) << "the receipt's width is EscWidth";
        QTest::keyClick(p.btnOk, Qt::Key_Return);
    });
    key(Qt::Key_Plus);
    ASSERT_TRUE(driver.done());
    const QByteArray bytes = captured();
    // Two receipts: the first ends with a cut, the second with a cut and the drawer.
    const qsizetype firstEnd = bytes.indexOf(EscPos::kCut) + EscPos::kCut.size();
    ASSERT_GT(firstEnd, 0);
    EXPECT_FALSE(bytes.left(firstEnd).contains(EscPos::kDrawerKick));
    // Each receipt starts with its own printer initialisation.
    EXPECT_TRUE(bytes.mid(firstEnd).startsWith(EscPos::kInit));
    // Only the final sale receipt ends with the drawer kick, after its cut.
    EXPECT_TRUE(bytes.endsWith(EscPos::kCut + EscPos::kDrawerKick));
}

TEST_F(TillExtrasTest, EscPosFailureIsReportedAndTheSaleStaysSaved) {
    WriteIniString("Print", "Mode", "2");
    // The folder does not exist, so opening the device fails.
    WriteIniString("Print", "EscDevice", tmp.filePath("no/such/printer"));
    scan("1001");
    payCash("10");
    // One error message reports the failure, and its text tells the cashier the bill was saved
    // anyway.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].caption, U("错误"));
    EXPECT_TRUE(messages.shown()[0].text.startsWith(U("打印小票失败(无法打开小票打印机")))
        << messages.shown()[0].text.toStdString();
    EXPECT_TRUE(messages.shown()[0].text.endsWith(U("，本单已保存")));
    EXPECT_EQ(count("djm"), 1);
    // The sale is stored in djm and the till is cleared for the next customer despite the print
    // failure.
    EXPECT_TRUE(w->sale.isEmpty());
}

TEST_F(TillExtrasTest, HandOverSlipOnAnEscPosPrinterOpensTheDrawerToCount) {
    escPos(true);
    scan("1001");
    payCash("10");
    // Taken before F11, so the slip can be cut off as the bytes the hand-over appended.
    const QByteArray receipt = captured();
    driver.expect<TfrmJiaoBan>([](TfrmJiaoBan& d) { d.btnOk->click(); });
    key(Qt::Key_F11);
    ASSERT_TRUE(driver.done());
    const QByteArray slip = captured().mid(receipt.size());
    // A hand-over slip on ESC/POS always sends the drawer kick when Qian is on, so the cash can be
    // counted.
    EXPECT_EQ(slip, EscPosDocument(BuildHandOverSlip(32, StoredHandOver(1)), true, true));
    // At width 32, the four-character label takes eight columns in GBK, then 19 spaces and the
    // five of "10.00": 8 + 19 + 5 = 32.
    EXPECT_TRUE(slip.contains(ToGbk(U("应有现金")) + QByteArray(19, ' ') + "10.00\n"));
}

} // namespace

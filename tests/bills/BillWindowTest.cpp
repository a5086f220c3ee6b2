// The purchase and stock-take bill windows driven by keys, from the main
// window's navigation to the stored rows, the stock counters and the month's costing.

#include "masterdata/ModalDriver.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "bills/DjCg.h"
#include "bills/DjCgQry.h"
#include "bills/DjPd.h"
#include "bills/SelGoods.h"
#include "bills/SelSeller.h"
#include "db/Query.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "main/MainFrm.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/NavBar.h"
#include "widgets/PickerEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <ostream>

// Lets gtest print QString values in failed expectations as quoted UTF-8 text instead of raw
// bytes.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Shorthand for building QStrings from the UTF-8 literals the tests are full of.
QString U(const char* s) { return QString::fromUtf8(s); }

// The cell editor the grid keeps open on its current cell.
QLineEdit* CellEditor(DataGrid* grid) {
    // Events are flushed first so that an editor the grid opened on the last column change already
    // exists and is shown.
    QApplication::processEvents();
    // Editors closed earlier can linger as hidden children with the same object name, so only a
    // visible one counts; nullptr when none is open.
    for (QLineEdit* e : grid->view()->findChildren<QLineEdit*>(QStringLiteral("gridEditor")))
        if (e->isVisible())
            return e;
    return nullptr;
}

// Chinese text as an input method commits it.
void TypeText(QWidget* w, const QString& text) {
    // QTest key clicks cannot carry Chinese characters, so the whole text is delivered as one
    // committed input-method string.
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

class BillWindowTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        // The ini file is removed so settings saved by an earlier test or run do not change how
        // the windows start.
        QFile::remove(IniFilePath());
        // G2 and G3 both contain 雪碧, so a picker lists two rows, and its second row is G3; each
        // bar code is unique, so typing one adds its line without a picker.
        exec("insert into goods(spno, spname, spmodal, spdw, barcode, hlpcode, inprice) values"
             "('G1','可口可乐','330ml','罐','6901001','KKKL',2.3),"
             "('G2','雪碧','330ml','罐','6901002','XB',2.2),"
             "('G3','雪碧零度','330ml','罐','6901003','XBLD',2.4)");
        // 华润 matches S01 and S02, which makes the supplier picker open; 娃哈哈 matches only S03.
        exec("insert into seller(sellerno, sellername, hlpcode) values"
             "('S01','华润万家','HRWJ'),('S02','华润五丰','HRWF'),('S03','娃哈哈','WHH')");
        // Both counters restart at 0 with six digits and the CG and PD prefixes, so the first
        // saved bills are numbered CG000001 and PD000001.
        exec("update djparams set prefix='CG', len=6, maxno=0 where djtype='101'");
        exec("update djparams set prefix='PD', len=6, maxno=0 where djtype='302'");
    }
    void TearDown() override {
        // Destroying the main window may ask whether to save an open bill; the recorder answers
        // Yes so no box blocks teardown.
        if (main) {
            Messages::Recorder yes(true);
            // The window is destroyed inside the recorder's scope and before TestDb::TearDown, so
            // any save it makes still finds the database.
            main.reset();
        }
        QFile::remove(IniFilePath());
        TestDb::TearDown();
    }

    TfrmMain& makeMain() {
        main = std::make_unique<TfrmMain>();
        main->show();
        // Offscreen nothing activates the window by itself, and checks such as hasFocus need an
        // active window.
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
        return *main;
    }
    // Opens a navigation item as the user does.
    void clickNav(const QString& caption) {
        // The matching navigation button is clicked, so the test takes the same path as a user;
        // ADD_FAILURE lets the test go on and fail later on the missing page.
        for (int i = 0; i < main->nav->itemCount(); ++i)
            if (main->nav->itemCaption(i) == caption) {
                main->nav->itemButton(i)->click();
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no item " << caption.toStdString();
    }
    // Returns the window of the first tab with this caption; nullptr when no tab matches or the
    // window is of another type.
    template <typename W> W* page(const QString& caption) {
        for (int i = 0; i < main->pager1->count(); ++i)
            if (main->pager1->tabText(i) == caption)
                return qobject_cast<W*>(PageWindow(main->pager1->widget(i)));
        return nullptr;
    }
    // Counts tabs by caption, so a second click on a task can be shown to reuse its page instead
    // of opening another.
    int pages(const QString& caption) {
        int n = 0;
        for (int i = 0; i < main->pager1->count(); ++i)
            n += main->pager1->tabText(i) == caption;
        return n;
    }
    // The column name is spliced into the SQL while the item code is bound; a missing row gives an
    // invalid QVariant, which reads as 0.
    double bala(const char* spno, const char* col) {
        return scalar(QStringLiteral("select ") + QLatin1String(col) + " from bala where spno=:s", {{"s", spno}})
            .toDouble();
    }
    // Types into the grid's open cell editor and presses Enter.
    void typeCell(DataGrid* grid, const QString& field, const QString& text) {
        grid->setFocus();
        grid->setCurrentColumn(grid->columnOfField(field));
        QLineEdit* e = CellEditor(grid);
        // An ASSERT in a helper only leaves the helper; the calling test carries on.
        ASSERT_NE(e, nullptr) << field.toStdString();
        // Selecting first makes the typed text replace the cell's content rather than add to it.
        e->selectAll();
        // Pure ASCII is sent as key clicks, anything else as an input-method commit: "10" is
        // clicked, 雪碧 is committed.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(e, text);
        else
            TypeText(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The item picker: the preset shown, then the second of its rows chosen by keys.
    void expectPickSecond(ModalDriver& driver, const QString& preset) {
        // The picker must open with the typed text as its search; Down moves from the first hit to
        // the second and Return accepts it.
        driver.expect<TfrmSelGoods>([preset](TfrmSelGoods& d) {
            EXPECT_EQ(d.edt->text(), preset);
            QTest::keyClick(d.edt, Qt::Key_Down);
            QTest::keyClick(d.edt, Qt::Key_Return);
        });
    }

    std::unique_ptr<TfrmMain> main;
};

// Opening the purchase task starts a new unsaved bill numbered from the reset counter, with the
// cursor on the supplier so keyboard entry can begin at once.
TEST_F(BillWindowTest, APurchaseBillEnteredByKeysChangedReversedAndCosted) {
    makeMain();
    clickNav(U("进货单"));
    auto* w = page<TfrmDjCg>(U("进货单"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->doc.EditState, BillDoc::StateNew) << "the task starts a new bill";
    EXPECT_EQ(w->edtDjNo->text(), "CG000001");
    EXPECT_TRUE(w->edtSeller->hasFocus());

    Messages::Recorder messages;
    {
        // The supplier typed: two match, the picker chooses.
        ModalDriver driver;
        driver.expect<TfrmSelSeller>([](TfrmSelSeller& d) {
            EXPECT_EQ(d.edt->text(), U("华润"));
            QTest::keyClick(d.edt, Qt::Key_Down);
            QTest::keyClick(d.edt, Qt::Key_Return);
        });
        // 华润 matches two suppliers, so Return opens the picker instead of filling in a single
        // match; the driver takes its second row, S02.
        TypeText(w->edtSeller, U("华润"));
        QTest::keyClick(w->edtSeller, Qt::Key_Return);
    }
    EXPECT_EQ(w->doc.M.fieldText("sellerno"), "S02");
    EXPECT_EQ(w->edtSeller->text(), U("华润五丰"));
    QApplication::processEvents();
    // Once a supplier is chosen, Enter moves the focus on to the memo field.
    EXPECT_TRUE(w->edtMm->hasFocus()) << "Enter moved on";
    TypeText(w->edtMm, U("周一到货"));
    QTest::keyClick(w->edtMm, Qt::Key_Return);

    // Items: a bar code (one hit), a name (two hits, picked), a miss.
    w->edtInput->setFocus();
    // A bar code that hits one item adds its line with no picker.
    QTest::keyClicks(w->edtInput, "6901001");
    QTest::keyClick(w->edtInput, Qt::Key_Return);
    {
        ModalDriver driver;
        expectPickSecond(driver, U("雪碧"));
        TypeText(w->edtInput, U("雪碧"));
        // The keypad Enter is taken like Return; 雪碧 hits G2 and G3, and the picker's second row
        // gives G3.
        QTest::keyClick(w->edtInput, Qt::Key_Enter, Qt::KeypadModifier);
    }
    // A text that finds nothing shows one message and empties the box, so the next code can be
    // typed at once.
    QTest::keyClicks(w->edtInput, "nothing");
    QTest::keyClick(w->edtInput, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), (std::vector<QString>{U("商品不存在")}));
    EXPECT_TRUE(w->edtInput->text().isEmpty());
    ASSERT_EQ(w->grid->rowCount(), 2);
    EXPECT_EQ(w->grid->cellText(1, w->grid->columnOfField("_spname")), U("雪碧零度"));

    // Quantities and a price typed in the grid.
    w->grid->setCurrentRow(0);
    typeCell(w->grid, "sl", "10");
    w->grid->setCurrentRow(0);
    typeCell(w->grid, "price", "2.35");
    w->grid->setCurrentRow(1);
    typeCell(w->grid, "sl", "4");
    // Footer worked out: 10 × 2.35 = 23.50 plus 4 × 2.4 (G3's inprice, kept as its price) = 9.60,
    // giving 33.10.
    EXPECT_EQ(w->grid->footerText(w->grid->columnOfField("je")), "33.10");
    // Ctrl+S saves from anywhere in the window; on a refused save the last recorded message
    // explains why in the assertion output.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->doc.EditState, BillDoc::StateBrowse) << messages.texts().back().toStdString();
    const int pid = w->doc.Pid();

    // The stored header joins number, supplier, memo, total and the logged-in user in one string.
    EXPECT_EQ(scalar("select djno || '|' || sellerno || '|' || mm || '|' || hjje || '|' || psn_dj from djm where pid=:p",
                     {{"p", pid}})
                  .toString(),
              U("CG000001|S02|周一到货|33.1|admin"));
    EXPECT_EQ(
        rowsText(QStringLiteral("select spno, sl, inprice, zkd from djd where pid=%1 order by xh").arg(pid)),
        "G1:10:2.35:0 G3:4:2.4:0");
    // The counter now records the one number used.
    EXPECT_EQ(scalar("select maxno from djparams where djtype='101'").toInt(), 1);
    // G1's stock counter grsl follows the saved quantity, and the grid's stock column shows it per
    // line.
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 10.0);
    EXPECT_EQ(w->grid->cellText(0, w->grid->columnOfField("_kc")), "10") << "stock on hand per line";

    // Browsing: the header cannot be changed; 修改 opens it.
    EXPECT_FALSE(w->edtSeller->isTypeable());
    EXPECT_TRUE(w->edtMm->isReadOnly());
    EXPECT_TRUE(w->edtDt->isReadOnly());
    EXPECT_FALSE(w->btnSave->isEnabled());
    w->btnMdy->click();
    ASSERT_EQ(w->doc.EditState, BillDoc::StateChange);
    w->grid->setCurrentRow(0);
    // Changing 10 to 12 leaves grsl at 12, not 22: the saved change replaces the bill's earlier
    // effect on stock.
    typeCell(w->grid, "sl", "12");
    w->btnSave->click();
    ASSERT_EQ(w->doc.EditState, BillDoc::StateBrowse);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 12.0);

    // Reversed: the negative copy is shown; neither bill can be reversed again.
    messages.clear();
    // The confirmation is answered Yes; the reversal then reports its own success.
    messages.answerNext(true);
    w->btnHc->click();
    EXPECT_EQ(messages.texts(), (std::vector<QString>{U("确认要红冲吗？"), U("红冲成功")}));
    // The reversal is a new bill with the next number, carrying the negated total: -(12 × 2.35 + 4
    // × 2.4) = -(28.20 + 9.60) = -37.80.
    EXPECT_EQ(w->edtDjNo->text(), "CG000002");
    // Both counters return to 0 because the negative copy cancels the changed bill.
    EXPECT_DOUBLE_EQ(bala("G1", "grsl"), 0.0);
    EXPECT_DOUBLE_EQ(bala("G3", "grsl"), 0.0);
    EXPECT_DOUBLE_EQ(scalar("select hjje from djm where djno='CG000002'").toDouble(), -37.8);
    messages.clear();
    // The window now shows the negative copy, which cannot itself be reversed.
    w->btnHc->click();
    EXPECT_EQ(messages.texts(), (std::vector<QString>{U("红冲单据不能红冲")}));

    // A second bill that stays, then the month costed first in, first out.
    w->btnAppend->click();
    TypeText(w->edtSeller, U("娃哈哈"));
    QTest::keyClick(w->edtSeller, Qt::Key_Return);
    QApplication::processEvents();
    w->edtInput->setFocus();
    QTest::keyClicks(w->edtInput, "6901002");
    QTest::keyClick(w->edtInput, Qt::Key_Return);
    w->grid->setCurrentRow(0);
    typeCell(w->grid, "sl", "20");
    w->grid->setCurrentRow(0);
    typeCell(w->grid, "price", "2.5");
    w->btnSave->click();
    ASSERT_EQ(w->doc.EditState, BillDoc::StateBrowse);
    EXPECT_EQ(scalar("select sellerno from djm where djno='CG000003'").toString(), "S03");
    // A bill dated today at noon, so that it falls in the costed month, with one line of 3 × G2 at
    // price 4; its cbje is left for the costing run to fill.
    exec("insert into djm(pid, djtype, djno, djdate, psn_dj) values(100, '203', 'LS1', :d, 'admin')",
         {{"d", QDate::currentDate().toString("yyyy-MM-dd") + " 12:00:00"}});
    exec("insert into djd(pid, xh, spno, sl, price, je) values(100, 1, 'G2', 3, 4, 12)");

    QProcess admin;
    // The costing runs in the separate admin program against the same database file, with a minute
    // allowed for it to finish.
    admin.start(TALLO_ADMIN_EXE, {"cost", "--method", "1", "--db", dbPath()});
    ASSERT_TRUE(admin.waitForFinished(60000));
    EXPECT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    // Only the kept bill holds G2: 20 in at 2.50, then 3 out cost 3 × 2.50 = 7.50, leaving 17
    // worth 17 × 2.50 = 42.50.
    EXPECT_DOUBLE_EQ(scalar("select cbje from djd where pid=100").toDouble(), 7.5) << "3 at the purchase price 2.50";
    EXPECT_DOUBLE_EQ(scalar("select cbsl from goods where spno='G2'").toDouble(), 17.0);
    EXPECT_DOUBLE_EQ(scalar("select cbje from goods where spno='G2'").toDouble(), 42.5);
}

TEST_F(BillWindowTest, TheNewBillTaskTwiceKeepsTheBillBeingEntered) {
    makeMain();
    clickNav(U("进货单"));
    auto* w = page<TfrmDjCg>(U("进货单"));
    ASSERT_NE(w, nullptr);
    w->edtInput->setFocus();
    QTest::keyClicks(w->edtInput, "6901002");
    QTest::keyClick(w->edtInput, Qt::Key_Return);
    ASSERT_EQ(w->grid->rowCount(), 1);
    // A second click on the same task brings forward the existing page with its unsaved line, not
    // a fresh bill.
    clickNav(U("进货单"));
    EXPECT_EQ(pages(U("进货单")), 1);
    EXPECT_EQ(page<TfrmDjCg>(U("进货单")), w);
    EXPECT_EQ(w->doc.EditState, BillDoc::StateNew);
    EXPECT_EQ(w->grid->rowCount(), 1);

    // Closing it with the bill unsaved asks; a refused save keeps the page.
    Messages::Recorder messages(true);
    main->ClosePage(main->pager1->currentIndex());
    EXPECT_EQ(messages.texts(), (std::vector<QString>{U("数据已修改，是否保存？"), U("请选择厂商")}));
    EXPECT_EQ(pages(U("进货单")), 1) << "the page and its bill stay";
    EXPECT_EQ(w->grid->rowCount(), 1);
    EXPECT_EQ(count("djm"), 0);
}

TEST_F(BillWindowTest, TheStockTakeBillTakesItemsInTheGridAndChecksStock) {
    // G1 starts with an opening quantity of 3, the stock the save checks against.
    exec("insert into bala(spno, qcsl) values('G1', 3)");
    // The KC parameter is set to '2' before the window opens; under it the save below refuses G1's
    // shortage.
    exec("delete from params where pcode='KC'");
    exec("insert into params(pcode, pvalue) values('KC', '2')");
    makeMain();
    clickNav(U("盘点单"));
    auto* w = page<TfrmDjPd>(U("盘点单"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->edtMm->hasFocus());
    EXPECT_EQ(w->edtInput, nullptr) << "items are entered in the grid";
    EXPECT_EQ(w->edtPsnDj->text(), "admin");

    // Insert adds an empty line to the grid.
    QTest::keyClick(w, Qt::Key_Insert);
    ASSERT_EQ(w->grid->rowCount(), 1);
    // The help code KKKL resolves to G1, and the editor moves on to the quantity column.
    typeCell(w->grid, "spno", "KKKL");
    EXPECT_EQ(w->doc.D.fieldText("spno"), "G1");
    EXPECT_EQ(w->grid->view()->currentIndex().column(), w->grid->columnOfField("sl")) << "on to the quantity";
    // -5 against the opening 3 would leave -2.
    typeCell(w->grid, "sl", "-5");
    QTest::keyClick(w, Qt::Key_Insert);
    ASSERT_EQ(w->grid->rowCount(), 2);
    ASSERT_EQ(w->doc.D.recNo(), 1);
    {
        ModalDriver driver;
        expectPickSecond(driver, U("雪碧"));
        // In the grid's code cell too, several hits open the picker with the typed text.
        typeCell(w->grid, "spno", U("雪碧"));
    }
    EXPECT_EQ(w->doc.D.fieldText("spno"), "G3");
    {
        // F2 opens the picker; cancelling it leaves the line as it was.
        ModalDriver driver;
        driver.expect<TfrmSelGoods>([](TfrmSelGoods& d) { d.reject(); });
        w->grid->setCurrentColumn(w->grid->columnOfField("spno"));
        QLineEdit* e = CellEditor(w->grid);
        ASSERT_NE(e, nullptr);
        // F2 in the code cell's editor opens the picker directly; rejecting it keeps G3.
        QTest::keyClick(e, Qt::Key_F2);
        QApplication::processEvents();
    }
    EXPECT_EQ(w->doc.D.fieldText("spno"), "G3");

    Messages::Recorder messages;
    QApplication::processEvents();
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // The save checks each line, names the short item and stores nothing; the bill stays new.
    EXPECT_EQ(messages.texts(), (std::vector<QString>{U("商品G1库存不足")}));
    EXPECT_EQ(w->doc.EditState, BillDoc::StateNew);
    EXPECT_EQ(count("djm"), 0);
    // The record set and the grid are both moved to the first line before its quantity is retyped.
    w->doc.D.first();
    w->grid->setCurrentRow(0);
    // -3 brings G1 to exactly 0, which the save accepts.
    typeCell(w->grid, "sl", "-3");
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->doc.EditState, BillDoc::StateBrowse);
    EXPECT_DOUBLE_EQ(GetStockQty("G1"), 0.0);
    EXPECT_EQ(w->edtDjNo->text(), "PD000001");
    // -3 × 2.3 = -6.90 for G1, plus 2.40 from the G3 line at its inprice, gives -4.50.
    EXPECT_EQ(w->edtHjje->text(), "-4.50");
}

} // namespace

namespace {

// Pictures of the bill windows for a person to look at: written only when
// TALLO_SHOT_DIR names a folder.
class BillShots : public BillWindowTest {
  protected:
    void SetUp() override {
        // Checked before the base SetUp so a skipped run builds no database or window.
        dir = qEnvironmentVariable("TALLO_SHOT_DIR");
        if (dir.isEmpty())
            GTEST_SKIP() << "TALLO_SHOT_DIR not set";
        BillWindowTest::SetUp();
    }
    void save(QWidget* wd, const char* name) {
        QApplication::processEvents();
        // grab renders the widget into a pixmap saved under the name in that folder; the
        // expectation fails when the file cannot be written.
        EXPECT_TRUE(wd->grab().save(QDir(dir).filePath(QString::fromUtf8(name))));
    }
    QString dir;
};

TEST_F(BillShots, BillWindows) {
    // Opening balances give the stock column something to show: 24 for G1 and 6 for G2.
    exec("insert into bala(spno, qcsl) values('G1', 24), ('G2', 6)");
    makeMain();
    // A fixed size keeps the pictures comparable between runs.
    main->resize(1366, 768);
    clickNav(U("进货单"));
    auto* w = page<TfrmDjCg>(U("进货单"));
    ASSERT_NE(w, nullptr);
    // The bill is filled through the document's calls instead of keys; each line is posted before
    // the next is added.
    w->doc.SetSeller("S01");
    w->doc.SetMemo(U("第一批饮料到货"));
    for (const char* code : {"G1", "G2", "G3"}) {
        w->doc.AddItemLine(code);
        w->doc.D.setField("sl", 24.0);
        w->doc.D.post();
    }
    w->grid->setCurrentRow(1);
    save(main.get(), "bill_purchase_new.png");
    // Any message from the save is recorded instead of shown as a box that would block.
    Messages::Recorder messages;
    w->btnSave->click();
    save(main.get(), "bill_purchase_saved.png");

    clickNav(U("盘点单"));
    auto* p = page<TfrmDjPd>(U("盘点单"));
    ASSERT_NE(p, nullptr);
    p->doc.SetMemo(U("月末盘点"));
    p->doc.AddItemLine("G1");
    p->doc.D.setField("sl", -2.0);
    p->doc.D.post();
    p->doc.AddItemLine("G3");
    p->doc.D.setField("sl", 1.0);
    p->doc.D.post();
    save(main.get(), "bill_stocktake_new.png");
}

} // namespace

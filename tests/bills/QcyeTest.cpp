/*
 * Exercises the opening-balance window TfrmQcye over a test database of five items, two of which,
 * G1 and G2, already have bala rows. Each test opens the window, edits its record set ADOQuery1
 * either through the grid model (type) or through the visible cell editor and Enter (typeEnter),
 * then presses the toolbar buttons. It then checks both the messages kept by Messages::Recorder
 * and the bala rows stored. Item lookup, duplicate and range checks, the lock once any djm bill
 * exists, deletion, a failing database and the save question on closing are covered in turn. The
 * window is a member, so a second open() destroys the first.
 */
#include "bills/Qcye.h"
#include "bills/SelGoods.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/RecordSet.h"
#include "masterdata/ModalDriver.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/RecordSetModel.h"
#include "widgets/ToolBar.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Messages::Kind;
using Messages::Shown;

// The single refusal each locked action shows; it is compared whole, kind, caption and text
// together.
const Shown kRefused{Kind::Information, "提示", "系统已开始业务，不允许操作"};

// Grid column positions, in the order of the titles checked in the first test.
enum Col { Spno = 0, Name = 1, Modal = 2, Unit = 3, Barcode = 4, Qty = 5, Amount = 6 };

// Items G1 可乐, G2 雪碧, G3 面包 and two 饼干; G1 and G2 have opening balances.
class QcyeTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into goods(spno,spname,spmodal,spdw,barcode,hlpcode) values"
             "('G1','可乐','500ml','瓶','6901','KL'),('G2','雪碧','330ml','听','6902','XB'),"
             "('G3','面包','100g','袋','6903','MB'),('B1','苏打饼干','200g','袋','6904','SDBG'),"
             "('B2','夹心饼干','150g','袋','6905','JXBG')");
        // G2 is inserted before G1, so the grid's G1-first order shows sorting by code rather than
        // by insert order; grsl is left null.
        exec("insert into bala(spno,qcsl,qcje,grsl) values('G2',5,7.5,null),('G1',10,25,null)");
    }
    void open() {
        w = std::make_unique<TfrmQcye>();
        w->resize(1000, 600);
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    // Types into a cell of the current row as the cell editor hands its text over.
    void type(int column, const QString& text) {
        // Sets the value at the record set's current row, the way a committed cell editor does,
        // without opening one; the column must be editable.
        RecordSetModel* m = w->grid->model();
        const QModelIndex i = m->index(w->ADOQuery1->recNo(), column);
        ASSERT_TRUE(m->flags(i) & Qt::ItemIsEditable) << column;
        ASSERT_TRUE(m->setData(i, text));
    }
    // The cell editor that is open (closed ones linger until deleted).
    QLineEdit* editor() {
        for (QLineEdit* e : w->grid->view()->findChildren<QLineEdit*>("gridEditor"))
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // After a dialog the window is active again (offscreen nobody activates it).
    void backToWindow() {
        // Offscreen, nothing reactivates the window after a modal dialog, and its shortcuts and
        // focus need it active.
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    // Types a text into the open editor of the current cell and presses Enter.
    void typeEnter(const QString& text) {
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr) << "no cell editor open";
        e->selectAll();
        e->insert(text); // typed (keyClicks takes only ASCII)
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The column name is spliced into the SQL; a missing row gives an invalid QVariant.
    QVariant stored(const char* spno, const char* column) {
        return scalar(QString("select %1 from bala where spno=:s").arg(column), {{"s", spno}});
    }
    void aBillExists() {
        // One bill in djm is enough to lock the balances.
        exec("insert into djm(pid,djtype,djno,djdate,psn_dj) values(1,'101','CG000001','2024-03-01 00:00:00','admin')");
    }

    std::unique_ptr<TfrmQcye> w;
};

TEST_F(QcyeTest, ListsTheBalancesInCodeOrderWithTheItemsAndANewRowStartsAtZero) {
    open();
    EXPECT_EQ(w->windowTitle(), "期初余额");
    EXPECT_EQ(w->pnlTitle->text(), "期初余额");
    EXPECT_EQ(w->gbGoods->title(), "商品列表(输入商品编码、名称、型号、简码或条码回车；F1获取焦点；F2选择)");
    QStringList titles;
    for (int c = 0; c < w->grid->columnCount(); ++c)
        titles << w->grid->titleText(c);
    EXPECT_EQ(titles, (QStringList{"商品编码", "商品名称", "商品型号", "商品单位", "商品条码", "期初数量", "期初金额"}));
    ASSERT_EQ(w->grid->rowCount(), 2);
    EXPECT_EQ(w->grid->cellText(0, Spno), "G1");
    EXPECT_EQ(w->grid->cellText(0, Name), "可乐");
    EXPECT_EQ(w->grid->cellText(0, Barcode), "6901");
    // Amounts show two decimals: 25 becomes "25.00".
    EXPECT_EQ(w->grid->cellText(0, Amount), "25.00");
    EXPECT_TRUE(w->btnAppend->isEnabled());
    EXPECT_FALSE(w->btnSave->isEnabled());

    // A new row starts with a real 0 in both values, not null, the cursor on the code column, and
    // only Save and Cancel enabled.
    w->btnAppend->click();
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert);
    EXPECT_EQ(w->ADOQuery1->field("qcsl").toDouble(), 0.0);
    EXPECT_EQ(w->ADOQuery1->field("qcje").toDouble(), 0.0);
    EXPECT_TRUE(w->ADOQuery1->field("qcsl").isValid()) << "0, not empty";
    EXPECT_EQ(w->grid->cellText(2, Amount), "0.00");
    EXPECT_FALSE(w->btnAppend->isEnabled());
    EXPECT_TRUE(w->btnSave->isEnabled());
    EXPECT_TRUE(w->btnCancel->isEnabled());
    EXPECT_EQ(w->grid->currentColumn(), Spno);
    // Cancelling the insert drops the row again.
    w->btnCancel->click();
    EXPECT_EQ(w->grid->rowCount(), 2);
    EXPECT_TRUE(IsFormClassRegistered("TfrmQcye"));
}

TEST_F(QcyeTest, AnItemTypedIntoTheGridIsFoundAndItsBalanceSavedByKeys) {
    open();
    Messages::Recorder rec;
    w->btnAppend->click();
    // Enter in the code cell resolves a single hit and fills the name and unit from the item.
    typeEnter("MB"); // the help code of 面包
    EXPECT_EQ(w->ADOQuery1->fieldText("spno"), "G3");
    EXPECT_EQ(w->grid->cellText(2, Name), "面包");
    EXPECT_EQ(w->grid->cellText(2, Unit), "袋");
    EXPECT_EQ(w->grid->currentColumn(), Qty) << "on to the quantity";
    // Enter moves from quantity to amount; the saved row keeps grsl null.
    typeEnter("12");
    EXPECT_EQ(w->grid->currentColumn(), Amount);
    typeEnter("30.5");
    w->btnSave->click();
    EXPECT_TRUE(rec.shown().empty()) << rec.texts().front().toStdString();
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Browse);
    EXPECT_EQ(stored("G3", "qcsl").toDouble(), 12);
    EXPECT_EQ(stored("G3", "qcje").toDouble(), 30.5);
    EXPECT_FALSE(stored("G3", "grsl").isValid()) << "the counters stay empty";
}

TEST_F(QcyeTest, SeveralMatchesOpenThePickerWithTheTextAndNoMatchKeepsTheText) {
    open();
    ModalDriver driver;
    w->btnAppend->click();
    // Two items hold 饼干, so the picker opens preset with the typed text; rejecting it leaves spno
    // empty.
    driver.expect<TfrmSelGoods>([](TfrmSelGoods& p) {
        EXPECT_EQ(p.edt->text(), "饼干");
        p.reject();
    });
    typeEnter("饼干");
    ASSERT_TRUE(driver.done());
    backToWindow();
    EXPECT_TRUE(w->ADOQuery1->fieldText("spno").isEmpty()) << "a cancelled picker changes nothing";

    driver.expect<TfrmSelGoods>([](TfrmSelGoods& p) {
        // B2 is the second row because the list is in code order.
        p.grid->setCurrentRow(1); // B2 after B1, in code order
        QTest::keyClick(p.edt, Qt::Key_Return);
    });
    typeEnter("饼干");
    ASSERT_TRUE(driver.done());
    backToWindow();
    EXPECT_EQ(w->ADOQuery1->fieldText("spno"), "B2");
    EXPECT_EQ(w->ADOQuery1->fieldText("_spname"), "夹心饼干");

    // F2 in the code cell opens the picker directly.
    w->grid->setCurrentColumn(Spno);
    QApplication::processEvents();
    // F2 opens the picker with an empty search; typing 苏打 leaves B1 as the only, and current, hit.
    driver.expect<TfrmSelGoods>([](TfrmSelGoods& p) {
        EXPECT_EQ(p.edt->text(), "");
        p.edt->setText("苏打");
        QTest::keyClick(p.edt, Qt::Key_Return);
    });
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_F2);
    ASSERT_TRUE(driver.done());
    backToWindow();
    EXPECT_EQ(w->ADOQuery1->fieldText("spno"), "B1");

    Messages::Recorder rec;
    w->grid->setCurrentColumn(Spno);
    QApplication::processEvents();
    // A quote in the typed code must neither break the lookup nor be lost; the text stays in spno
    // with no name.
    typeEnter("XYZ'9");
    backToWindow();
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{{Kind::Information, "提示", "商品不存在"}}));
    EXPECT_EQ(w->ADOQuery1->fieldText("spno"), "XYZ'9") << "what was typed stays for correcting";
    EXPECT_EQ(w->ADOQuery1->fieldText("_spname"), "");
    // Saving an unknown code is refused as an error, the insert stays open and bala keeps its two
    // rows.
    w->btnSave->click();
    EXPECT_EQ(rec.shown().back(), (Shown{Kind::Error, "提示", "商品不存在"}));
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert);
    EXPECT_EQ(count("bala"), 2);
}

TEST_F(QcyeTest, ASecondRowForAnItemIsRefusedButAQuantityAloneIsNoDuplicate) {
    open();
    Messages::Recorder rec;
    w->btnAppend->click();
    // Saving without an item is refused.
    w->btnSave->click();
    EXPECT_EQ(rec.shown().back(), (Shown{Kind::Error, "提示", "请选择商品"}));
    type(Spno, "G1");
    type(Qty, "3");
    w->btnSave->click();
    // G1 already has a row, so a new one for it is refused but kept as typed, and G1's stored 10
    // is untouched.
    EXPECT_EQ(rec.shown().back(), (Shown{Kind::Information, "提示", "商品已存在"}));
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert) << "the row stays as typed";
    EXPECT_EQ(w->ADOQuery1->fieldFloat("qcsl"), 3);
    EXPECT_EQ(stored("G1", "qcsl").toDouble(), 10);
    w->btnCancel->click();

    // Only the quantity of G1: saved, no duplicate check on its own row.
    rec.clear();
    // Editing G1's own row changes only its quantity; the duplicate check does not count the row
    // against itself.
    ASSERT_TRUE(w->grid->setCurrentRow(0));
    w->btnMdy->click();
    type(Qty, "12");
    w->btnSave->click();
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_EQ(stored("G1", "qcsl").toDouble(), 12);

    // Its code changed to an item that has a row: refused; to a free one: moved.
    type(Spno, "G2");
    w->btnSave->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{"商品已存在"});
    type(Spno, "G3");
    w->btnSave->click();
    // Still one message: the second save showed nothing.
    EXPECT_EQ(rec.shown().size(), 1u);
    EXPECT_FALSE(stored("G1", "qcsl").isValid());
    EXPECT_EQ(stored("G3", "qcsl").toDouble(), 12);
    EXPECT_EQ(stored("G3", "qcje").toDouble(), 25);
    EXPECT_EQ(w->grid->cellText(0, Name), "面包");
}

TEST_F(QcyeTest, OnceABillExistsNothingIsSavedOrDeleted) {
    aBillExists();
    open();
    Messages::Recorder rec;
    ASSERT_EQ(w->grid->rowCount(), 2) << "the balances are still shown";

    // Written through the model, so the value reaches the record set even though every button is
    // refused.
    type(Qty, "99"); // typed straight into the grid
    w->btnSave->click();
    w->btnCancel->click();
    w->btnDel->click();
    w->btnAppend->click();
    w->btnMdy->click();
    // Five buttons are pressed and four refusals recorded, while the stored 10 and the two rows
    // stay as they were.
    EXPECT_EQ(rec.shown(), (std::vector<Shown>(4, kRefused)));
    EXPECT_EQ(stored("G1", "qcsl").toDouble(), 10);
    EXPECT_EQ(count("bala"), 2);
    EXPECT_EQ(w->grid->rowCount(), 2);
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Browse);

    // A bill that came while the window was open counts as well.
    exec("delete from djm");
    w->btnAppend->click();
    type(Spno, "G3");
    aBillExists();
    w->btnSave->click();
    EXPECT_EQ(rec.shown().back(), kRefused);
    EXPECT_FALSE(stored("G3", "qcsl").isValid());
}

TEST_F(QcyeTest, DeletingAsksFirstAndRemovesTheRow) {
    open();
    // The recorder answers No; the question comes before anything is deleted, with the first row,
    // G1, current.
    Messages::Recorder rec(false);
    w->btnDel->click(); // G1, answered No
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{{Kind::Question, "询问", "确定要删除吗？"}}));
    EXPECT_EQ(count("bala"), 2);
    // Yes to the next question removes G1's row, leaving G2 as the only row.
    rec.answerNext(true);
    w->btnDel->click();
    EXPECT_EQ(count("bala"), 1);
    EXPECT_FALSE(stored("G1", "qcsl").isValid());
    EXPECT_EQ(w->grid->rowCount(), 1);
    EXPECT_EQ(w->grid->cellText(0, Spno), "G2");
}

TEST_F(QcyeTest, NegativeOrAbsurdValuesAreRefusedAndKeptForCorrecting) {
    open();
    Messages::Recorder rec;
    w->btnAppend->click();
    type(Spno, "G3");
    struct Case {
        const char* qty;
        const char* amount;
        const char* message;
    };
    // Each case breaks one limit, below 0 or above 99999999; each is refused as an error while the
    // row stays in insert with what was typed.
    for (const Case& c : {Case{"-1", "5", "期初数量不能小于0"}, Case{"1", "-0.01", "期初金额不能小于0"},
                          Case{"100000000", "5", "期初数量不能大于99999999"},
                          Case{"1", "123456789", "期初金额不能大于99999999"}}) {
        type(Qty, c.qty);
        type(Amount, c.amount);
        w->btnSave->click();
        EXPECT_EQ(rec.shown().back(), (Shown{Kind::Error, "提示", c.message})) << c.qty << " " << c.amount;
        EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert);
        EXPECT_EQ(w->ADOQuery1->fieldFloat("qcsl"), QString(c.qty).toDouble()) << "what was typed stays";
    }
    EXPECT_EQ(count("bala"), 2);
    // An empty quantity is stored as 0 and the amount is rounded to cents, 10.005 to 10.01; the
    // four earlier refusals stay the only messages.
    type(Qty, "");
    type(Amount, "10.005");
    w->btnSave->click();
    EXPECT_EQ(rec.shown().size(), 4u);
    EXPECT_EQ(stored("G3", "qcsl").toDouble(), 0) << "an empty quantity is 0";
    EXPECT_EQ(stored("G3", "qcje").toDouble(), 10.01) << "money to the cent";
}

TEST_F(QcyeTest, ASaveTheDatabaseRefusesIsReportedAndTheRowKept) {
    // The fixture makes inserts into bala fail with this text until stopFailingInserts is called.
    failInserts("bala", "true", "磁盘已满");
    open();
    Messages::Recorder rec;
    w->btnAppend->click();
    type(Spno, "G3");
    type(Qty, "4");
    type(Amount, "8");
    w->btnSave->click();
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0].kind, Kind::Error);
    // The error wraps the database's text as 保存失败(…).
    EXPECT_TRUE(rec.shown()[0].text.startsWith("保存失败(")) << rec.shown()[0].text.toStdString();
    EXPECT_TRUE(rec.shown()[0].text.contains("磁盘已满"));
    EXPECT_TRUE(rec.shown()[0].text.endsWith(")"));
    // The failed row stays in insert with its values as the third grid row, so Save can simply be
    // pressed again.
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert);
    EXPECT_EQ(w->ADOQuery1->fieldText("spno"), "G3");
    EXPECT_EQ(w->ADOQuery1->fieldFloat("qcsl"), 4);
    EXPECT_EQ(w->grid->rowCount(), 3);

    stopFailingInserts("bala");
    // The same row now saves with no further message.
    w->btnSave->click();
    EXPECT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(stored("G3", "qcsl").toDouble(), 4);
}

TEST_F(QcyeTest, ClosingWithAChangedRowAsksAndAFailedSaveKeepsThePage) {
    open();
    // Yes answers the save question whenever it is asked.
    Messages::Recorder rec(true);
    w->btnAppend->click();
    type(Spno, "G1"); // a duplicate: the save is refused
    // With a duplicate code, CanClosePage asks, tries the save, gets the refusal and keeps the
    // page.
    EXPECT_FALSE(w->CanClosePage());
    EXPECT_EQ(rec.texts(), (std::vector<QString>{"数据已修改，是否保存？", "商品已存在"}));
    type(Spno, "G3");
    type(Qty, "2");
    // Once the row is valid the same Yes saves it and the page may close.
    EXPECT_TRUE(w->CanClosePage());
    EXPECT_EQ(stored("G3", "qcsl").toDouble(), 2);

    // A fresh window replaces the first; with no insert open, type() edits the current row, G1.
    open();
    rec.answerNext(false);
    type(Qty, "77");
    // No drops the edit: the page may close and G1 keeps 10.
    EXPECT_TRUE(w->CanClosePage()) << "No drops the change";
    EXPECT_EQ(stored("G1", "qcsl").toDouble(), 10);
}

TEST_F(QcyeTest, Shots) {
    const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLO_SHOT_DIR not set";
    exec("insert into bala(spno,qcsl,qcje) values('G3',40,60),('B1',12,54.6)");
    open();
    w->resize(1100, 560);
    w->btnAppend->click();
    // JXBG is B2's help code; 8 goes into the quantity.
    typeEnter("JXBG");
    typeEnter("8");
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QDir(dir).filePath("qcye.png")));
    // Cancel drops the unsaved row.
    w->btnCancel->click();
}

} // namespace

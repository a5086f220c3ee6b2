/*
 * Drives the brand window through its grid, toolbar buttons and close path against a test database
 * holding two brands and one goods item that names B1. Each test first calls open() for a fresh
 * TfrmBrand. It then types into cells through the grid's RecordSetModel and clicks buttons. It
 * checks the record set's state, which buttons are enabled, the messages a Messages::Recorder
 * captures, and the rows read back with scalar and count. Every helper reads through w, so open()
 * must run before any of them.
 */
#include "masterdata/Brand.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/RecordSet.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/RecordSetModel.h"
#include "widgets/ToolBar.h"

#include <QApplication>
#include <QDir>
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

class BrandTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        // B2 is inserted before B1, so a grid that lists B1 first proves it sorts by code rather
        // than by insert order.
        exec("insert into brand values('B2','统一'),('B1','康师傅')");
        // G1 names B1 so that the delete test can see a brand in use refused.
        exec("insert into goods(spno,spname,brandno) values('G1','方便面','B1')");
    }
    // Each call replaces the previous window, which destroys it. The processEvents after show lets
    // queued setup work finish before a test asserts anything.
    void open() {
        w = std::make_unique<TfrmBrand>();
        w->show();
        QApplication::processEvents();
    }
    // Yields an invalid QVariant when no row has that code, which the delete tests use to prove a
    // row is gone.
    QVariant brandName(const QString& no) {
        return scalar("select brandname from brand where brandno=:no", {{"no", no}});
    }
    // Types into a cell of the current row as the grid's cell editor does.
    void type(int column, const QString& text) {
        RecordSetModel* m = w->DBGridEh1->model();
        // Asserting editability first makes a locked cell fail the test instead of being written
        // through the model regardless.
        ASSERT_TRUE(m->flags(m->index(w->ADOQuery1->recNo(), column)) & Qt::ItemIsEditable);
        ASSERT_TRUE(m->setData(m->index(w->ADOQuery1->recNo(), column), text));
    }
    // Column 0 holds the code, and its ItemIsEditable flag decides whether the grid lets a user
    // type there.
    bool codeEditable(int row) {
        RecordSetModel* m = w->DBGridEh1->model();
        return m->flags(m->index(row, 0)) & Qt::ItemIsEditable;
    }
    // browse true means Append and Modify are on while Save and Cancel are off; false, for an
    // editing row, means the reverse.
    void expectButtons(bool browse) {
        EXPECT_EQ(w->btnAppend->isEnabled(), browse);
        EXPECT_EQ(w->btnMdy->isEnabled(), browse);
        EXPECT_EQ(w->btnSave->isEnabled(), !browse);
        EXPECT_EQ(w->btnCancel->isEnabled(), !browse);
    }

    std::unique_ptr<TfrmBrand> w;
};

TEST_F(BrandTest, ListsTheBrandsInCodeOrderInAGridEditedInPlace) {
    open();
    EXPECT_EQ(w->windowTitle(), "品牌设置");
    EXPECT_EQ(w->pnlTitle->text(), "品牌设置");
    EXPECT_EQ(w->DBGridEh1->titleText(0), "品牌编码");
    EXPECT_EQ(w->DBGridEh1->titleText(1), "品牌名称");
    ASSERT_EQ(w->DBGridEh1->rowCount(), 2);
    // Row 0 shows B1 even though B1 was inserted second.
    EXPECT_EQ(w->DBGridEh1->cellText(0, 0), "B1");
    EXPECT_TRUE(w->DBGridEh1->enterMovesToNextCell());
    EXPECT_EQ(w->btnClose->text(), "退出");
    expectButtons(true);
    EXPECT_FALSE(codeEditable(0)) << "the code of a stored brand is not typed";
}

TEST_F(BrandTest, ANewBrandIsCheckedSavedAndItsCodeLocksAfterwards) {
    open();
    w->btnAppend->click();
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert);
    expectButtons(false);
    EXPECT_TRUE(codeEditable(w->ADOQuery1->recNo()));
    EXPECT_EQ(w->DBGridEh1->currentColumn(), 0);

    Messages::Recorder rec;
    // The checks run in a fixed order: the empty code first, then the name once B3 is typed, then
    // the duplicate once B1 and a name are typed, giving the three messages below in that order.
    w->btnSave->click(); // nothing typed
    type(0, "B3");
    w->btnSave->click();
    type(0, "B1");
    type(1, "白象");
    w->btnSave->click();
    ASSERT_EQ(rec.shown().size(), 3u);
    EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Error, "提示", "编码不能为空"}));
    EXPECT_EQ(rec.shown()[1], (Messages::Shown{Messages::Kind::Error, "提示", "名称不能为空"}));
    EXPECT_EQ(rec.shown()[2], (Messages::Shown{Messages::Kind::Error, "提示", "编码已存在"}));
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert) << "a refused row stays for correcting";
    // The refused duplicate did not overwrite the stored B1.
    EXPECT_EQ(brandName("B1").toString(), "康师傅");

    // The quoted code saves without a fourth message, so the stored value holds the quote as a
    // plain character.
    type(0, "B'3");
    w->btnSave->click();
    EXPECT_EQ(rec.shown().size(), 3u);
    EXPECT_EQ(brandName("B'3").toString(), "白象");
    expectButtons(true);
    // Once posted, the new row's code locks like that of any stored row.
    EXPECT_FALSE(codeEditable(w->ADOQuery1->recNo()));

    // A quote in the code is only a character in the duplicate check.
    w->btnAppend->click();
    type(0, "B'3");
    type(1, "重复");
    w->btnSave->click();
    EXPECT_EQ(rec.texts().back(), "编码已存在");
}

TEST_F(BrandTest, ChangingANameLeavesTheCodeAndCancelPutsItBack) {
    open();
    w->btnMdy->click();
    expectButtons(false);
    EXPECT_FALSE(codeEditable(0));
    type(1, "康师傅控股");
    w->btnCancel->click();
    EXPECT_EQ(w->DBGridEh1->cellText(0, 1), "康师傅");
    expectButtons(true);

    type(1, "康师傅控股"); // typing in a cell starts the change by itself
    w->btnSave->click();
    EXPECT_EQ(brandName("B1").toString(), "康师傅控股");
    // The count stays at 2, so the change updated B1 rather than inserting a row.
    EXPECT_EQ(count("brand"), 2);
}

TEST_F(BrandTest, ABrandNamedByGoodsIsKeptUntilTheGoodsChange) {
    open();
    // true answers the question boxes. The in-use check refuses before any question, so only the
    // refusal appears.
    Messages::Recorder rec(true);
    w->btnDel->click(); // B1, named by G1
    EXPECT_EQ(rec.texts(), std::vector<QString>{"正在使用，不允许删除！"});
    EXPECT_EQ(count("brand"), 2);

    // Moving G1 to B2 leaves B1, still the current row, unreferenced, so the second delete asks
    // and then removes it.
    exec("update goods set brandno='B2' where spno='G1'");
    rec.clear();
    w->btnDel->click();
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Question, "询问", "确认要删除吗？"}));
    EXPECT_FALSE(brandName("B1").isValid());
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
}

TEST_F(BrandTest, ClosingAsksAboutAChangedRow) {
    open();
    w->btnAppend->click();
    type(0, "B1");
    type(1, "白象");
    {
        // Yes tries to save; the refused row keeps the window open.
        Messages::Recorder yes(true);
        w->close();
        EXPECT_EQ(yes.texts(), (std::vector<QString>{"数据已修改，是否保存？", "编码已存在"}));
        EXPECT_TRUE(w->isVisible());
    }
    Messages::Recorder no(false);
    w->btnClose->click();
    EXPECT_EQ(no.texts(), std::vector<QString>{"数据已修改，是否保存？"});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("brand"), 2);
    // Closing the window also closes its record set.
    EXPECT_FALSE(w->ADOQuery1->isOpen());

    // Yes with a valid row saves it; an untouched list closes without a question.
    open();
    w->btnAppend->click();
    type(0, "B3");
    type(1, "白象");
    Messages::Recorder yes(true);
    // Escape takes the same close path, and the yes answer saves the valid B3 on the way out.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(brandName("B3").toString(), "白象");
    open();
    yes.clear();
    w->close();
    // A reopened, untouched list closes without any question.
    EXPECT_TRUE(yes.shown().empty());
}

TEST_F(BrandTest, AnOpenCellEditorIsSavedWithTheRow) {
    open();
    QApplication::setActiveWindow(w.get());
    w->btnAppend->click();
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the new row's code cell is open for typing";
    QTest::keyClicks(editor, "B5");
    // The grid moves to the next cell on Enter, so the editor opens on the name cell.
    QTest::keyClick(editor, Qt::Key_Return); // on to the name
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->insert("今麦郎");
    Messages::Recorder rec;
    // Save first commits the open editor's text, so the name reaches the row before the checks
    // run.
    w->btnSave->click(); // the name is still in its editor
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_EQ(brandName("B5").toString(), "今麦郎");
}

TEST_F(BrandTest, TextTypedIntoARowThatGoesAwayIsDropped) {
    open();
    QApplication::setActiveWindow(w.get());
    w->btnAppend->click();
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "B9");
    // Cancel drops the new row together with the B9 still in its editor, leaving the two stored
    // rows.
    w->btnCancel->click();
    QApplication::processEvents();
    expectButtons(true);
    ASSERT_EQ(w->DBGridEh1->rowCount(), 2);
    EXPECT_EQ(w->DBGridEh1->cellText(1, 0), "B2");
    EXPECT_TRUE(w->DBGridEh1->view()->hasFocus()) << "the grid keeps the focus";

    // The name typed into the last row's cell, then the row deleted.
    w->DBGridEh1->setCurrentColumn(1);
    QApplication::processEvents();
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "统一");
    editor->selectAll();
    editor->insert("今麦郎");
    Messages::Recorder yes(true);
    w->btnDel->click();
    QApplication::processEvents();
    EXPECT_EQ(yes.texts(), std::vector<QString>{"确认要删除吗？"});
    // B2 is deleted while its editor still holds unsaved text. The text is not carried onto B1, as
    // the name checked after closing shows.
    EXPECT_FALSE(brandName("B2").isValid());
    ASSERT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w->DBGridEh1->cellText(0, 1), "康师傅");
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the remaining row's name is open for typing";
    EXPECT_EQ(editor->text(), "康师傅");

    yes.clear();
    // The remaining row's editor was never changed, so closing asks nothing and writes nothing.
    w->close(); // nothing changed: no question
    EXPECT_TRUE(yes.shown().empty());
    EXPECT_EQ(brandName("B1").toString(), "康师傅");
    EXPECT_EQ(count("brand"), 1);
}

TEST_F(BrandTest, OpensModallyFromTheNavigation) {
    EXPECT_EQ(scalar("select showtype from menus where classname='TfrmBrand'").toString(), "MD");
    ASSERT_TRUE(IsFormClassRegistered("TfrmBrand"));
    std::unique_ptr<QWidget> f(CreateForm("TfrmBrand"));
    ASSERT_NE(qobject_cast<TfrmBrand*>(f.get()), nullptr);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Only when this variable is set does the test show the form and save a picture of it.
    const QString dir = qEnvironmentVariable("TALLO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        f->show();
        QApplication::processEvents();
        f->grab().save(QDir(dir).filePath("brand.png"));
    }
}

} // namespace

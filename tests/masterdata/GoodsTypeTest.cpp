/*
 * Drives the category editor through its goods and supplier setups, against a test database seeded
 * with a three-level code tree and one goods row that pins a category. Each test opens a
 * TypeEditor, selects nodes in its code tree, clicks the toolbar buttons and types into the code
 * and name boxes. It then checks the edit state, which control is enabled, the messages caught by
 * Messages::Recorder and the rows left in the tables. EditState reads 3 while browsing, 1 while
 * appending and 2 while modifying. The last tests cover the form registry, the page control and
 * whether every control fits in the window.
 */
#include "masterdata/GoodsType.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "masterdata/SellerType.h"
#include "support/TestDb.h"
#include "widgets/CodeTree.h"
#include "widgets/ToolBar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// A category editor on a small goods-category list:
//   01 饮料 - 0101 碳酸饮料 - 010101 可乐类; 0102 果汁 (holds goods); 02 食品
class TypeEditorTest : public TestDb {
  protected:
    // Seeds the tree described above; the goods row makes 0102 a category that holds goods, which
    // the save and delete refusals below rely on.
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into goodstype values('01','饮料'),('0101','碳酸饮料'),('010101','可乐类'),"
             "('0102','果汁'),('02','食品')");
        exec("insert into goods(spno,spname,typeno) values('G1','橙汁','0102')");
    }
    void open(const TypeListSetup& setup = GoodsTypeSetup()) {
        // Each call replaces the editor held in page, so a test can open again with another setup;
        // processEvents lets the shown widget lay out and select its root before the checks run.
        page = std::make_unique<TypeEditor>(setup);
        page->resize(800, 500);
        page->show();
        QApplication::processEvents();
        // ed is a plain alias of the editor owned by page and is valid only while page holds it.
        ed = page.get();
    }
    void select(const QString& code) {
        QTreeWidgetItem* n = ed->tv->findNode(code);
        // An ASSERT inside a void helper only returns from the helper, so a code that is not found
        // fails the test but lets it go on; the code is printed to show which node was missing.
        ASSERT_NE(n, nullptr) << code.toStdString();
        ed->tv->selectNode(n);
    }
    bool typeExists(const QString& code, const char* table = "goodstype") {
        // The code is bound as a parameter and the table name is spliced into the text; true means
        // exactly one row with that typeno exists.
        return scalar(QStringLiteral("select count(*) from %1 where typeno=:no").arg(table), {{"no", code}})
                   .toInt() == 1;
    }
    // Browse state as the buttons and boxes show it.
    void expectBrowse() {
        // In browse state the code and name boxes are read-only, and Save and Cancel are the only
        // buttons switched off.
        EXPECT_EQ(ed->EditState, 3);
        EXPECT_TRUE(ed->btnAppend->isEnabled());
        EXPECT_TRUE(ed->btnMdy->isEnabled());
        EXPECT_FALSE(ed->btnSave->isEnabled());
        EXPECT_FALSE(ed->btnCancel->isEnabled());
        EXPECT_FALSE(ed->edtNo->isEnabled());
        EXPECT_FALSE(ed->edtName->isEnabled());
        EXPECT_TRUE(ed->btnDel->isEnabled());
    }

    std::unique_ptr<TypeEditor> page;
    TypeEditor* ed = nullptr;
};

TEST_F(TypeEditorTest, OpensOnTheRootWithTheRuleShownAndANodeFillsTheBoxes) {
    open();
    // The step label shows the code rule, three levels of two characters, which the save checks
    // enforce: 011 fits no level and 0101011 is one character past the third.
    EXPECT_EQ(ed->lblStep->text(), "** ** ** ");
    EXPECT_EQ(ed->pnlTitle->text(), "商品类别");
    QTreeWidgetItem* root = ed->tv->topLevelItem(0);
    EXPECT_EQ(root->text(0), "商品类别");
    EXPECT_TRUE(root->isExpanded());
    // Opening selects the root, which has no code, so the code box starts empty.
    EXPECT_EQ(ed->tv->selectedNode(), root);
    expectBrowse();
    EXPECT_EQ(ed->edtNo->text(), "");

    select("0101");
    EXPECT_EQ(ed->edtNo->text(), "0101");
    EXPECT_EQ(ed->edtName->text(), "碳酸饮料");
}

TEST_F(TypeEditorTest, AppendTypesTheNewSegmentAfterTheParentsCode) {
    open();
    select("01");
    ed->btnAppend->click();
    // Append on 01 enters state 1 and prefills the parent's code with the cursor after it, so
    // typing 03 gives the full code 0103.
    EXPECT_EQ(ed->EditState, 1);
    EXPECT_TRUE(ed->edtNo->isEnabled());
    EXPECT_TRUE(ed->edtName->isEnabled());
    EXPECT_FALSE(ed->btnAppend->isEnabled());
    EXPECT_TRUE(ed->btnSave->isEnabled());
    EXPECT_EQ(ed->edtNo->text(), "01");
    EXPECT_EQ(ed->edtName->text(), "");
    EXPECT_EQ(ed->edtNo->cursorPosition(), 2);

    Messages::Recorder rec;
    QTest::keyClicks(ed->edtNo, "03");
    QTest::keyClick(ed->edtNo, Qt::Key_Return); // Enter moves on to the name
    // Either the name box has focus or nothing does, which can happen when the window under test
    // is not active.
    EXPECT_TRUE(ed->edtName->hasFocus() || QApplication::focusWidget() == nullptr);
    ed->edtName->setText("矿泉水");
    ed->btnSave->click();
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_TRUE(typeExists("0103"));
    // After a save the tree gains a node labelled [code]name, selects it, and the editor returns
    // to browsing.
    EXPECT_EQ(ed->tv->selectedCode(), "0103") << "the new node is selected";
    EXPECT_EQ(ed->tv->selectedNode()->text(0), "[0103]矿泉水");
    expectBrowse();

    // With the root selected a first-level code is typed from nothing.
    ed->tv->selectNode(ed->tv->topLevelItem(0));
    ed->btnAppend->click();
    EXPECT_EQ(ed->edtNo->text(), "");
    ed->edtNo->setText("03");
    ed->edtName->setText("日用'品");
    ed->btnSave->click();
    EXPECT_TRUE(rec.shown().empty());
    // A quote in the name is stored exactly as typed.
    EXPECT_EQ(scalar("select typename from goodstype where typeno='03'").toString(), "日用'品");
}

// One refused save: what names the case, code and name are typed into the boxes, and message is
// the expected text of the information box.
struct SaveRefusal {
    const char* what;
    const char* code;
    const char* name;
    const char* message;
};

class TypeEditorSaveChecks : public TypeEditorTest, public ::testing::WithParamInterface<SaveRefusal> {};

// Each case types one fault after Append on 01; exactly one message must appear, the row count
// must stay the same and the editor must stay in append state.
TEST_P(TypeEditorSaveChecks, RefusesWithItsMessageAndWritesNothing) {
    open();
    select("01");
    ed->btnAppend->click();
    ed->edtNo->setText(QString::fromUtf8(GetParam().code));
    ed->edtName->setText(QString::fromUtf8(GetParam().name));
    const int before = count("goodstype");
    Messages::Recorder rec;
    ed->btnSave->click();
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0],
              (Messages::Shown{Messages::Kind::Information, "提示", QString::fromUtf8(GetParam().message)}));
    EXPECT_EQ(count("goodstype"), before);
    EXPECT_EQ(ed->EditState, 1) << "the typed text stays for correcting";
}

// CodeTaken repeats 0101, ParentMissing names 03, which does not exist, and ParentHoldsGoods puts
// a child under 0102, which holds G1. The quote case reads 0'01 as a second-level code whose
// parent 0' does not exist, so it gets the parent message.
INSTANTIATE_TEST_SUITE_P(
    Checks, TypeEditorSaveChecks,
    ::testing::Values(SaveRefusal{"EmptyCode", "", "新类别", "编码不能为空"},
                      SaveRefusal{"EmptyName", "0103", "", "名称不能为空"},
                      SaveRefusal{"CodeTaken", "0101", "重复", "编码已存在，不能重复"},
                      SaveRefusal{"CodeFitsNoLevel", "011", "三位", "编码不符合规则"},
                      SaveRefusal{"CodeTooLong", "0101011", "七位", "编码不符合规则"},
                      SaveRefusal{"ParentMissing", "0301", "无上级", "上级编码不存在"},
                      SaveRefusal{"ParentHoldsGoods", "010201", "鲜榨", "上级编码已包含商品"},
                      SaveRefusal{"QuoteIsJustACharacter", "0'01", "引号", "上级编码不存在"}),
    [](const auto& info) { return std::string(info.param.what); });

// Modify on the root is refused without leaving browse state. On a category it enables only the
// name box; Cancel restores the stored name, and Save writes the new name and relabels the node.
TEST_F(TypeEditorTest, ModifyChangesOnlyTheNameAndCancelPutsTheNodeBack) {
    open();
    Messages::Recorder rec;
    ed->btnMdy->click(); // the root
    ASSERT_EQ(rec.texts(), std::vector<QString>{"根目录不允许修改"});
    EXPECT_EQ(ed->EditState, 3);

    select("0102");
    ed->btnMdy->click();
    EXPECT_EQ(ed->EditState, 2);
    EXPECT_FALSE(ed->edtNo->isEnabled()) << "the code of a category cannot change";
    EXPECT_TRUE(ed->edtName->hasFocus() || QApplication::focusWidget() == nullptr);
    ed->edtName->setText("果汁饮料");
    ed->btnCancel->click();
    EXPECT_EQ(ed->edtName->text(), "果汁");
    expectBrowse();

    ed->btnMdy->click();
    ed->edtName->setText("果汁饮料");
    ed->btnSave->click();
    // Only the earlier root refusal is recorded, so saving a modification shows no message.
    EXPECT_EQ(rec.texts().size(), 1u);
    EXPECT_EQ(scalar("select typename from goodstype where typeno='0102'").toString(), "果汁饮料");
    EXPECT_EQ(ed->tv->selectedNode()->text(0), "[0102]果汁饮料");
    expectBrowse();
}

// Changing the selection abandons append state and fills the boxes again from the newly selected
// node.
TEST_F(TypeEditorTest, SelectingAnotherNodeDiscardsTypedText) {
    open();
    select("01");
    ed->btnAppend->click();
    ed->edtNo->setText("0109");
    select("02");
    expectBrowse();
    EXPECT_EQ(ed->edtNo->text(), "02");
}

struct DeleteRefusal {
    const char* what;
    const char* code; // "" = the root
    const char* message;
};

class TypeEditorDeleteChecks : public TypeEditorTest, public ::testing::WithParamInterface<DeleteRefusal> {};

TEST_P(TypeEditorDeleteChecks, RefusesWithItsMessage) {
    open();
    // An empty code leaves the root selected, as open() left it.
    if (*GetParam().code)
        select(GetParam().code);
    const int before = count("goodstype");
    Messages::Recorder rec;
    // Each refusal comes before any question is asked, so the recorded texts hold the refusal
    // alone.
    ed->btnDel->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{QString::fromUtf8(GetParam().message)});
    EXPECT_EQ(count("goodstype"), before);
}

INSTANTIATE_TEST_SUITE_P(Checks, TypeEditorDeleteChecks,
                         ::testing::Values(DeleteRefusal{"Root", "", "根目录不允许删除"},
                                           DeleteRefusal{"HasChildren", "0101", "包含下级编码，不允许删除"},
                                           DeleteRefusal{"HoldsGoods", "0102", "包含商品，不允许删除"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Recorder(false) answers No to the confirmation; its block ends it before the recorder answering
// Yes is made.
TEST_F(TypeEditorTest, DeleteAsksThenReselectsTheParent) {
    open();
    select("010101");
    {
        Messages::Recorder no(false);
        ed->btnDel->click();
        ASSERT_EQ(no.shown().size(), 1u);
        EXPECT_EQ(no.shown()[0], (Messages::Shown{Messages::Kind::Question, "询问", "确认要删除类别吗？"}));
    }
    EXPECT_TRUE(typeExists("010101"));

    Messages::Recorder yes(true);
    ed->btnDel->click();
    EXPECT_FALSE(typeExists("010101"));
    // Deleting a node selects and expands its parent and fills the boxes from that parent.
    EXPECT_EQ(ed->tv->selectedCode(), "0101");
    EXPECT_TRUE(ed->tv->selectedNode()->isExpanded());
    EXPECT_EQ(ed->edtNo->text(), "0101");

    select("02");
    ed->btnDel->click(); // a first-level category: the root stays selected
    EXPECT_FALSE(typeExists("02"));
    // A first-level category has the root as its parent, so the root is selected again.
    EXPECT_EQ(ed->tv->selectedNode(), ed->tv->topLevelItem(0));
}

// Delete acts on the selected node 010101, not on the typed code 01, which has sub-categories and
// would be refused.
TEST_F(TypeEditorTest, DeleteWhileTypingANewCodeDeletesTheSelectedCategoryOnly) {
    open();
    select("010101");
    ed->btnAppend->click();
    ed->edtNo->setText("01"); // a category with sub-categories
    Messages::Recorder yes(true);
    ed->btnDel->click();
    EXPECT_TRUE(typeExists("01"));
    EXPECT_FALSE(typeExists("010101"));
}

TEST_F(TypeEditorTest, DatabaseErrorsAreReportedAsFailures) {
    open();
    // The triggers make SQLite abort every insert and delete with a message, which the editor
    // shows in brackets after its own failure text.
    exec("create trigger no_insert before insert on goodstype begin select raise(abort,'磁盘已满'); end");
    exec("create trigger no_delete before delete on goodstype begin select raise(abort,'文件只读'); end");
    select("02");
    ed->btnAppend->click();
    ed->edtNo->setText("0201");
    ed->edtName->setText("零食");
    Messages::Recorder rec(true);
    ed->btnSave->click();
    ed->btnCancel->click();
    select("02");
    ed->btnDel->click();
    // Three messages are recorded: the save failure, the delete question answered Yes by rec, and
    // the delete failure. Cancel in between returns to browsing so Delete can be tried.
    ASSERT_EQ(rec.shown().size(), 3u);
    EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Information, "提示", "保存失败(磁盘已满)"}));
    EXPECT_EQ(rec.shown()[2], (Messages::Shown{Messages::Kind::Information, "提示", "删除失败(文件只读)"}));
}

TEST_F(TypeEditorTest, WithoutARuleEveryNewCodeIsRefused) {
    // Removing the code rule row leaves the step label empty and the tree with only its root, and
    // every typed code then fails the rule check.
    exec("delete from codes where codeno='GOODSTYPE'");
    open();
    EXPECT_EQ(ed->lblStep->text(), "");
    EXPECT_EQ(ed->tv->nodeCount(), 1);
    ed->btnAppend->click();
    ed->edtNo->setText("03");
    ed->edtName->setText("日用品");
    Messages::Recorder rec;
    ed->btnSave->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{"编码不符合规则"});
}

// The supplier-category editor differs in its list, its members and their words.
TEST_F(TypeEditorTest, TheSupplierCategoryEditorChecksSuppliers) {
    // S1 in 0101 blocks its deletion and S2 in 02 blocks a child of 02, each message naming
    // suppliers instead of goods. The saved 0103 must land only in sellertype.
    exec("insert into sellertype values('01','本地'),('0101','批发'),('02','外地')");
    exec("insert into seller(sellerno,sellername,typeno) values('S1','甲','0101'),('S2','乙','02')");
    open(SellerTypeSetup());
    EXPECT_EQ(ed->tv->topLevelItem(0)->text(0), "厂商类别");
    EXPECT_EQ(ed->pnlTitle->text(), "厂商类别");
    Messages::Recorder rec(true);
    select("0101");
    ed->btnDel->click();
    select("02");
    ed->btnAppend->click();
    ed->edtNo->setText("0201");
    ed->edtName->setText("华东");
    ed->btnSave->click();
    EXPECT_EQ(rec.texts(), (std::vector<QString>{"包含厂商，不允许删除", "上级编码已包含厂商"}));
    ed->btnCancel->click();
    select("01");
    ed->btnAppend->click();
    ed->edtNo->setText("0103");
    ed->edtName->setText("零售");
    ed->btnSave->click();
    EXPECT_TRUE(typeExists("0103", "sellertype"));
    EXPECT_FALSE(typeExists("0103")) << "the goods list is not touched";
}

TEST_F(TypeEditorTest, TheGoodsCategoriesOpenFromTheNavigationAndTheSupplierOnesAsADialog) {
    // Menu 1001 names the goods form class, and both category forms are registered by class name,
    // but the picker is not.
    EXPECT_EQ(scalar("select classname from menus where menuid=1001").toString(), "TfrmGoodsType");
    ASSERT_TRUE(IsFormClassRegistered("TfrmGoodsType"));
    ASSERT_TRUE(IsFormClassRegistered("TfrmSellerType"));
    EXPECT_FALSE(IsFormClassRegistered("TfrmSelGoodsType")) << "pickers are created by their callers";

    QTabWidget pager;
    // The page control is cleared again before the local pager is destroyed at the end of the
    // test.
    SetPageControl(&pager);
    QWidget* w = OpenPageForm("TfrmGoodsType", "商品类别", 1001);
    SetPageControl(nullptr);
    ASSERT_NE(qobject_cast<TfrmGoodsType*>(w), nullptr);
    // OpenPageForm adds the form as a tab titled with the caption passed to it.
    EXPECT_EQ(pager.tabText(0), "商品类别");

    TfrmSellerType dlg;
    EXPECT_EQ(dlg.windowTitle(), "厂商类别");
    EXPECT_EQ(dlg.btnClose->text(), "退出");
    dlg.show();
    QApplication::processEvents();
    // The close button hides the dialog.
    dlg.btnClose->click();
    EXPECT_FALSE(dlg.isVisible());
}

// What the shop owner sees; TALLO_SCREENSHOT_DIR also keeps the picture.
TEST_F(TypeEditorTest, TheEditorShowsItsControlsWhole) {
    exec("insert into goodstype values('0201','休闲零食'),('020101','膨化食品'),('03','日用百货')");
    TfrmGoodsType w;
    w.resize(1000, 560);
    w.show();
    QApplication::processEvents();
    TypeEditor* e = w.editor;
    e->tv->expandAll();
    e->tv->selectNode(e->tv->findNode("0101"));
    QApplication::processEvents();
    // Every listed control must be at least as wide as its minimum size hint and lie wholly inside
    // the window.
    for (QWidget* c :
         std::initializer_list<QWidget*>{e->btnAppend, e->btnMdy, e->btnDel, e->btnSave, e->btnCancel,
                                         e->edtNo, e->edtName, e->lblStep, e->pnlTitle}) {
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
        EXPECT_TRUE(w.rect().contains(QRect(c->mapTo(&w, QPoint(0, 0)), c->size())))
            << c->objectName().toStdString();
    }
    const QString dir = qEnvironmentVariable("TALLO_SCREENSHOT_DIR");
    // Screenshots are saved only when the variable names a folder: the browse view, the append
    // view and the supplier dialog.
    if (!dir.isEmpty()) {
        w.grab().save(QDir(dir).filePath("goodstype.png"));
        e->btnAppend->click();
        QApplication::processEvents();
        w.grab().save(QDir(dir).filePath("goodstype-append.png"));
        TfrmSellerType dlg;
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(QDir(dir).filePath("sellertype.png"));
    }
}

} // namespace

/*
 * Exercises the two pickers, TfrmSelGoods for items and TfrmSelSeller for suppliers, over a small
 * test database. A search text, a category node or a brand node fills the picker's grid through
 * its PagedList, which can deliver a long list page by page, so Codes() reads it whole before
 * comparing. Tests cover which fields a text matches, literal quotes and LIKE characters, the key
 * routes between search box, trees and grid, the accepted Sel values, paging and narrowing, and an
 * error while listing. Dialogs are shown without exec so the test keeps control.
 */
#include "bills/SelGoods.h"
#include "bills/SelSeller.h"

#include "app/Messages.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "support/TestDb.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Shows a dialog as exec() would, without blocking the test.
void ShowDialog(QDialog& dlg) {
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QApplication::processEvents();
}

// The first column of every row of a grid, once its list is whole.
QStringList Codes(DataGrid* grid, PagedList* pager) {
    // fetchAll comes first, so a list still being read page by page is compared whole; column 0
    // holds the code.
    pager->fetchAll();
    QStringList codes;
    for (int r = 0; r < grid->rowCount(); ++r)
        codes << grid->cellText(r, 0);
    return codes;
}

// Categories 01 饮料 (0101 碳酸饮料), 02 食品, and 011 (fits no level);
// brands B1 康师傅, B2 统一.
class SelGoodsTest : public TestDb {
  protected:
    // Items B000 … B249 of category 02, named by name(i).
    void addBulkGoods(const std::function<QString(int)>& name) {
        Transaction t(dm->conn);
        // 250 rows in one transaction; codes are padded to three digits, 7 becoming B007, so code
        // order matches number order.
        for (int i = 0; i < 250; ++i)
            exec("insert into goods(spno,spname,typeno) values(:c,:n,'02')",
                 {{"c", QStringLiteral("B%1").arg(i, 3, 10, QChar(u'0'))}, {"n", name(i)}});
        t.commit();
    }

    void SetUp() override {
        TestDb::SetUp();
        // 0101 sits under 01, while 011 is a code the category tree must leave out.
        exec("insert into goodstype values('01','饮料'),('0101','碳酸饮料'),('02','食品'),('011','无效')");
        exec("insert into brand values('B1','康师傅'),('B2','统一')");
        // 'abc' in varied case is spread over name, model, bar code and help code; A6's doubled
        // quote stores O'Neil; A7 holds a percent sign and has no category; A2 and A6 have no
        // brand.
        exec("insert into goods(spno,spname,spmodal,spdw,hlpcode,barcode,typeno,brandno,mm) values"
             "('A3','冰红茶','500ml','瓶','BHC','6920001','0101','B1','夏季'),"
             "('A1','abc饼干','200g','袋','BG','6920002','02','B2',null),"
             "('A2','苏打饼干','xABCx','袋','SDBG','6920003','02',null,null),"
             "('A4','矿泉水','550ml','瓶','KQS','69abc04','0101','B2',null),"
             "('A5','奶茶','380ml','瓶','NAbC','6920005','0101','B1',null),"
             "('A6','O''Neil 威士忌','700ml','瓶','WSJ','6920006','01',null,null),"
             "('A7','100%果汁','1L','瓶','GZ','6920007',null,'B1',null)");
    }
    std::unique_ptr<TfrmSelGoods> dlg;

    // A null preset sets nothing, while any other, even an empty one, goes into the search box
    // before showing.
    void open(const QString& preset = {}) {
        dlg = std::make_unique<TfrmSelGoods>();
        if (!preset.isNull())
            dlg->edt->setText(preset);
        ShowDialog(*dlg);
    }
    QStringList codes() { return Codes(dlg->grid, dlg->pager); }
};

TEST_F(SelGoodsTest, APresetTextListsEveryMatchInCodeOrderAtOnce) {
    // Built but not yet shown, which proves the preset text already lists its matches.
    dlg = std::make_unique<TfrmSelGoods>();
    dlg->edt->setText("abc");
    EXPECT_EQ(codes(), (QStringList{"A1", "A2", "A4", "A5"})) << "name, model, bar code, help code; any case";
    QString first;
    // FindGoods counts the same matches and returns the first code through its reference argument.
    EXPECT_EQ(FindGoods("abc", first), 4) << "the same items as the quick search";
    EXPECT_EQ(first, "A1");

    ShowDialog(*dlg);
    EXPECT_EQ(dlg->windowTitle(), "选择商品");
    EXPECT_EQ(dlg->lblHint->text(), "输入编码、名称、型号、简码或条码");
    EXPECT_EQ(dlg->lblF1->text(), "(F1获取焦点)");
    EXPECT_EQ(dlg->pcTree->tabText(0), "按类别(F2) ");
    EXPECT_EQ(dlg->pcTree->tabText(1), "按品牌(F3) ");
    EXPECT_EQ(dlg->pcTree->currentIndex(), 0);
    EXPECT_EQ(dlg->gbGoods->title(), "商品列表(F4)");
    QStringList titles;
    for (int c = 0; c < dlg->grid->columnCount(); ++c)
        titles << dlg->grid->titleText(c);
    EXPECT_EQ(titles, (QStringList{"商品编码", "商品名称", "商品型号", "计量单位", "拼音简码", "商品条码",
                                   "商品类别", "品牌", "备注"}));
    // Columns 6 and 7 show category and brand names looked up from the codes; A2 has no brand, so
    // its cell is empty.
    EXPECT_EQ(dlg->grid->cellText(0, 6), "食品");
    EXPECT_EQ(dlg->grid->cellText(0, 7), "统一");
    EXPECT_EQ(dlg->grid->cellText(1, 7), "") << "no brand";

    dlg->edt->clear();
    EXPECT_EQ(dlg->grid->rowCount(), 0) << "an empty search box closes the list";
}

TEST_F(SelGoodsTest, QuotesAndLikeCharactersInTheSearchAreJustCharacters) {
    open();
    Messages::Recorder rec; // nothing may be shown
    dlg->edt->setText("O'Neil");
    // The quote in O'Neil is matched as a plain character.
    EXPECT_EQ(codes(), QStringList{"A6"});
    dlg->edt->setText("100%");
    EXPECT_EQ(codes(), QStringList{"A7"});
    // % matches only A7's literal percent sign, and _ matches nothing since no item holds an
    // underscore.
    dlg->edt->setText("%");
    EXPECT_EQ(codes(), QStringList{"A7"}) << "only the item that holds a percent sign";
    dlg->edt->setText("_");
    EXPECT_TRUE(codes().isEmpty());
    // A text shaped like SQL is only a search string: it finds nothing and shows no error.
    dlg->edt->setText("' or 1=1 --");
    EXPECT_TRUE(codes().isEmpty());
    EXPECT_TRUE(rec.shown().empty());
}

TEST_F(SelGoodsTest, EnterWithAnEmptyListStaysOpenAndEscCancels) {
    open("不存在");
    ASSERT_EQ(dlg->grid->rowCount(), 0);
    // Enter and OK do nothing while the list is empty; Esc rejects and leaves the Sel values
    // empty.
    QTest::keyClick(dlg->edt, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    dlg->btnOk->click();
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClick(dlg->edt, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->SelCode, "");
    EXPECT_EQ(dlg->SelName, "");
}

TEST_F(SelGoodsTest, ArrowsMoveTheListWhileTheSearchBoxKeepsTheFocus) {
    open();
    dlg->edt->setFocus();
    // 69200 matches every bar code except A4's 69abc04.
    QTest::keyClicks(dlg->edt, "69200");
    ASSERT_EQ(codes(), (QStringList{"A1", "A2", "A3", "A5", "A6", "A7"}));
    EXPECT_EQ(dlg->grid->currentRow(), 0);
    // Three Downs and an Up leave row 2, A3, current while the focus and the text stay in the
    // search box.
    QTest::keyClick(dlg->edt, Qt::Key_Down);
    QTest::keyClick(dlg->edt, Qt::Key_Down);
    QTest::keyClick(dlg->edt, Qt::Key_Down);
    QTest::keyClick(dlg->edt, Qt::Key_Up);
    EXPECT_EQ(dlg->grid->currentRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), dlg->edt);
    EXPECT_EQ(dlg->edt->text(), "69200");

    // Enter accepts the current row and copies its fields into the Sel values.
    QTest::keyClick(dlg->edt, Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->SelCode, "A3");
    EXPECT_EQ(dlg->SelName, "冰红茶");
    EXPECT_EQ(dlg->SelModal, "500ml");
    EXPECT_EQ(dlg->SelUnit, "瓶");
    EXPECT_EQ(dlg->SelBarcode, "6920001");
}

TEST_F(SelGoodsTest, FunctionKeysReachTheTreesAndTheGridAndNodesListTheirGoods) {
    open();
    EXPECT_EQ(dlg->grid->rowCount(), 0) << "empty until a node or a text is chosen";
    QTreeWidgetItem* root = dlg->tvType->topLevelItem(0);
    EXPECT_EQ(root->text(0), "全部类别");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(dlg->tvType->findNode("011"), nullptr) << "a code that fits no level";
    ASSERT_EQ(dlg->tvBrand->topLevelItemCount(), 2);
    // Brand nodes read "[code]name".
    EXPECT_EQ(dlg->tvBrand->topLevelItem(0)->text(0), "[B1]康师傅");

    // F2 focuses the category tree; selecting the root lists every item that has a category.
    QTest::keyClick(dlg->edt, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), dlg->tvType);
    dlg->tvType->selectNode(root);
    EXPECT_EQ(codes(), (QStringList{"A1", "A2", "A3", "A4", "A5", "A6"})) << "A7 has no category";
    // A node lists its own and its sub-categories' items: 01 gives A6 and, through 0101, A3 to A5.
    dlg->tvType->selectNode(dlg->tvType->findNode("01"));
    EXPECT_EQ(codes(), (QStringList{"A3", "A4", "A5", "A6"})) << "with the sub-categories";
    // The tree keeps its own arrow keys.
    dlg->tvType->findNode("01")->setExpanded(true);
    // Down inside the tree moves to 0101 and relists; only the function keys are taken from the
    // tree.
    QTest::keyClick(dlg->tvType, Qt::Key_Down);
    EXPECT_EQ(dlg->tvType->selectedCode(), "0101");
    EXPECT_EQ(codes(), (QStringList{"A3", "A4", "A5"}));

    // F3 switches the tab to brands and focuses that tree.
    QTest::keyClick(dlg->tvType, Qt::Key_F3);
    EXPECT_EQ(dlg->pcTree->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dlg->tvBrand);
    dlg->tvBrand->selectNode(dlg->tvBrand->findNode("B1"));
    EXPECT_EQ(codes(), (QStringList{"A3", "A5", "A7"}));

    // F4 focuses the grid, whose Down moves its own current row; F2 from there returns to
    // categories and F1 to the search box.
    QTest::keyClick(dlg->tvBrand, Qt::Key_F4);
    EXPECT_EQ(QApplication::focusWidget(), dlg->grid->view());
    QTest::keyClick(dlg->grid->view(), Qt::Key_Down); // the grid's own arrows
    EXPECT_EQ(dlg->grid->currentRow(), 1);
    QTest::keyClick(dlg->grid->view(), Qt::Key_F2);
    EXPECT_EQ(dlg->pcTree->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), dlg->tvType);
    QTest::keyClick(dlg->tvType, Qt::Key_F1);
    EXPECT_EQ(QApplication::focusWidget(), dlg->edt);
}

TEST_F(SelGoodsTest, ADoubleClickChooses) {
    open("饼干");
    ASSERT_EQ(dlg->grid->rowCount(), 2);
    QTableView* v = dlg->grid->view();
    const QRect r = v->visualRect(v->model()->index(1, 1));
    // The single click first makes row 1 current, so the double click accepts A2.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->SelCode, "A2");
}

// Many hits: the first page shows at once, the rest follows in steps, and
// a new text typed meanwhile starts afresh.
TEST_F(SelGoodsTest, ALongListShowsItsFirstPageAtOnceAndTheRestFollows) {
    // 250 hits, more than the first page holds.
    addBulkGoods([](int) { return QStringLiteral("散装糖果"); });
    open();
    dlg->edt->setText("糖果");
    // Only the first page is in the grid when setText returns, with row 0 current.
    EXPECT_EQ(dlg->grid->rowCount(), dlg->pager->firstPageSize);
    EXPECT_EQ(dlg->grid->currentRow(), 0);
    QTest::keyClick(dlg->edt, Qt::Key_Down);
    // The rest arrives while events run; the bounded loop waits for it without hanging.
    for (int i = 0; i < 100 && !dlg->pager->isComplete(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(dlg->pager->isComplete());
    EXPECT_EQ(dlg->grid->rowCount(), 250);
    EXPECT_EQ(dlg->grid->currentRow(), 1) << "reading on does not move the current row";
    QStringList all = codes();
    EXPECT_EQ(all.first(), "B000");
    EXPECT_EQ(all.last(), "B249");
    // removeDuplicates returns how many it removed, so 0 means no page was appended twice.
    EXPECT_EQ(all.removeDuplicates(), 0);

    // 糖 starts a long read and 饼干 replaces it before it ends; the stale read must add no rows,
    // leaving only A1 and A2.
    dlg->edt->setText("糖");
    dlg->edt->setText("饼干"); // before the first list was whole
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(codes(), (QStringList{"A1", "A2"}));
}

// Typing on narrows the list in memory; it must end as a search from scratch would.
TEST_F(SelGoodsTest, TypingOnNarrowsTheListToWhatAFreshSearchFinds) {
    // i % 3 == 0 for i in 0…249 gives 84 items named 散装糖果; the others hold 糖 and 果 but never 糖果
    // together.
    addBulkGoods([](int i) { return i % 3 == 0 ? QStringLiteral("散装糖果") : QStringLiteral("水果硬糖"); });
    // The reference list: the shared search filter run as one plain query, with the same table,
    // condition, bound values and key order.
    auto fresh = [this](const QString& text) {
        const GoodsSearch s = GoodsSearchFilter(text, "g");
        Query q(dm->conn);
        q.setSql("select g.spno from " + s.table + " where " + s.condition + " order by " + s.key);
        s.bindTo(q);
        q.open();
        QStringList codes;
        for (q.first(); !q.eof(); q.next())
            codes << q.field(0).toString();
        return codes;
    };
    open();
    dlg->edt->setText("糖");
    // 糖 hits all 250 bulk items, so only the first page has been read.
    ASSERT_FALSE(dlg->pager->isComplete()) << "only the first page is read";
    // Narrowing filters the rows already read and reads on, and must end with the same 84 codes a
    // fresh query finds.
    dlg->edt->setText("糖果"); // narrowed from that page, the rest read on
    for (int i = 0; i < 100 && !dlg->pager->isComplete(); ++i)
        QApplication::processEvents();
    EXPECT_EQ(codes(), fresh("糖果"));
    EXPECT_EQ(codes().size(), 84);

    // From a whole list, and with ASCII letters in any case.
    dlg->edt->setText("b");
    dlg->pager->fetchAll();
    // After fetchAll the list is whole, so bC narrows from memory, any case: A1 abc, A2 xABCx, A4
    // 69abc04, A5 NAbC.
    dlg->edt->setText("bC");
    EXPECT_EQ(codes(), (QStringList{"A1", "A2", "A4", "A5"}));
    EXPECT_EQ(codes(), fresh("bC"));
    // A shorter text cannot be narrowed from a longer one's list: b hits the 250 B codes plus A1
    // to A5 (A3 through help code BHC), 255 in all.
    dlg->edt->setText("b"); // a shorter text is searched afresh
    EXPECT_EQ(codes(), fresh("b"));
    EXPECT_EQ(codes().size(), 255);
}

TEST_F(SelGoodsTest, ADatabaseErrorWhileListingIsShownAndLeavesTheListClosed) {
    open("饼干");
    ASSERT_EQ(dlg->grid->rowCount(), 2);
    // Without the brand table the next listing query fails, since the list shows brand names.
    exec("drop table brand");
    Messages::Recorder rec;
    dlg->edt->setFocus();
    // The key re-queries; one box captioned 错误 that names the table is shown, the grid empties and
    // the dialog stays open.
    QTest::keyClick(dlg->edt, Qt::Key_A); // through the event loop's error handler
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0].caption, "错误");
    EXPECT_TRUE(rec.shown()[0].text.contains("brand")) << rec.shown()[0].text.toStdString();
    EXPECT_EQ(dlg->grid->rowCount(), 0);
    EXPECT_TRUE(dlg->isVisible());
}

// The supplier picker --------------------------------------------------------------------

class SelSellerTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        // 0101 sits under 01; S4 has no category, help code or opening value.
        exec("insert into sellertype values('01','本地'),('0101','批发'),('02','外地')");
        exec("insert into seller(sellerno,sellername,hlpcode,typeno,qcje,addr,phone) values"
             "('S2','华联批发','HLPF','0101',1200.5,'人民路1号','0571-1'),"
             "('S1','百货公司','BHGS','02',null,'解放路','0571-2'),"
             "('S3','O''Brien 贸易','OB','01',0,'华联大厦','0571-3'),"
             "('S4','散户',null,null,null,null,null)");
    }
    std::unique_ptr<TfrmSelSeller> dlg;
    void open() {
        dlg = std::make_unique<TfrmSelSeller>();
        ShowDialog(*dlg);
    }
    QStringList codes() { return Codes(dlg->grid, dlg->pager); }
};

TEST_F(SelSellerTest, SearchesCodeNameAndHelpCodeAndListsByCategory) {
    open();
    EXPECT_EQ(dlg->windowTitle(), "选择厂商");
    EXPECT_EQ(dlg->lblHint->text(), "输入编码、姓名或简码");
    EXPECT_EQ(dlg->gbType->title(), "厂商类别(F2)");
    EXPECT_EQ(dlg->gbSeller->title(), "厂商列表(F3)");
    QStringList titles;
    for (int c = 0; c < dlg->grid->columnCount(); ++c)
        titles << dlg->grid->titleText(c);
    EXPECT_EQ(titles, (QStringList{"厂商编码", "厂商名称", "拼音简码", "厂商类别", "期初预付", "地址", "电话",
                                   "联系人", "邮编", "开户行", "帐号", "税号", "备注"}));
    EXPECT_EQ(dlg->grid->rowCount(), 0);

    // 华联 also appears in S3's address, yet only S2, by name, matches.
    dlg->edt->setText("华联");
    EXPECT_EQ(codes(), QStringList{"S2"}) << "the address is not searched";
    EXPECT_EQ(dlg->grid->cellText(0, 3), "批发");
    // The opening value shows two decimals: 1200.5 becomes 1200.50.
    EXPECT_EQ(dlg->grid->cellText(0, 4), "1200.50");
    // s matches every code in any case; hl matches S2's help code HLPF.
    dlg->edt->setText("s");
    EXPECT_EQ(codes(), (QStringList{"S1", "S2", "S3", "S4"})) << "codes, any case, in code order";
    dlg->edt->setText("hl");
    EXPECT_EQ(codes(), QStringList{"S2"});
    Messages::Recorder rec;
    // The quote in O'Brien is matched as a plain character and raises no error.
    dlg->edt->setText("O'Brien");
    EXPECT_EQ(codes(), QStringList{"S3"});
    EXPECT_TRUE(rec.shown().empty());

    QTest::keyClick(dlg->edt, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), dlg->tv);
    EXPECT_EQ(dlg->tv->topLevelItem(0)->text(0), "全部类别");
    // The root lists only suppliers with a category; 01 includes S2 through 0101.
    dlg->tv->selectNode(dlg->tv->topLevelItem(0));
    EXPECT_EQ(codes(), (QStringList{"S1", "S2", "S3"})) << "S4 has no category";
    dlg->tv->selectNode(dlg->tv->findNode("01"));
    EXPECT_EQ(codes(), (QStringList{"S2", "S3"}));
    QTest::keyClick(dlg->tv, Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), dlg->grid->view());
}

TEST_F(SelSellerTest, ArrowsFromTheSearchBoxThenEnterChoose) {
    open();
    dlg->edt->setFocus();
    // Return with nothing listed keeps the dialog open.
    QTest::keyClick(dlg->edt, Qt::Key_Return); // nothing listed yet
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClicks(dlg->edt, "S");
    // S lists S1 first; Down moves to S2 while the search box keeps the focus, and Key_Enter
    // accepts it.
    QTest::keyClick(dlg->edt, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), dlg->edt);
    QTest::keyClick(dlg->edt, Qt::Key_Enter);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->SelCode, "S2");
    EXPECT_EQ(dlg->SelName, "华联批发");

    // A fresh dialog closed with Esc gives Rejected and no code.
    open();
    QTest::keyClick(dlg->edt, Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->SelCode, "");
}

// What the user sees; TALLO_SCREENSHOT_DIR keeps the pictures, TALLO_DEMO_DB
// names a database (a demo shop) to show instead of the fixture's.
TEST_F(SelGoodsTest, TheGoodsPickerShowsItsControlsWhole) {
    const QString demo = qEnvironmentVariable("TALLO_DEMO_DB");
    // With a demo database, dmMain is cleared and the fixture's connection closed before its file
    // is replaced by a copy of the demo and reopened.
    if (!demo.isEmpty()) {
        dmMain = nullptr;
        dm.reset();
        QFile::remove(dbPath());
        ASSERT_TRUE(QFile::copy(demo, dbPath()));
        // QFile::copy keeps the source's permissions, so owner read and write are set for the
        // connection to write.
        QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
        dm = std::make_unique<TdmMain>();
        dm->Connect(dbPath());
        dmMain = dm.get();
    }
    // Without a demo 饼干 is searched; with one, TALLO_DEMO_SEARCH, or 茶 when that is unset.
    open(demo.isEmpty() ? QStringLiteral("饼干") : qEnvironmentVariable("TALLO_DEMO_SEARCH", "茶"));
    QApplication::processEvents();
    for (QWidget* c : std::initializer_list<QWidget*>{dlg->lblHint, dlg->lblF1, dlg->edt, dlg->btnOk,
                                                      dlg->btnCancel, dlg->pcTree, dlg->grid}) {
        // Each control must be at least as wide as its minimum size hint and lie wholly inside the
        // dialog.
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
        EXPECT_TRUE(dlg->rect().contains(QRect(c->mapTo(dlg.get(), QPoint(0, 0)), c->size())))
            << c->objectName().toStdString();
    }
    const QString dir = qEnvironmentVariable("TALLO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // Categories are expanded for the picture, and the supplier picker is shown with a preset
        // search.
        dlg->tvType->expandAll();
        dlg->grab().save(QDir(dir).filePath("selgoods.png"));
        TfrmSelSeller seller;
        seller.edt->setText(demo.isEmpty() ? QStringLiteral("S") : QStringLiteral("公司"));
        ShowDialog(seller);
        seller.grab().save(QDir(dir).filePath("selseller.png"));
    }
}

} // namespace

/*
 * Tests the goods catalogue window, with its category tree tv, paged grid and toolbar, and its
 * modal item editor TfrmGoodsMdy against a seeded database. The editor runs its own modal loop, so
 * OnModal polls on a timer for the active modal widget and runs the test body inside that loop.
 * The click that opens the editor returns only after the body has run and the dialog has closed.
 * listed() and cell() call pager->fetchAll() first, so assertions see every row rather than the
 * first page. Parameterised suites run one shared body over each in-use table and each input
 * check.
 */
#include "masterdata/Goods.h"
#include "masterdata/GoodsMdy.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "bills/SelGoods.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "masterdata/SelBrand.h"
#include "masterdata/SelGoodsType.h"
#include "support/TestDb.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/NumberEdit.h"
#include "widgets/PickerEdit.h"
#include "widgets/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs body on the first modal dialog of type T that opens while this object
// lives; a dialog body leaves open is rejected afterwards.
template <typename T> class OnModal {
  public:
    // The 5 ms timer keeps firing inside the dialog's nested event loop until a modal of type T is
    // active.
    explicit OnModal(std::function<void(T&)> body) : m_body(std::move(body)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // The timer stops before the body runs, so a body that opens further modals with their
            // own OnModal is not entered twice.
            m_timer.stop();
            m_ran = true;
            m_body(*dlg);
            // Rejecting a dialog the body left open ends its modal loop, so the click that opened
            // it can return.
            if (dlg->isVisible())
                dlg->reject();
        });
        m_timer.start();
    }
    // Polling stops when the object goes away, so no later timeout runs the body with a dangling
    // this.
    ~OnModal() { m_timer.stop(); }
    // Lets a test fail when no matching dialog ever opened and the body silently never ran.
    bool ran() const { return m_ran; }

  private:
    std::function<void(T&)> m_body;
    QTimer m_timer;
    bool m_ran = false;
};

// Categories 01 饮料 (0101 碳酸饮料, 0102 果汁), 02 食品, 03 日用 (empty);
// brands B1 康师傅, B2 统一. G2 has no brand, G3 a brand code without a
// brand row, G9 no category.
class GoodsTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        // 03 has no goods, giving the tests an empty category.
        exec("insert into goodstype values('01','饮料'),('0101','碳酸饮料'),('0102','果汁'),('02','食品'),"
             "('03','日用')");
        exec("insert into brand values('B1','康师傅'),('B2','统一')");
        exec("insert into "
             "goods(spno,spname,spmodal,spdw,hlpcode,barcode,typeno,brandno,inprice,xsprice,lsprice,"
             "vipprice,score,mm) values"
             "('G1','可乐','330ml','听','KL','6901','0101','B1',2,2.5,3.5,3.2,1,'冷藏'),"
             "('G2','雪碧','330ml','听','XB','6902','0101','',2,2.5,3.5,3.2,0,null),"
             "('G3','橙汁','1L','瓶','CZ','6903','0102','B9',5,6,8,7.5,2,null),"
             "('G4','饼干','200g','袋','BG','6904','02','B2',3,4,5,4.8,0,null),"
             "('G9','散装糖',null,'斤',null,null,null,null,1,1,1,1,0,null)");
    }
    void open() {
        w = std::make_unique<TfrmGoods>();
        // The larger size gives the grid room for all thirteen columns.
        w->resize(1200, 640);
        w->show();
        QApplication::processEvents();
    }
    void select(const QString& code) {
        // An empty code selects the root item, which lists goods of every category.
        QTreeWidgetItem* n = code.isEmpty() ? w->tv->topLevelItem(0) : w->tv->findNode(code);
        ASSERT_NE(n, nullptr) << code.toStdString();
        w->tv->selectNode(n);
    }
    // The codes the grid lists, once the whole list is read.
    QStringList listed() {
        // Reading every page first means rowCount covers the whole list, not just the rows fetched
        // so far.
        w->pager->fetchAll();
        QStringList codes;
        for (int r = 0; r < w->grid->rowCount(); ++r)
            codes << w->grid->cellText(r, 0);
        return codes;
    }
    // The cell of the list's row with that code, in the column with that title.
    QString cell(const QString& code, const QString& title) {
        w->pager->fetchAll();
        // col stays -1 when no title matches. If titles repeat, the last matching column wins.
        int col = -1;
        for (int c = 0; c < w->grid->columnCount(); ++c)
            if (w->grid->titleText(c) == title)
                col = c;
        // Rows are matched on column 0, the item code.
        for (int r = 0; r < w->grid->rowCount(); ++r)
            if (w->grid->cellText(r, 0) == code)
                return w->grid->cellText(r, col);
        ADD_FAILURE() << "not listed: " << code.toStdString();
        return {};
    }
    QVariant goods(const QString& spno, const char* column) {
        // The column name is spliced into the SQL text because an identifier cannot be bound; the
        // code value is bound.
        return scalar(QStringLiteral("select %1 from goods where spno=:no").arg(QLatin1String(column)),
                      {{"no", spno}});
    }
    // Valid input for a new item in an open editor.
    static void fillNew(TfrmGoodsMdy& d, const QString& code, const QString& name,
                        const QString& model = "500ml") {
        d.edtNo->setText(code);
        d.edtName->setText(name);
        d.edtModal->setText(model);
    }

    std::unique_ptr<TfrmGoods> w;
};

TEST_F(GoodsTest, OpensOnTheFirstCategoryAndListsItsSubCategoriesWithNames) {
    open();
    EXPECT_EQ(w->windowTitle(), "商品目录");
    EXPECT_EQ(w->gbType->title(), "商品类别");
    EXPECT_EQ(w->gbGoods->title(), "商品目录");
    QTreeWidgetItem* root = w->tv->topLevelItem(0);
    EXPECT_EQ(root->text(0), "全部类别");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(w->tv->selectedCode(), "01");
    // Selecting 01 lists the items of its sub-categories 0101 and 0102, so G1 to G3 appear and G4
    // of 02 does not.
    EXPECT_EQ(listed(), (QStringList{"G1", "G2", "G3"}));

    QStringList titles;
    for (int c = 0; c < w->grid->columnCount(); ++c)
        titles << w->grid->titleText(c);
    EXPECT_EQ(titles,
              (QStringList{"商品编码", "商品名称", "商品型号", "商品单位", "拼音简码", "商品条码", "商品类别",
                           "品牌", "进货单价", "销售单价", "会员单价", "单品积分", "备注"}));
    EXPECT_EQ(cell("G1", "商品类别"), "碳酸饮料");
    EXPECT_EQ(cell("G1", "品牌"), "康师傅");
    // G1 has xsprice 2.5 and lsprice 3.5. This column shows 3.50, so it reads lsprice and prints
    // two decimals.
    EXPECT_EQ(cell("G1", "销售单价"), "3.50");
    EXPECT_EQ(cell("G2", "品牌"), "") << "no brand";
    // G3's brand code B9 has no brand row, so the name column comes out empty rather than the row
    // going missing.
    EXPECT_EQ(cell("G3", "品牌"), "") << "a brand code without a brand";
    EXPECT_EQ(cell("G3", "商品类别"), "果汁");

    select("02");
    EXPECT_EQ(listed(), QStringList{"G4"});
    select("");
    EXPECT_EQ(listed(), (QStringList{"G1", "G2", "G3", "G4"})) << "the root: every item that has a category";
}

TEST_F(GoodsTest, NamesChangedElsewhereShowWhenACategoryIsSelectedAgain) {
    open();
    exec("update brand set brandname='康师傅控股' where brandno='B1'");
    // The grid still shows the brand name it read earlier; only selecting a category again reads
    // the changed name.
    EXPECT_EQ(cell("G1", "品牌"), "康师傅");
    select("0101");
    EXPECT_EQ(cell("G1", "品牌"), "康师傅控股");
}

TEST_F(GoodsTest, WithoutCategoriesTheRootListsTheGoodsAndAppendAsksForACategory) {
    exec("delete from goodstype");
    open();
    EXPECT_EQ(w->tv->selectedNode(), w->tv->topLevelItem(0));
    EXPECT_EQ(listed(), (QStringList{"G1", "G2", "G3", "G4"}));
    Messages::Recorder rec;
    w->btnAppend->click();
    // After every category is deleted only the root remains, and Append refuses because a new item
    // needs a specific category.
    EXPECT_EQ(rec.texts(), std::vector<QString>{"请选择具体类别"});
}

TEST_F(GoodsTest, ModifyAndDeleteNeedAnItem) {
    open();
    select("03");
    // Category 03 has no goods, so neither Modify nor Delete has a current item to act on.
    ASSERT_EQ(w->grid->rowCount(), 0);
    Messages::Recorder rec;
    w->btnMdy->click();
    w->btnDel->click();
    ASSERT_EQ(rec.shown().size(), 2u);
    EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Information, "提示", "请选择商品"}));
    EXPECT_EQ(rec.shown()[1], (Messages::Shown{Messages::Kind::Information, "提示", "请选择商品"}));
}

struct InUseCase {
    const char* what;
    const char* sql;
};

class GoodsInUseTest : public GoodsTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(GoodsInUseTest, AnItemInUseIsNotDeleted) {
    // Each case adds one row naming G2 to a different table, and any of them blocks the delete.
    exec(QString::fromUtf8(GetParam().sql));
    open();
    ASSERT_TRUE(w->ADOQuery1->locate("spno", "G2"));
    Messages::Recorder rec;
    w->btnDel->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{"商品正在使用，不能删除"});
    // All five seeded goods remain.
    EXPECT_EQ(count("goods"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, GoodsInUseTest,
    ::testing::Values(InUseCase{"BillLine", "insert into djd(pid,xh,spno,sl) values(1,1,'G2',1)"},
                      InUseCase{"VoidedLine", "insert into djd2(pid,xh,spno,sl) values(1,1,'G2',1)"},
                      InUseCase{"StockRowOnly", "insert into bala(spno) values('G2')"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GoodsTest, DeleteAsksAndRemovesTheRowFromListAndDatabase) {
    open();
    ASSERT_TRUE(w->ADOQuery1->locate("spno", "G3"));
    {
        // false answers No, so the delete is asked about and then abandoned.
        Messages::Recorder no(false);
        w->btnDel->click();
        ASSERT_EQ(no.shown().size(), 1u);
        EXPECT_EQ(no.shown()[0], (Messages::Shown{Messages::Kind::Question, "询问", "确定要删除吗？"}));
    }
    EXPECT_TRUE(goods("G3", "spno").isValid());
    Messages::Recorder yes(true);
    w->btnDel->click();
    EXPECT_FALSE(goods("G3", "spno").isValid());
    EXPECT_EQ(listed(), (QStringList{"G1", "G2"}));
}

TEST_F(GoodsTest, ADeleteTheDatabaseRefusesKeepsTheRow) {
    // The trigger aborts every delete with its own text, which the window shows in parentheses
    // after its failure message.
    exec("create trigger no_delete before delete on goods begin select raise(abort,'文件只读'); end");
    open();
    ASSERT_TRUE(w->ADOQuery1->locate("spno", "G2"));
    Messages::Recorder rec(true);
    w->btnDel->click();
    ASSERT_EQ(rec.shown().size(), 2u);
    // The first message is the confirmation question that true answered; the second reports the
    // failure, and G2 stays listed.
    EXPECT_EQ(rec.shown()[1], (Messages::Shown{Messages::Kind::Error, "提示", "删除失败(文件只读)"}));
    EXPECT_EQ(listed(), (QStringList{"G1", "G2", "G3"}));
}

// The editor ---------------------------------------------------------------------------

struct CheckCase {
    const char* what;
    std::function<void(TfrmGoodsMdy&)> change;
    const char* message;
    // The object name of the box that should get focus after the refusal.
    const char* focus; // "" = not moved
};

class GoodsEditorChecks : public GoodsTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(GoodsEditorChecks, RefuseWithTheirMessageAndWriteNothing) {
    open();
    select("0101");
    // The grid's row count before the editor opens, so the test can show a refused save added no
    // row.
    const int rows = w->grid->rowCount();
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        EXPECT_EQ(d.windowTitle(), "添加商品信息");
        EXPECT_EQ(d.edtType->text(), "[0101]碳酸饮料");
        fillNew(d, "N1", "芬达");
        GetParam().change(d);
        QApplication::setActiveWindow(&d);
        // Focus starts in edtMm, so cases with an empty focus can check that a refusal leaves
        // focus where it was.
        d.edtMm->setFocus();
        Messages::Recorder rec;
        d.btnSave->click();
        ASSERT_EQ(rec.shown().size(), 1u);
        EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Information, "提示",
                                                   QString::fromUtf8(GetParam().message)}));
        const QString focus = QString::fromUtf8(GetParam().focus);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), focus.isEmpty() ? "edtMm" : focus);
        EXPECT_TRUE(d.isVisible()) << "the editor stays open for correcting";
    });
    w->btnAppend->click();
    EXPECT_TRUE(editor.ran());
    // None of the refused saves wrote anything: the table still holds the five seeded goods.
    EXPECT_EQ(count("goods"), 5);
    EXPECT_EQ(w->grid->rowCount(), rows);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, GoodsEditorChecks,
    ::testing::Values(
        CheckCase{"EmptyCode", [](TfrmGoodsMdy& d) { d.edtNo->clear(); }, "商品编码不能为空", "edtNo"},
        CheckCase{"BlankCode", [](TfrmGoodsMdy& d) { d.edtNo->setText("  "); }, "商品编码不能为空", "edtNo"},
        CheckCase{"EmptyName", [](TfrmGoodsMdy& d) { d.edtName->clear(); }, "商品名称不能为空", "edtName"},
        CheckCase{"EmptyCategory", [](TfrmGoodsMdy& d) { d.edtType->clearValue(); }, "商品类别不能为空",
                  "edtType"},
        CheckCase{"CodeTaken", [](TfrmGoodsMdy& d) { d.edtNo->setText("G1"); }, "商品编码已存在，不能重复",
                  ""},
        // Prices are never negative, and a bar code scanned into a price box is no price.
        CheckCase{"NegativeRetailPrice", [](TfrmGoodsMdy& d) { d.edtLsprice->setText("-3.5"); },
                  "销售单价不能小于0", "edtLsprice"},
        CheckCase{"NegativePurchasePrice", [](TfrmGoodsMdy& d) { d.edtInprice->setText("-1"); },
                  "进货单价不能小于0", "edtInprice"},
        CheckCase{"BarCodeAsMemberPrice", [](TfrmGoodsMdy& d) { d.edtVipprice->setText("6901234567890"); },
                  "会员单价不能超过999999.99", "edtVipprice"}),
    [](const auto& info) { return std::string(info.param.what); });

// A scanner finds one item per bar code: saving a bar code another item already
// has is asked about, and only Yes saves it.
TEST_F(GoodsTest, ABarCodeAnotherItemHasIsAskedAbout) {
    open();
    select("0101");
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        QApplication::setActiveWindow(&d);
        fillNew(d, "N1", "芬达");
        // 6902 is G2's bar code, so the first save asks, and No keeps N1 out of the table with
        // focus on the bar code box.
        d.edtBarcode->setText("6902");
        {
            Messages::Recorder no(false);
            d.btnSave->click();
            ASSERT_EQ(no.shown().size(), 1u);
            EXPECT_EQ(no.shown()[0], (Messages::Shown{Messages::Kind::Question, "询问",
                                                      "商品条码6902已被商品[G2]雪碧使用，继续保存吗？"}));
        }
        EXPECT_FALSE(goods("N1", "spno").isValid());
        EXPECT_EQ(QApplication::focusWidget(), d.edtBarcode);
        EXPECT_EQ(d.edtBarcode->text(), "6902");
        Messages::Recorder yes(true);
        d.btnSave->click();
        EXPECT_EQ(goods("N1", "barcode").toString(), "6902");
        // An item keeps its own bar code without a question.
        fillNew(d, "N2", "芬达橙", "1L");
        d.edtBarcode->setText("6999");
        d.btnSave->click();
        // N2's 6999 belongs to no other item, so its save adds no second question to the one
        // already recorded.
        EXPECT_EQ(yes.shown().size(), 1u);
    });
    w->btnAppend->click();
    EXPECT_TRUE(editor.ran());
    OnModal<TfrmGoodsMdy> modify([&](TfrmGoodsMdy& d) {
        Messages::Recorder rec;
        // Re-saving G1 unchanged must not count G1's own bar code 6901 as a clash.
        d.btnSave->click(); // G1 unchanged: its own bar code is no duplicate
        EXPECT_TRUE(rec.shown().empty());
    });
    w->grid->setCurrentRow(0);
    w->btnMdy->click();
    EXPECT_TRUE(modify.ran());
}

TEST_F(GoodsTest, SameNameAndModelAsksAndSavesOnlyOnYes) {
    open();
    select("0101");
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        // N1 with 可乐 and 330ml matches G1's name and model, so saving it asks first.
        fillNew(d, "N1", "可乐", "330ml");
        {
            Messages::Recorder no(false);
            d.btnSave->click();
            ASSERT_EQ(no.shown().size(), 1u);
            EXPECT_EQ(no.shown()[0], (Messages::Shown{Messages::Kind::Question, "询问",
                                                      "相同名称和型号的商品已存在，继续保存吗？"}));
        }
        EXPECT_FALSE(goods("N1", "spno").isValid());
        EXPECT_EQ(d.edtNo->text(), "N1") << "nothing cleared";
        Messages::Recorder yes(true);
        d.btnSave->click();
        EXPECT_EQ(yes.shown().size(), 1u);
        EXPECT_EQ(goods("N1", "spname").toString(), "可乐");

        // Two items without a model are twins too.
        fillNew(d, "N2", "散装花生", "");
        d.btnSave->click();
        fillNew(d, "N3", "散装花生", "");
        d.btnSave->click();
        // N2 saves with no question because no other item yet has its name and an empty model. N3
        // then matches N2, bringing the answered questions to two.
        EXPECT_EQ(yes.texts().size(), 2u) << "the second item without a model was asked about";
    });
    w->btnAppend->click();
    EXPECT_TRUE(editor.ran());
}

TEST_F(GoodsTest, AppendKeepsCategoryBrandUnitAndPointsForTheNextItem) {
    open();
    select("0102");
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(d.edtNo->isEnabled());
        fillNew(d, "N1", "苹果汁", "1L");
        d.edtSpdw->setText("瓶");
        d.edtHlpcode->setText("PGZ");
        d.edtBarcode->setText("6911");
        // setValue gives the reference box both its code and its display name, shown as [B2]统一.
        d.edtBrand->setValue("B2", "统一");
        d.edtInprice->setNumber(4);
        d.edtXsprice->setNumber(5);
        d.edtLsprice->setNumber(6.5);
        d.edtVipprice->setNumber(6);
        d.edtScore->setNumber(2);
        d.edtMm->setText("新品");
        Messages::Recorder rec;
        d.btnSave->click();
        EXPECT_TRUE(rec.shown().empty());
        EXPECT_TRUE(d.isVisible()) << "append stays open for the next item";

        // The grid shows the new row at once, with its names.
        EXPECT_EQ(w->grid->rowCount(), 2);
        EXPECT_EQ(w->ADOQuery1->fieldText("spno"), "N1");
        // The underscore fields hold the category and brand names joined in for display, filled
        // without rereading the list.
        EXPECT_EQ(w->ADOQuery1->fieldText("_typename"), "果汁");
        EXPECT_EQ(w->ADOQuery1->fieldText("_brandname"), "统一");

        // ClearInput: the item's own texts go, prices become 0, the rest stays.
        for (QLineEdit* e : {d.edtNo, d.edtName, d.edtModal, d.edtHlpcode, d.edtBarcode, d.edtMm})
            EXPECT_EQ(e->text(), "") << e->objectName().toStdString();
        for (NumberEdit* e : {d.edtInprice, d.edtXsprice, d.edtLsprice, d.edtVipprice})
            EXPECT_TRUE(!e->isNull() && e->number() == 0) << e->objectName().toStdString();
        EXPECT_EQ(d.edtSpdw->text(), "瓶");
        EXPECT_EQ(d.edtType->text(), "[0102]果汁");
        EXPECT_EQ(d.edtBrand->text(), "[B2]统一");
        EXPECT_EQ(d.edtScore->number(), 2);
        // After clearing, focus returns to the code box for the next item.
        EXPECT_EQ(QApplication::focusWidget(), d.edtNo);

        fillNew(d, "N2", "葡萄汁", "1L");
        d.btnSave->click();
        EXPECT_TRUE(rec.shown().empty());

        // The help code box fills itself from the name on request.
        d.edtName->setText("可口可乐");
        auto* fill = d.edtHlpcode->findChild<QAction*>("actPinyin");
        ASSERT_NE(fill, nullptr);
        // The actPinyin action on the help code box fills it from the current name.
        fill->trigger();
        EXPECT_EQ(d.edtHlpcode->text(), "KKKL");
    });
    w->btnAppend->click();
    ASSERT_TRUE(editor.ran());

    EXPECT_EQ(goods("N1", "barcode").toString(), "6911");
    EXPECT_EQ(goods("N1", "lsprice").toDouble(), 6.5);
    EXPECT_EQ(goods("N1", "mm").toString(), "新品");
    EXPECT_EQ(goods("N2", "typeno").toString(), "0102");
    EXPECT_EQ(goods("N2", "brandno").toString(), "B2");
    EXPECT_EQ(goods("N2", "spdw").toString(), "瓶");
    EXPECT_EQ(goods("N2", "score").toDouble(), 2);
    EXPECT_EQ(goods("N2", "lsprice").toDouble(), 0);
    EXPECT_EQ(goods("N2", "mm").toString(), "");
    EXPECT_EQ(goods("N1", "hlpcode").toString(), "PGZ") << "a typed help code stays";
    // N2's help code was left empty, so the save made one from its name, while N1's typed PGZ was
    // kept.
    EXPECT_EQ(goods("N2", "hlpcode").toString(), "PTZ") << "an empty one is made from the name";
    QString found;
    // FindGoods matches the help code without regard to case, finding exactly one item, N2, for
    // ptz.
    EXPECT_EQ(FindGoods("ptz", found), 1) << "the till finds the item by its pinyin letters";
    EXPECT_EQ(found, "N2");
    EXPECT_EQ(listed(), (QStringList{"G3", "N1", "N2"}));
}

TEST_F(GoodsTest, ModifyShowsTheRowAndWritesItBack) {
    open();
    select("0101");
    ASSERT_TRUE(w->ADOQuery1->locate("spno", "G2"));
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        EXPECT_EQ(d.windowTitle(), "修改商品信息");
        // On modify the code box is disabled, since the code identifies the stored row.
        EXPECT_FALSE(d.edtNo->isEnabled()) << "the code of an item cannot change";
        EXPECT_EQ(d.edtNo->text(), "G2");
        EXPECT_EQ(d.edtName->text(), "雪碧");
        EXPECT_EQ(d.edtSpdw->text(), "听");
        EXPECT_EQ(d.edtType->text(), "[0101]碳酸饮料");
        EXPECT_EQ(d.edtBrand->text(), "") << "no brand";
        EXPECT_EQ(d.edtXsprice->number(), 2.5);
        EXPECT_EQ(d.edtLsprice->number(), 3.5);
        d.edtName->setText("雪碧清爽");
        d.edtLsprice->setNumber(3.8);
        d.btnSave->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    w->btnMdy->click();
    ASSERT_TRUE(editor.ran());
    EXPECT_EQ(goods("G2", "spname").toString(), "雪碧清爽");
    EXPECT_EQ(goods("G2", "lsprice").toDouble(), 3.8);
    // A brand that was empty stays empty, and fields the editor did not touch, like xsprice, keep
    // their values.
    EXPECT_EQ(goods("G2", "brandno").toString(), "");
    EXPECT_EQ(goods("G2", "xsprice").toDouble(), 2.5);
    EXPECT_EQ(cell("G2", "商品名称"), "雪碧清爽");

    // Backspace is the way to take a brand off; the list shows it at once.
    ASSERT_TRUE(w->ADOQuery1->locate("spno", "G1"));
    OnModal<TfrmGoodsMdy> again([&](TfrmGoodsMdy& d) {
        EXPECT_EQ(d.edtBrand->text(), "[B1]康师傅");
        // Backspace in the brand box clears both its code and its text.
        QTest::keyClick(d.edtBrand, Qt::Key_Backspace);
        EXPECT_EQ(d.edtBrand->text(), "");
        d.btnSave->click();
    });
    w->btnMdy->click();
    ASSERT_TRUE(again.ran());
    EXPECT_EQ(goods("G1", "brandno").toString(), "");
    EXPECT_EQ(cell("G1", "品牌"), "");
}

TEST_F(GoodsTest, ChangingAnItemToAnothersNameAndModelAsksAndSavesOnYes) {
    open();
    select("0101");
    ASSERT_TRUE(w->ADOQuery1->locate("spno", "G2"));
    Messages::Recorder yes(true);
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        // G2 has model 330ml, so renaming it to 可乐 makes it a twin of G1. The yes recorder answers
        // the question and the change is saved.
        d.edtName->setText("可乐");
        d.btnSave->click();
    });
    w->btnMdy->click();
    ASSERT_TRUE(editor.ran());
    EXPECT_EQ(yes.texts(), std::vector<QString>{"相同名称和型号的商品已存在，继续保存吗？"});
    EXPECT_EQ(goods("G2", "spname").toString(), "可乐");
}

TEST_F(GoodsTest, APostTheDatabaseRefusesIsReportedAndClosingDropsTheRow) {
    // The trigger aborts every insert, so posting N1 fails with the trigger's text in the error.
    exec("create trigger no_insert before insert on goods begin select raise(abort,'磁盘已满'); end");
    open();
    select("0101");
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        fillNew(d, "N1", "芬达");
        Messages::Recorder rec;
        d.btnSave->click();
        // The second failed save still leaves one pending row: the grid shows G1, G2 and the
        // pending N1, three rows.
        d.btnSave->click(); // once more: still one pending row
        ASSERT_EQ(rec.shown().size(), 2u);
        EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Error, "错误", "保存错误(磁盘已满)"}));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.edtNo->text(), "N1") << "the input stays";
        EXPECT_EQ(w->grid->rowCount(), 3);
        // Closing the editor cancels the pending insert, so the record set leaves editing and the
        // list goes back to G1 and G2.
        d.btnClose->click();
    });
    w->btnAppend->click();
    ASSERT_TRUE(editor.ran());
    EXPECT_FALSE(w->ADOQuery1->isEditing());
    EXPECT_EQ(listed(), (QStringList{"G1", "G2"}));
}

TEST_F(GoodsTest, EnterMovesOnAndOpensThePickersOfEmptyReferenceBoxes) {
    open();
    select("0101");
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        QApplication::setActiveWindow(&d);
        d.edtNo->setFocus();
        QTest::keyClick(d.edtNo, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.edtName);
        // Four more presses of Enter move focus from the name box to the bar code box.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.edtBarcode);
        QTest::keyClick(d.edtBarcode, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.edtType);
        // The category box already holds 0101, so Enter moves on instead of opening the picker.
        QTest::keyClick(d.edtType, Qt::Key_Return); // holds a category: on to the brand
        EXPECT_EQ(QApplication::focusWidget(), d.edtBrand);

        // Enter in the empty brand box opens the brand picker.
        OnModal<TfrmSelBrand> brand([](TfrmSelBrand& p) {
            p.tv->selectNode(p.tv->findNode("B2"));
            p.btnOk->click();
        });
        QTest::keyClick(d.edtBrand, Qt::Key_Return);
        EXPECT_TRUE(brand.ran());
        EXPECT_EQ(d.edtBrand->text(), "[B2]统一");

        // Emptied, the category box opens the category picker, which takes leaves only.
        d.edtType->clearValue();
        OnModal<TfrmSelGoodsType> type([](TfrmSelGoodsType& p) {
            // AnyLevel false means the category picker accepts only leaf categories.
            EXPECT_FALSE(p.AnyLevel);
            p.tv->selectNode(p.tv->findNode("0102"));
            p.btnOk->click();
        });
        d.edtType->setFocus();
        QTest::keyClick(d.edtType, Qt::Key_Return);
        EXPECT_TRUE(type.ran());
        EXPECT_EQ(d.edtType->text(), "[0102]果汁");
        EXPECT_EQ(d.edtType->code(), "0102");

        QApplication::setActiveWindow(&d);
        d.btnSave->setFocus();
        // Enter on Save only moves focus to Close, so it cannot save an item by accident.
        QTest::keyClick(d.btnSave, Qt::Key_Return); // Enter moves on, it does not save
        EXPECT_EQ(QApplication::focusWidget(), d.btnClose);
        EXPECT_TRUE(d.isVisible());
    });
    w->btnAppend->click();
    EXPECT_TRUE(editor.ran());
    EXPECT_EQ(count("goods"), 5);
}

TEST_F(GoodsTest, QuotesAndLikeCharactersAreJustCharacters) {
    // Level-1 codes "0_" and "0%" would match every "0x" code as LIKE patterns.
    exec("insert into goodstype values('0_','下划线类'),('0%','百分号类')");
    // Each odd category gets exactly one item, so a pattern match would list both items under
    // either code.
    exec("insert into goods(spno,spname,typeno) values('U1','甲','0_'),('P1','乙','0%')");
    open();
    select("0_");
    EXPECT_EQ(listed(), QStringList{"U1"});
    select("0%");
    EXPECT_EQ(listed(), QStringList{"P1"});

    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        // The quotes in code, name and model go through the save and the twin check as plain data.
        fillNew(d, "Q'1", "O'Neil \"特级\" 酒", "5'");
        Messages::Recorder rec;
        d.btnSave->click();
        fillNew(d, "Q'2", "O'Neil \"特级\" 酒", "5'");
        d.btnSave->click();
        // Only Q'2 matches an existing name and model, so exactly one question appears, and the
        // listing afterwards shows both items saved.
        EXPECT_EQ(rec.texts(), std::vector<QString>{"相同名称和型号的商品已存在，继续保存吗？"});
    });
    w->btnAppend->click();
    ASSERT_TRUE(editor.ran());
    EXPECT_EQ(goods("Q'1", "spname").toString(), "O'Neil \"特级\" 酒");
    EXPECT_EQ(listed(), (QStringList{"P1", "Q'1", "Q'2"}));
}

// A list longer than a page is read in steps; adding an item reads the rest
// first, so no row comes twice.
TEST_F(GoodsTest, LongListsAreReadInPagesWithoutDuplicates) {
    // The recursive query adds 30 items, M00 to M29, to 0102. With G3 that makes 31 rows.
    exec("with recursive n(i) as (select 0 union all select i+1 from n where i<29) "
         "insert into goods(spno,spname,typeno) select printf('M%02d',i),'批量','0102' from n");
    w = std::make_unique<TfrmGoods>();
    // Small pages force paging: 4 rows at once, then 5 per step, with no delay between steps.
    w->pager->firstPageSize = 4;
    w->pager->pageSize = 5;
    w->pager->stepMilliseconds = 0;
    w->show();
    QApplication::processEvents(); // the first step or so
    select("0102");
    EXPECT_EQ(w->grid->rowCount(), 4) << "the first page at once";
    EXPECT_FALSE(w->pager->isComplete());
    // Each processEvents lets the pager read one more step, capped at 50 rounds.
    for (int i = 0; i < 50 && !w->pager->isComplete(); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(w->pager->isComplete());
    QStringList all = listed();
    EXPECT_EQ(all.size(), 31);
    EXPECT_EQ(all.first(), "G3");
    EXPECT_EQ(all.last(), "M29");
    EXPECT_EQ(all.removeDuplicates(), 0);

    select("01");
    // Selecting away and back restarts paging, so only the first 4 rows are read again.
    select("0102"); // read afresh
    EXPECT_EQ(w->grid->rowCount(), 4);
    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        fillNew(d, "Z1", "新批量");
        d.btnSave->click();
    });
    w->btnAppend->click();
    ASSERT_TRUE(editor.ran());
    // Saving reads the remaining pages before adding Z1, so Z1 lands last and no row comes twice:
    // 32 rows in all.
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    all = listed();
    EXPECT_EQ(all.size(), 32);
    EXPECT_EQ(all.removeDuplicates(), 0);
    EXPECT_EQ(all.last(), "Z1");
}

TEST_F(GoodsTest, OpensFromTheNavigationAndClosesItsList) {
    EXPECT_EQ(scalar("select classname from menus where menuid=1002").toString(), "TfrmGoods");
    ASSERT_TRUE(IsFormClassRegistered("TfrmGoods"));
    EXPECT_FALSE(IsFormClassRegistered("TfrmGoodsMdy")) << "the editor is created by the catalogue";
    QTabWidget pager;
    // OpenPageForm places the form as a page of the registered tab widget; the control is cleared
    // again at once.
    SetPageControl(&pager);
    QWidget* page = OpenPageForm("TfrmGoods", "商品目录", 1002);
    SetPageControl(nullptr);
    auto* g = qobject_cast<TfrmGoods*>(page);
    ASSERT_NE(g, nullptr);
    pager.show();
    QApplication::processEvents();
    EXPECT_GT(g->grid->rowCount(), 0);
    // CanClosePage lets the page close and closes its record set, which the next assertion checks.
    EXPECT_TRUE(g->CanClosePage());
    EXPECT_FALSE(g->ADOQuery1->isOpen());
}

// What the shop owner sees. With TALLO_SCREENSHOT_DIR set the pictures are
// kept there; TALLO_DEMO_DB names a database (a demo shop) to show instead.
TEST_F(GoodsTest, TheCatalogueAndTheEditorShowTheirControlsWhole) {
    const QString demo = qEnvironmentVariable("TALLO_DEMO_DB");
    if (!demo.isEmpty()) {
        // The global pointer is cleared before the data module it points to is destroyed, so
        // nothing keeps a pointer to a dead module.
        dmMain = nullptr;
        dm.reset();
        QFile::remove(dbPath());
        ASSERT_TRUE(QFile::copy(demo, dbPath()));
        // The copied file is made readable and writable by its owner, so the demo database can be
        // opened for writing.
        QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
        dm = std::make_unique<TdmMain>();
        dm->Connect(dbPath());
        dmMain = dm.get();
    }
    w = std::make_unique<TfrmGoods>();
    w->resize(1280, 680);
    w->show();
    QApplication::processEvents();
    w->tv->expandAll();
    w->pager->fetchAll();
    QApplication::processEvents();
    // Each listed control's rectangle, mapped into window coordinates, must lie wholly inside the
    // window.
    for (QWidget* c :
         std::initializer_list<QWidget*>{w->btnAppend, w->btnMdy, w->btnDel, w->pnlTitle, w->tv, w->grid})
        EXPECT_TRUE(w->rect().contains(QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size())))
            << c->objectName().toStdString();
    const QString dir = qEnvironmentVariable("TALLO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath("goods.png"));

    OnModal<TfrmGoodsMdy> editor([&](TfrmGoodsMdy& d) {
        QApplication::processEvents();
        for (QWidget* c : d.findChildren<QWidget*>()) {
            // Only visible line edits are measured: each must be at least 150 pixels wide and lie
            // wholly inside the dialog.
            if (!c->isVisible() || qobject_cast<QLineEdit*>(c) == nullptr)
                continue;
            EXPECT_GE(c->width(), 150) << c->objectName().toStdString();
            EXPECT_TRUE(d.rect().contains(QRect(c->mapTo(&d, QPoint(0, 0)), c->size())))
                << c->objectName().toStdString();
        }
        if (!dir.isEmpty())
            d.grab().save(QDir(dir).filePath("goods-editor.png"));
    });
    // The current row goes to the editor in modify mode, with its fields filled from that row.
    w->btnMdy->click();
    EXPECT_TRUE(editor.ran());
}

} // namespace

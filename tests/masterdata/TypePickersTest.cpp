/*
 * Checks the brand, goods-category and supplier-category tree pickers shown without blocking, so
 * the test can click and type into them and then read result(), SelCode and SelName. The fixture's
 * showPicker shows, activates and flushes the dialog in place of exec(). select and doubleClick
 * find a node by code and fail with that code when it is missing. The goods fixture adds a
 * two-level category tree, and the tests check which nodes OK accepts, descends into or ignores.
 */
#include "masterdata/SelBrand.h"
#include "masterdata/SelGoodsType.h"
#include "masterdata/SelSellerType.h"

#include "support/TestDb.h"
#include "widgets/CodeTree.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

namespace {

class TypePickersTest : public TestDb {
  protected:
    // Shown as exec() would show it, without blocking the test.
    static void showPicker(TreePickerBase& dlg) {
        dlg.show();
        // Activation lets the key clicks below reach the dialog as they would reach a real modal
        // one.
        QApplication::setActiveWindow(&dlg);
        QApplication::processEvents();
    }
    static void select(TreePickerBase& dlg, const QString& code) {
        QTreeWidgetItem* n = dlg.tv->findNode(code);
        ASSERT_NE(n, nullptr) << code.toStdString();
        dlg.tv->selectNode(n);
    }
    static void doubleClick(TreePickerBase& dlg, const QString& code) {
        QTreeWidgetItem* n = dlg.tv->findNode(code);
        ASSERT_NE(n, nullptr);
        const QRect r = dlg.tv->visualItemRect(n);
        // The single click makes the item current before the double click that the tests expect to
        // accept it.
        QTest::mouseClick(dlg.tv->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(dlg.tv->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(TypePickersTest, BrandPickerListsTheBrandsAndReturnsTheChosenOne) {
    // Inserted out of code order, while the check below expects B1 as the first item.
    exec("insert into brand values('B2','统一'),('B1','康师傅')");
    TfrmSelBrand dlg;
    EXPECT_EQ(dlg.windowTitle(), "请选择品牌");
    EXPECT_EQ(dlg.gbList->title(), "品牌列表");
    EXPECT_EQ(dlg.btnOk->text(), "选中(Enter)");
    EXPECT_EQ(dlg.btnCancel->text(), "取消(Esc)");
    ASSERT_EQ(dlg.tv->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.tv->topLevelItem(0)->text(0), "[B1]康师傅");
    showPicker(dlg);
    // Nothing is selected on open, which is why the first OK click must leave the dialog shown.
    EXPECT_EQ(dlg.tv->selectedNode(), nullptr);

    dlg.btnOk->click(); // nothing chosen: the dialog stays
    EXPECT_TRUE(dlg.isVisible());
    doubleClick(dlg, "B2");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelCode, "B2");
    EXPECT_EQ(dlg.SelName, "统一");
}

TEST_F(TypePickersTest, EnterChoosesAndEscCancels) {
    exec("insert into brand values('B1','康师傅')");
    {
        TfrmSelBrand dlg;
        showPicker(dlg);
        select(dlg, "B1");
        QTest::keyClick(dlg.tv, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.SelCode, "B1");
    }
    // A fresh dialog, so Escape is checked against an unset result and an empty SelCode.
    TfrmSelBrand dlg;
    showPicker(dlg);
    select(dlg, "B1");
    QTest::keyClick(dlg.tv, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.SelCode, "");
}

class GoodsTypePicker : public TypePickersTest {
  protected:
    void SetUp() override {
        TypePickersTest::SetUp();
        exec("insert into goodstype values('01','饮料'),('0101','碳酸饮料'),('0102','果汁'),('02','食品')");
    }
};

TEST_F(GoodsTypePicker, OpensOnTheFirstCategoryAndChoosesOnlyLeavesByDefault) {
    TfrmSelGoodsType dlg;
    EXPECT_EQ(dlg.windowTitle(), "请选择商品类别");
    EXPECT_EQ(dlg.gbList->title(), "商品类别列表");
    EXPECT_FALSE(dlg.AnyLevel);
    showPicker(dlg);
    EXPECT_EQ(dlg.tv->topLevelItem(0)->text(0), "全部类别");
    EXPECT_EQ(dlg.tv->selectedCode(), "01");

    dlg.btnOk->click(); // 01 has sub-categories: open it, go to its first
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.tv->findNode("01")->isExpanded());
    EXPECT_EQ(dlg.tv->selectedCode(), "0101");

    dlg.tv->selectNode(dlg.tv->topLevelItem(0)); // the root: nothing
    dlg.btnOk->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.tv->selectedNode(), dlg.tv->topLevelItem(0));

    select(dlg, "0102");
    QTest::keyClick(dlg.tv, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelCode, "0102");
    EXPECT_EQ(dlg.SelName, "果汁");
}

TEST_F(GoodsTypePicker, AnyLevelChoosesACategoryWithSubCategories) {
    TfrmSelGoodsType dlg;
    // Set before showing; the double click on 01, which has children, then accepts 01 rather than
    // opening it.
    dlg.AnyLevel = true;
    showPicker(dlg);
    doubleClick(dlg, "01");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelCode, "01");
    EXPECT_EQ(dlg.SelName, "饮料");
}

TEST_F(TypePickersTest, SupplierCategoryPickerMovesDownAndReturnsTheRootWhenThereAreNone) {
    {
        // With no supplier categories only the root exists, and OK accepts it with an empty code
        // and name, unlike the goods picker, where OK on the root does nothing.
        TfrmSelSellerType empty;
        EXPECT_EQ(empty.windowTitle(), "请选择厂商类别");
        EXPECT_EQ(empty.gbList->title(), "厂商类别列表");
        showPicker(empty);
        EXPECT_EQ(empty.tv->selectedNode(), empty.tv->topLevelItem(0));
        empty.btnOk->click();
        EXPECT_EQ(empty.result(), QDialog::Accepted);
        EXPECT_EQ(empty.SelCode, "");
        EXPECT_EQ(empty.SelName, "");
    }
    exec("insert into sellertype values('01','本地'),('0101','批发'),('02','外地')");
    TfrmSelSellerType dlg;
    showPicker(dlg);
    EXPECT_EQ(dlg.tv->selectedCode(), "01");
    // 01 has the child 0101, so the first OK moves down to it, and the second accepts that leaf.
    dlg.btnOk->click();
    EXPECT_EQ(dlg.tv->selectedCode(), "0101");
    EXPECT_TRUE(dlg.isVisible());
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelCode, "0101");
    EXPECT_EQ(dlg.SelName, "批发");
}

} // namespace

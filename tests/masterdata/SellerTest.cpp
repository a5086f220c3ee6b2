/*
 * Drives the supplier master-data window through its GUI against a seeded test database. It checks
 * that the category tree filters the grid, that the append and modify editor validates and saves,
 * that delete is refused for a supplier a bill names, and that closing the category settings
 * rebuilds the tree. Each test opens the window after the fixture has seeded the categories and
 * three suppliers, then clicks buttons. Dialogs opened with exec() are answered by a ModalDriver
 * whose handlers are queued before the click. Message boxes are logged by a Messages::Recorder,
 * and answerNext must be set before the action that asks.
 */
#include "masterdata/Seller.h"

#include "ModalDriver.h"
#include "app/Messages.h"
#include "masterdata/SelSellerType.h"
#include "masterdata/SellerMdy.h"
#include "masterdata/SellerType.h"
#include "support/TestDb.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/PickerEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

using Messages::Kind;
using Messages::Shown;

// Builds the entry a Recorder logs for an information box with the title the window uses; the text
// is UTF-8 source text, so it goes through fromUtf8.
Shown Info(const char* text) {
    return {Kind::Information, "提示", QString::fromUtf8(text)};
}
Shown Ask(const char* text) {
    return {Kind::Question, "询问", QString::fromUtf8(text)};
}

// Supplier categories 01 饮料 (0101 本地, 0102 外地) and 02 食品, and a
// supplier in each leaf.
class SellerTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into sellertype values('01','饮料'),('0101','本地'),('0102','外地'),('02','食品')");
        // S001 alone has an opening balance of 50, which the modify test uses to show that a
        // column the editor does not write keeps its value.
        exec("insert into seller(sellerno,sellername,typeno,phone,qcje) values"
             "('S001','本地饮料厂','0101','0571-1',50),('S002','外地饮料厂','0102','0571-2',0),"
             "('S003','食品批发部','02','0571-3',0)");
    }
    void open() {
        // Built anew in each test, so the window reads the rows that test inserted before opening;
        // processEvents runs the pending show events before the widgets are inspected.
        w = std::make_unique<TfrmSeller>();
        w->resize(1000, 600);
        w->show();
        QApplication::processEvents();
    }
    QStringList listed() const {
        QStringList out;
        // Reads the codes in the query's row order, so a comparison checks both which rows are
        // listed and their order.
        for (int r = 0; r < w->ADOQuery1.recordCount(); ++r)
            out << w->ADOQuery1.value(r, w->ADOQuery1.fieldIndex("sellerno")).toString();
        return out;
    }
    void select(const QString& code) {
        // ASSERT in a void helper returns only from the helper and marks the test failed; the
        // streamed code names the node that was missing.
        QTreeWidgetItem* n = w->tv->findNode(code);
        ASSERT_NE(n, nullptr) << code.toStdString();
        w->tv->selectNode(n);
    }
    void selectRow(const char* sellerno) {
        // Moves the query's current row, which is the row the later modify and delete clicks act
        // on.
        ASSERT_TRUE(w->ADOQuery1.locate("sellerno", QString::fromUtf8(sellerno)));
    }

    // The window goes before the database it reads.
    void TearDown() override {
        w.reset();
        TestDb::TearDown();
    }

    std::unique_ptr<TfrmSeller> w;
};

TEST_F(SellerTest, ACategoryListsItsOwnAndItsSubCategoriesSuppliers) {
    open();
    EXPECT_EQ(w->windowTitle(), "厂商档案");
    EXPECT_EQ(w->tv->topLevelItem(0)->text(0), "全部类别");
    EXPECT_EQ(w->tv->selectedCode(), "01") << "the first category is selected";
    // With 01 selected, the suppliers of its sub-categories 0101 and 0102 are listed, and S003 in
    // 02 is not.
    EXPECT_EQ(listed(), (QStringList{"S001", "S002"}));
    EXPECT_EQ(w->grid->titleText(3), "厂商类别");
    EXPECT_EQ(w->grid->cellText(0, 3), "本地");
    select("0102");
    EXPECT_EQ(listed(), QStringList{"S002"});
    w->tv->selectNode(w->tv->topLevelItem(0));
    EXPECT_EQ(listed(), (QStringList{"S001", "S002", "S003"})) << "the root lists every supplier";
}

TEST_F(SellerTest, AppendingChecksInOrderAndKeepsTheCategoryForTheNext) {
    open();
    select("0101");
    Messages::Recorder rec;
    ModalDriver modal;
    // Queued before btnAppend is clicked, because the click blocks in exec() until this handler
    // closes the editor; the second expectation takes the category picker that Enter opens from
    // inside this handler.
    modal.expect<TfrmSellerMdy>([&](TfrmSellerMdy& d) {
        EXPECT_EQ(d.windowTitle(), "添加厂商信息");
        EXPECT_EQ(d.edtType->text(), "[0101]本地");
        EXPECT_TRUE(d.edtNo->isEnabled());

        // Three saves, each fixing one more field, show that the checks run in the order code,
        // name, category, with one message per save.
        d.btnSave->click();
        d.edtNo->setText("S009");
        d.btnSave->click();
        d.edtName->setText("食品批发部");           // S003's name
        QTest::keyClick(d.edtType, Qt::Key_Delete); // the category box empties by key
        EXPECT_EQ(d.edtType->text(), "");
        d.btnSave->click();
        EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("厂商编码不能为空"), Info("厂商名称不能为空"),
                                                   Info("厂商类别不能为空")}));
        EXPECT_EQ(d.focusWidget(), d.edtType);

        // Enter in the empty category box opens the category picker.
        QTest::keyClick(d.edtType, Qt::Key_Return);
        // The picker handler queued below chooses 0102, so the box now holds the other leaf and
        // not the 0101 it opened with.
        EXPECT_EQ(d.edtType->text(), "[0102]外地");
        EXPECT_EQ(d.edtType->code(), "0102");

        rec.clear();
        d.edtNo->setText("S001");
        d.btnSave->click();
        // Sets No for the duplicate-name question the next save asks; the S001 save just before
        // reports only the duplicate code.
        rec.answerNext(false);
        d.edtNo->setText("S009");
        d.btnSave->click();
        EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("厂商编码已存在，不能重复"),
                                                   Ask("相同名称的厂商已存在，继续保存吗？")}));
        EXPECT_EQ(count("seller"), 3) << "No stops the save";

        rec.clear();
        d.edtHlpcode->setText("SPPFB");
        d.edtPhone->setText("0571-9");
        d.edtMm->setText("备'注");
        d.btnSave->click(); // the question again, answered Yes
        EXPECT_EQ(rec.shown(), std::vector<Shown>{Ask("相同名称的厂商已存在，继续保存吗？")});
        EXPECT_TRUE(d.isVisible()) << "an append opening stays for the next supplier";
        EXPECT_EQ(d.edtNo->text(), "");
        EXPECT_EQ(d.edtName->text(), "");
        EXPECT_EQ(d.edtPhone->text(), "");
        EXPECT_EQ(d.edtMm->text(), "");
        EXPECT_EQ(d.edtType->text(), "[0102]外地") << "the category stays";
        EXPECT_EQ(d.focusWidget(), d.edtNo);

        rec.clear();
        d.edtNo->setText("S010");
        d.edtName->setText("外地矿泉水厂");
        d.btnSave->click();
        // S010 has a name no supplier uses, so the save asks nothing and shows nothing.
        EXPECT_TRUE(rec.shown().empty());
        // Closing ends the handler; the driver fails the test if the editor were left visible.
        d.btnClose->click();
    });
    modal.expect<TfrmSelSellerType>([](TfrmSelSellerType& p) {
        p.tv->selectNode(p.tv->findNode("0102"));
        p.btnOk->click();
    });
    w->btnAppend->click();
    // Both queued handlers ran: the editor and the picker opened from it.
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(
        scalar(
            "select typeno || '|' || hlpcode || '|' || phone || '|' || mm from seller where sellerno='S009'")
            .toString(),
        "0102|SPPFB|0571-9|备'注");
    EXPECT_EQ(scalar("select typeno || '|' || hlpcode from seller where sellerno='S010'").toString(), "0102|WDKQSC")
        << "an empty help code is made from the name";
    // The tree still has 0101 selected, yet S009 and S010 (category 0102) appear and S002 does
    // not: the new rows are added to the shown list without reloading it.
    EXPECT_EQ(listed(), (QStringList{"S001", "S009", "S010"})) << "the grid shows the new rows at once";
    EXPECT_EQ(w->grid->cellText(1, 3), "外地");
}

TEST_F(SellerTest, AppendNeedsACategoryAndModifyOrDeleteARow) {
    // With no suppliers and the root selected, append is refused for lack of a specific category,
    // and modify and delete find no current row.
    exec("delete from seller");
    open();
    Messages::Recorder rec;
    w->tv->selectNode(w->tv->topLevelItem(0));
    w->btnAppend->click();
    w->btnMdy->click();
    w->btnDel->click();
    EXPECT_EQ(rec.shown(),
              (std::vector<Shown>{Info("请选择具体类别"), Info("请选择厂商"), Info("请选择厂商")}));
}

TEST_F(SellerTest, ModifyKeepsTheCodeAndWritesOnlyTheEditorsColumns) {
    open();
    // Makes S001 the current row, so the editor opens on it.
    selectRow("S001");
    Messages::Recorder rec;
    ModalDriver modal;
    modal.expect<TfrmSellerMdy>([&](TfrmSellerMdy& d) {
        EXPECT_EQ(d.windowTitle(), "修改厂商信息");
        EXPECT_FALSE(d.edtNo->isEnabled());
        EXPECT_EQ(d.edtNo->text(), "S001");
        EXPECT_EQ(d.edtName->text(), "本地饮料厂");
        EXPECT_EQ(d.edtPhone->text(), "0571-1");
        EXPECT_EQ(d.edtType->text(), "[0101]本地");
        d.edtName->setText("本地饮料总厂");
        d.btnSave->click();
        EXPECT_FALSE(d.isVisible()) << "a modify closes after saving";
    });
    w->btnMdy->click();
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_EQ(scalar("select sellername from seller where sellerno='S001'").toString(), "本地饮料总厂");
    EXPECT_EQ(scalar("select qcje from seller where sellerno='S001'").toDouble(), 50)
        << "not the editor's column";
    EXPECT_EQ(w->grid->cellText(0, 1), "本地饮料总厂");
}

TEST_F(SellerTest, DeleteRefusesASupplierNamedByABillAndAsksFirst) {
    // One bill in djm and one in djm2 name S001 and S002, so the delete checks are expected to
    // look at both tables.
    exec("insert into djm(pid,djtype,djno,djdate,sellerno) values(1,'101','CG1','2024-03-01 "
         "00:00:00','S001')");
    exec("insert into djm2(pid,djtype,djno,djdate,sellerno) values(2,'101','CG2','2024-03-01 "
         "00:00:00','S002')");
    open();
    // Built with false so that the delete question below is answered No.
    Messages::Recorder rec(false);
    selectRow("S001");
    w->btnDel->click();
    selectRow("S002");
    w->btnDel->click();
    // Category 02 lists only S003, which no bill names, so this delete gets as far as the
    // question.
    select("02");
    w->btnDel->click(); // answered No
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("厂商正在使用，不能删除"), Info("厂商正在使用，不能删除"),
                                               Ask("确定要删除吗？")}));
    EXPECT_EQ(count("seller"), 3);
    rec.answerNext(true);
    w->btnDel->click();
    EXPECT_EQ(count("seller"), 2);
    // S003 was the only row under 02, so the grid is empty after the delete.
    EXPECT_TRUE(w->ADOQuery1.isEmpty());
}

TEST_F(SellerTest, CategorySettingsRebuildTheTreeWhenClosed) {
    open();
    ModalDriver modal;
    modal.expect<TfrmSellerType>([&](TfrmSellerType& d) {
        // Inserted while the settings dialog is open, so the new node can only come from the
        // rebuild that closing it triggers.
        exec("insert into sellertype values('03','日用品')");
        d.close();
    });
    w->btnType->click();
    EXPECT_TRUE(modal.done());
    ASSERT_NE(w->tv->findNode("03"), nullptr);
    EXPECT_EQ(w->tv->findNode("03")->text(0), "[03]日用品");
}

TEST_F(SellerTest, EnterMovesThroughTheEditor) {
    open();
    ModalDriver modal;
    modal.expect<TfrmSellerMdy>([&](TfrmSellerMdy& d) {
        d.edtNo->setFocus();
        // Enter steps from code to name, then to help code, then to category; unlike the empty box
        // in the append test, a category box holding a value passes focus on to the address.
        QTest::keyClick(d.edtNo, Qt::Key_Return);
        EXPECT_EQ(d.focusWidget(), d.edtName);
        QTest::keyClick(d.edtName, Qt::Key_Return);
        QTest::keyClick(d.edtHlpcode, Qt::Key_Return);
        EXPECT_EQ(d.focusWidget(), d.edtType);
        QTest::keyClick(d.edtType, Qt::Key_Return); // holds a category: moves on
        EXPECT_EQ(d.focusWidget(), d.edtAddr);
        d.btnClose->click();
    });
    w->btnAppend->click();
}

} // namespace

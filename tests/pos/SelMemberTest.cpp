/*
 * Drives the member picker dialog and the member type picker against a small test database. Each
 * keystroke in the search box reruns a query over card number, name and phone into ADOQuery1,
 * which the grid shows. Choosing a node in the type tree lists that type's members instead. Enter
 * or OK copies the current member's code, name, type and points into the Sel fields and closes the
 * query, Escape rejects, and F1, F2 and F3 move focus between the box, the tree and the grid. A
 * broad search loads only the first kFirstRows rows until the grid reaches the last one.
 */
#include "pos/SelMember.h"
#include "pos/SelMemberType.h"

#include "db/Transaction.h"
#include "support/TestDb.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Types text a key press per character, as a keyboard or an input method
// does (QTest::keyClicks takes Latin-1 characters only).
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // The character travels as the event text with Key_unknown as the key; a line edit inserts
        // the event text, so no key code is needed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

class SelMemberTest : public TestDb {
  protected:
    // Five members across both types: one is blocked, one has a card starting with 138, and
    // several have null points, which the search and the score total must cope with.
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into membertype(typeno,typename) values('01','普通卡'),('02','金卡')");
        exec("insert into member(membercode,membername,typeno,phone,qcscore,hjscore,state) values"
             "('8800001','张三','01','13800001111',100,null,'正常'),"
             "('8800002','李四','02','0571-86001380',null,20,'正常'),"
             "('1380003','王五','01','0571-1',null,null,'正常'),"
             "('8800004','赵六','02','13912345678',10,5,'禁用'),"
             "('8800005','张三丰','01','0571-5',null,null,'正常')");
    }
    // Making the dialog the active window and flushing events lets focus changes and key presses
    // reach its widgets as they would in use.
    void show(TfrmSelMember& dlg) {
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QApplication::processEvents();
    }
    static QStringList listed(const TfrmSelMember& dlg) {
        QStringList out;
        // A closed query is reported as "(closed)" so that no search at all can be told apart from
        // a search with no matches, which gives an empty list.
        if (!dlg.ADOQuery1.isOpen())
            return {"(closed)"};
        const int c = dlg.ADOQuery1.fieldIndex("membercode");
        for (int r = 0; r < dlg.ADOQuery1.recordCount(); ++r)
            out << dlg.ADOQuery1.value(r, c).toString();
        return out;
    }
};

TEST_F(SelMemberTest, TypeTreeUnderTheRootAndAnEmptyListAtFirst) {
    TfrmSelMember dlg;
    EXPECT_EQ(dlg.windowTitle(), "选择会员");
    EXPECT_EQ(dlg.gbType->title(), "会员类别(F2)");
    EXPECT_EQ(dlg.gbList->title(), "会员列表(F3)");
    QTreeWidgetItem* root = dlg.tv->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "全部类别");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "[01]普通卡");
    EXPECT_EQ(CodeTree::nodeCode(root->child(1)), "02");
    EXPECT_EQ(listed(dlg), QStringList{"(closed)"});
}

struct Typed {
    const char* what;
    const char* text;
    QStringList expected;
};

class SelMemberSearch : public SelMemberTest, public ::testing::WithParamInterface<Typed> {};

TEST_P(SelMemberSearch, EveryKeystrokeListsTheMatchesInCardOrder) {
    TfrmSelMember dlg;
    show(dlg);
    typeText(dlg.edt, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(listed(dlg), GetParam().expected);
}

// "138" matches 1380003 by card, 8800001 by a phone that starts with it and 8800002 by a phone
// that holds it further in, so the text may match anywhere, and the results come back in card
// order. The quote and percent cases expect an open, empty list: each is matched as a plain
// character, which no member contains.
INSTANTIATE_TEST_SUITE_P(Texts, SelMemberSearch,
                         ::testing::Values(Typed{"CardNameOrPhone", "138", {"1380003", "8800001", "8800002"}},
                                           Typed{"Card", "8800004", {"8800004"}},
                                           Typed{"Name", "张三", {"8800001", "8800005"}},
                                           Typed{"Phone", "13912345678", {"8800004"}},
                                           Typed{"BlockedMembersToo", "赵", {"8800004"}},
                                           Typed{"QuoteIsLiteral", "'", {}},
                                           Typed{"PercentIsLiteral", "%", {}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SelMemberTest, ClearingTheTextEmptiesTheList) {
    TfrmSelMember dlg;
    show(dlg);
    typeText(dlg.edt, "13");
    // "13" matches 1380003, 8800001, 8800002 and 8800004; once both backspaces empty the box, the
    // query is closed rather than left listing everything.
    EXPECT_EQ(listed(dlg).size(), 4);
    QTest::keyClick(dlg.edt, Qt::Key_Backspace);
    QTest::keyClick(dlg.edt, Qt::Key_Backspace);
    EXPECT_EQ(listed(dlg), QStringList{"(closed)"});
    dlg.btnOkClick(); // nothing to choose
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(SelMemberTest, ATypeListsItsMembersAndTheRootThoseWithoutAType) {
    TfrmSelMember dlg;
    show(dlg);
    dlg.tv->selectNode(dlg.tv->findNode("02"));
    // Choosing type 02 lists both of its members, blocked 8800004 included.
    EXPECT_EQ(listed(dlg), (QStringList{"8800002", "8800004"}));
    dlg.tv->selectNode(dlg.tv->topLevelItem(0));
    EXPECT_EQ(listed(dlg), QStringList{}) << "every member has a type";
}

TEST_F(SelMemberTest, EnterReturnsTheMemberWithTypeAndPoints) {
    TfrmSelMember dlg;
    show(dlg);
    typeText(dlg.edt, "李四");
    QTest::keyClick(dlg.edt, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // 李四 is the single match and so the current row, which lets Return accept it at once.
    EXPECT_EQ(dlg.SelCode, "8800002");
    EXPECT_EQ(dlg.SelName, "李四");
    EXPECT_EQ(dlg.SelTypeNo, "02");
    EXPECT_EQ(dlg.SelTypeName, "金卡");
    EXPECT_EQ(dlg.SelScore, 20) << "no opening points counts 0";
    EXPECT_FALSE(dlg.ADOQuery1.isOpen()) << "the list closes with the dialog";
}

TEST_F(SelMemberTest, KeysMoveBetweenTheParts) {
    TfrmSelMember dlg;
    show(dlg);
    typeText(dlg.edt, "138");
    // After a search the first row is current; arrow keys pressed in the edit move the list's
    // current row without touching the typed text.
    ASSERT_EQ(dlg.ADOQuery1.recNo(), 0);
    QTest::keyClick(dlg.edt, Qt::Key_Down); // the list moves while typing goes on
    QTest::keyClick(dlg.edt, Qt::Key_Down);
    EXPECT_EQ(dlg.ADOQuery1.recNo(), 2);
    QTest::keyClick(dlg.edt, Qt::Key_Up);
    EXPECT_EQ(dlg.ADOQuery1.recNo(), 1);
    EXPECT_EQ(dlg.edt->text(), "138");

    QTest::keyClick(dlg.edt, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), dlg.tv);
    QTest::keyClick(dlg.tv, Qt::Key_F3);
    // Focus may sit on a child view of the grid, so the check is only that focus lies somewhere
    // inside the grid.
    EXPECT_TRUE(dlg.grid->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(QApplication::focusWidget(), dlg.edt);

    QTest::keyClick(dlg.edt, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.SelCode, "");
}

TEST_F(SelMemberTest, ABroadSearchListsItsFirstMembersAndTheRestAtTheEnd) {
    {
        Transaction t(dm->conn);
        // Codes are 77 followed by the index padded to five digits, e.g. 7700007. No setup member
        // has 77 in its card, name or phone, so the search finds exactly kFirstRows+3 members.
        for (int i = 0; i < TfrmSelMember::kFirstRows + 3; ++i)
            exec("insert into member(membercode,membername,typeno) values(:c,:n,'01')",
                 {{"c", QStringLiteral("77%1").arg(i, 5, 10, QChar('0'))},
                  {"n", QStringLiteral("会员%1").arg(i)}});
        t.commit();
    }
    TfrmSelMember dlg;
    show(dlg);
    typeText(dlg.edt, "77");
    EXPECT_EQ(dlg.ADOQuery1.recordCount(), TfrmSelMember::kFirstRows);
    EXPECT_TRUE(dlg.lblMore->isVisible());
    // Moving to the last loaded row fetches the remaining three and hides the label that says more
    // rows exist.
    dlg.grid->setCurrentRow(dlg.ADOQuery1.recordCount() - 1);
    QApplication::processEvents();
    EXPECT_EQ(dlg.ADOQuery1.recordCount(), TfrmSelMember::kFirstRows + 3);
    EXPECT_FALSE(dlg.lblMore->isVisible());
}

TEST_F(SelMemberTest, MemberTypePickerReturnsTheSelectedType) {
    TfrmSelMemberType dlg;
    EXPECT_EQ(dlg.windowTitle(), "请选择会员类型");
    EXPECT_EQ(dlg.gbList->title(), "类型列表");
    // Unlike the member picker, the type picker puts both types at the top level with no root node
    // above them.
    ASSERT_EQ(dlg.tv->topLevelItemCount(), 2);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.btnOk->click();
    EXPECT_TRUE(dlg.isVisible()) << "nothing selected: nothing happens";
    dlg.tv->selectNode(dlg.tv->topLevelItem(0));
    QTest::keyClick(dlg.tv, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.SelCode, "01");
    EXPECT_EQ(dlg.SelName, "普通卡");
}

} // namespace

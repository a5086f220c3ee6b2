/*
 * Tests the member list window: its opening state, the text and type filters, and the sales and
 * adjustment pages that follow the current row. They also cover point adjustment, deletion, the
 * link to the type editor, the paged loading of long lists, and how the navigation menu opens
 * windows through the form registry. Each test builds the window with open on the fixture's data
 * and acts through buttons, keys or the record set. It then checks the grids, the recorded
 * messages and the rows in the database. Modal dialogs are handled by ModalDriver callbacks that
 * run inside the click that opens them.
 */
#include "MemberFixture.h"
#include "ModalDriver.h"

#include "app/FormRegistry.h"
#include "db/Transaction.h"
#include "masterdata/MemberAdj.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/NumberEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

using Messages::Kind;
using Messages::Shown;

class MemberTest : public MemberFixture {};

TEST_F(MemberTest, OpensOnTheWholeListWithTheTypeFilterAndThisMonth) {
    open();
    EXPECT_EQ(w->windowTitle(), "会员档案");
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->PageControl1->tabText(1), "消费明细");
    EXPECT_EQ(w->PageControl1->tabText(2), "积分调整记录");
    ASSERT_EQ(w->cboType->count(), 3);
    EXPECT_EQ(w->cboType->itemText(0), "全部");
    EXPECT_EQ(w->cboType->itemData(0).toString(), "");
    EXPECT_EQ(w->cboType->itemText(2), "金卡");
    EXPECT_EQ(w->cboType->itemData(2).toString(), "02");
    const QDate today = QDate::currentDate();
    // The sales range starts at midnight on the first day of the current month and ends at the
    // last second of today.
    EXPECT_EQ(w->edtSDT->dbText(),
              QDate(today.year(), today.month(), 1).toString("yyyy-MM-dd") + " 00:00:00");
    EXPECT_EQ(w->edtEDT2->dbText(), today.toString("yyyy-MM-dd") + " 23:59:59");

    // The list is in card-number order, so 1380003 comes first.
    EXPECT_EQ(listed(), (QStringList{"1380003", "8800001", "8800002", "8800004"}));
    QStringList titles;
    for (int c = 0; c < w->grid->columnCount(); ++c)
        titles << w->grid->titleText(c);
    EXPECT_EQ(titles,
              (QStringList{"会员卡号", "会员名称", "会员类别", "电话", "当前积分", "累计消费金额", "状态",
                           "地址", "性别", "Email", "身份证号", "出生日期", "创建日期", "备注"}));
    // 8800001: opening points 100, none earned; spending 1234.5.
    EXPECT_EQ(w->grid->cellText(1, 2), "普通卡");
    EXPECT_EQ(w->grid->cellText(1, 4), "100");
    EXPECT_EQ(w->grid->cellText(1, 5), "1234.50");
    EXPECT_EQ(w->grid->cellText(2, 4), "20") << "no opening points counts 0";
    EXPECT_EQ(w->grid->cellText(2, 11), "1985-03-12");
    EXPECT_EQ(w->grid->cellText(1, 11), "") << "no birthday shows empty";
    // The label that offers more rows stays hidden because all four fixture members are listed.
    EXPECT_FALSE(w->lblMore->isVisible());
}

// One filter case: the type filter index, the text typed into the search box, and the card numbers
// expected in order. The what field names the generated test.
struct Filter {
    const char* what;
    int type; // index in cboType
    const char* text;
    QStringList expected;
};

class MemberFilters : public MemberTest, public ::testing::WithParamInterface<Filter> {};

TEST_P(MemberFilters, QueryListsTheMatchingMembers) {
    open();
    w->cboType->setCurrentIndex(GetParam().type);
    w->edtCon->setText(QString::fromUtf8(GetParam().text));
    w->btnQuery->click();
    EXPECT_EQ(listed(), GetParam().expected);
    // An empty result closes the detail queries instead of leaving the previous member's rows.
    if (GetParam().expected.isEmpty()) {
        EXPECT_FALSE(w->qryD.isOpen()) << "no member: the detail grids go empty";
        EXPECT_FALSE(w->qryS.isOpen());
    }
}

// With "138" and no type, three members match: 1380003 by card number, 8800001 by its phone
// starting with 138, and 8800002 by its phone containing 1380. The last three cases show that a
// quote, % or _ is matched as itself, so each finds no member.
INSTANTIATE_TEST_SUITE_P(
    Texts, MemberFilters,
    ::testing::Values(Filter{"CardNameOrPhone138", 0, "138", {"1380003", "8800001", "8800002"}},
                      Filter{"TypeAndText", 1, "138", {"1380003", "8800001"}},
                      Filter{"TypeOnly", 2, "", {"8800002", "8800004"}},
                      Filter{"Name", 0, "赵六", {"8800004"}}, Filter{"QuoteTakenLiterally", 0, "张'", {}},
                      Filter{"PercentTakenLiterally", 0, "%", {}},
                      Filter{"UnderscoreTakenLiterally", 0, "_", {}}),
    [](const auto& info) { return std::string(info.param.what); });

// Enter moves from the filter to "查询", and Enter there runs the query.
TEST_F(MemberTest, EnterInTheFilterMovesOnAndEnterOnQueryRunsIt) {
    open();
    w->edtCon->setFocus();
    w->edtCon->setText("赵六");
    QTest::keyClick(w->edtCon, Qt::Key_Return);
    // ASSERT stops the test if Return did not move the focus, because the next key is sent to the
    // button.
    ASSERT_EQ(QApplication::focusWidget(), w->btnQuery);
    QTest::keyClick(w->btnQuery, Qt::Key_Return);
    EXPECT_EQ(listed(), QStringList{"8800004"});
    w->edtCon->setText("8800002");
    w->btnQuery->setFocus();
    // The keypad Enter, which arrives with KeypadModifier, runs the query just as Return does.
    QTest::keyClick(w->btnQuery, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(listed(), QStringList{"8800002"});
}

TEST_F(MemberTest, DetailPagesFollowTheCurrentMember) {
    open();
    selectMember("8800001");
    // Front-desk sales only, oldest first, with the totals in the footer.
    ASSERT_EQ(w->qryD.recordCount(), 3);
    EXPECT_EQ(w->DBGridEh1->cellText(0, 1), "LS01");
    EXPECT_EQ(w->DBGridEh1->cellText(0, 3), "可乐");
    EXPECT_EQ(w->DBGridEh1->cellText(2, 1), "LS02");
    EXPECT_EQ(w->DBGridEh1->cellText(0, 7), "3.00");
    // The footer sums quantities 2 + 1 + 4 = 7 and amounts 6 + 2.5 + 10 = 18.50.
    EXPECT_EQ(w->DBGridEh1->footerText(6), "7");
    EXPECT_EQ(w->DBGridEh1->footerText(8), "18.50");
    EXPECT_EQ(w->lblMember1->text(), "会员：[8800001]张三");

    // The page's own range: this month holds only today's sale.
    w->BitBtn1->click();
    ASSERT_EQ(w->qryD.recordCount(), 1);
    EXPECT_EQ(w->DBGridEh1->cellText(0, 1), "LS02");

    exec("insert into memberadjust(addate,ad_psn,membercode,adscore,admm) values"
         "('2024-01-02 10:00:00','admin','8800001',5,'增加积分')");
    w->BitBtn2->click();
    EXPECT_TRUE(w->qryS.isEmpty()) << "January is outside this month";

    // Moving on drops the ranges; a member without bills or adjustments shows nothing.
    selectMember("8800002");
    EXPECT_TRUE(w->qryD.isEmpty());
    EXPECT_TRUE(w->qryS.isEmpty());
    // Coming back to 8800001 shows all three sales and the adjustment again, so the ranges applied
    // above were not kept.
    selectMember("8800001");
    EXPECT_EQ(w->qryD.recordCount(), 3);
    ASSERT_EQ(w->qryS.recordCount(), 1);
    EXPECT_EQ(w->DBGridEh2->cellText(0, 0), "2024-01-02 10:00:00");
    EXPECT_EQ(w->DBGridEh2->cellText(0, 1), "admin");
}

TEST_F(MemberTest, AdjustingRecordsTheAmountAndComesBackToTheSameMember) {
    open();
    selectMember("8800001"); // opening points 100, earned points empty
    // recNo is kept to check that the list returns to the same row after the dialog reloads it.
    const int row = w->qryM.recNo();
    ModalDriver modal;
    modal.expect<TfrmMemberAdj>([](TfrmMemberAdj& d) {
        EXPECT_EQ(d.windowTitle(), "积分调整");
        // Current points are the 100 opening points plus the empty earned points, which count as
        // 0.
        EXPECT_EQ(d.lblScore->text(), "100");
        EXPECT_EQ(d.cboMm->count(), 3);
        QTest::keyClicks(d.edtInput, "-5");
        d.cboMm->setCurrentText("减少积分");
        d.btn1->click();
    });
    w->btnAdj->click();
    EXPECT_TRUE(modal.done());
    // The amount is added to the empty hjscore, giving -5; the _score column then shows 100 + (-5)
    // = 95.
    EXPECT_EQ(scalar("select hjscore from member where membercode='8800001'").toDouble(), -5);
    EXPECT_EQ(scalar("select count(*) from memberadjust where membercode='8800001' and ad_psn='admin' and "
                     "adscore=-5 and admm='减少积分'")
                  .toInt(),
              1);
    EXPECT_EQ(w->qryM.recNo(), row);
    EXPECT_EQ(w->qryM.fieldText("membercode"), "8800001");
    EXPECT_DOUBLE_EQ(w->qryM.fieldFloat("_score"), 95);
    ASSERT_EQ(w->qryS.recordCount(), 1) << "the adjustment page shows it";
    EXPECT_EQ(w->DBGridEh2->cellText(0, 2), "-5");
}

TEST_F(MemberTest, AnAdjustmentOfZeroIsRefusedAndTheSmallestIsTaken) {
    open();
    selectMember("8800002");
    Messages::Recorder rec;
    ModalDriver modal;
    modal.expect<TfrmMemberAdj>([&](TfrmMemberAdj& d) {
        d.btn1->click(); // empty counts 0
        QTest::keyClicks(d.edtInput, "0");
        // F2 confirms just as btn1 does. Zero is refused both ways, and the dialog stays open.
        QTest::keyClick(d.edtInput, Qt::Key_F2);
        EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("调整积分不能为0"), Info("调整积分不能为0")}));
        EXPECT_TRUE(d.isVisible());
        d.edtInput->setText("0.00001");
        QTest::keyClick(d.edtInput, Qt::Key_F2);
        // 0.00001 counts as nonzero. The 20 earned points plus it give 20.00001, which is compared
        // with a tolerance for floating-point rounding.
        EXPECT_EQ(d.AdjValue, 0.00001);
    });
    w->btnAdj->click();
    EXPECT_NEAR(scalar("select hjscore from member where membercode='8800002'").toDouble(), 20.00001, 1e-12);
    EXPECT_EQ(count("memberadjust"), 1);
}

TEST_F(MemberTest, EscCancelsAnAdjustment) {
    open();
    ModalDriver modal;
    modal.expect<TfrmMemberAdj>([](TfrmMemberAdj& d) {
        d.edtInput->setText("50");
        // Escape closes the dialog without saving, so no log row is written.
        QTest::keyClick(d.edtInput, Qt::Key_Escape);
    });
    w->btnAdj->click();
    EXPECT_EQ(count("memberadjust"), 0);
}

TEST_F(MemberTest, AFailedAdjustmentIsReportedAndRolledBack) {
    open();
    selectMember("8800004");
    // The trigger aborts every update of member with its own message, so the adjustment's update
    // of hjscore fails inside the save.
    exec("create trigger member_locked before update on member begin select raise(abort, '会员被锁定'); end");
    Messages::Recorder rec;
    ModalDriver modal;
    modal.expect<TfrmMemberAdj>([](TfrmMemberAdj& d) {
        d.edtInput->setText("5");
        d.btn1->click();
    });
    w->btnAdj->click();
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0].kind, Kind::Error);
    EXPECT_EQ(rec.shown()[0].caption, "错误");
    EXPECT_TRUE(rec.shown()[0].text.startsWith("保存失败(")) << rec.shown()[0].text.toStdString();
    EXPECT_TRUE(rec.shown()[0].text.contains("会员被锁定"));
    EXPECT_EQ(count("memberadjust"), 0) << "the log row went with the rollback";
    // hjscore keeps the fixture's 5 because the update was rolled back together with the log
    // insert.
    EXPECT_EQ(scalar("select hjscore from member where membercode='8800004'").toDouble(), 5);
    EXPECT_EQ(w->qryM.fieldText("membercode"), "8800004") << "the list comes back to the member anyway";
}

TEST_F(MemberTest, DeleteRefusesAMemberNamedByABillAndKeepsTheAdjustmentLog) {
    // A bill in djm2 names 8800002; 8800001 is named by the fixture's bills in djm.
    exec("insert into djm2(pid,djtype,djno,djdate,membercode) values(9,'203','LS09','2024-03-01 "
         "10:00:00','8800002')");
    exec("insert into memberadjust(addate,ad_psn,membercode,adscore,admm) values"
         "('2024-03-01 10:00:00','admin','8800004',5,'增加积分')");
    open();
    Messages::Recorder rec(false);
    selectMember("8800001");
    w->btnDel->click();
    selectMember("8800002"); // only a voided bill
    w->btnDel->click();
    selectMember("8800004"); // only adjustments
    // Recorder(false) answers this confirmation No, so nothing is deleted until answerNext(true)
    // below.
    w->btnDel->click();      // No
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("会员正在使用，不能删除"), Info("会员正在使用，不能删除"),
                                               Ask("确定要删除吗？")}));
    EXPECT_EQ(count("member"), 4);
    rec.answerNext(true);
    w->btnDel->click();
    EXPECT_EQ(count("member"), 3);
    EXPECT_EQ(count("memberadjust"), 1) << "the log stays";
    EXPECT_EQ(listed(), (QStringList{"1380003", "8800001", "8800002"}));
}

TEST_F(MemberTest, AnEmptyListRefusesModifyAndDeleteAndIgnoresAdjust) {
    open();
    w->edtCon->setText("不存在");
    w->btnQuery->click();
    ASSERT_TRUE(w->qryM.isEmpty());
    Messages::Recorder rec;
    w->btnMdy->click();
    w->btnDel->click();
    w->btnAdj->click(); // nothing: no dialog, no message
    // Modify and delete each show the select-member message, and adjust shows nothing.
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("请选择会员"), Info("请选择会员")}));
}

// Stands in for the member type editor: adds a type and closes.
class StubMemberType : public QDialog {
  public:
    // The object name lets the long-list test skip this dialog when it closes stray top-level
    // windows.
    StubMemberType() { setObjectName("stubMemberType"); }
};

TEST_F(MemberTest, TypeSettingsReloadTheTypeFilter) {
    // The registered factory is saved so the real editor can be restored after the stub, or the
    // name unregistered if there was none.
    const FormFactory real = FindFormClass("TfrmMemberType");
    RegisterFormClass("TfrmMemberType", [] { return new StubMemberType; });
    open();
    ModalDriver modal;
    modal.expect<StubMemberType>([&](StubMemberType& d) {
        exec("insert into membertype(typeno,typename) values('03','钻石卡')");
        d.accept();
    });
    w->btnType->click();
    if (real)
        RegisterFormClass("TfrmMemberType", real);
    else
        UnregisterFormClass("TfrmMemberType");
    ASSERT_EQ(w->cboType->count(), 4);
    EXPECT_EQ(w->cboType->itemText(3), "钻石卡");
    // The reloaded filter lists the new type and goes back to the all-types entry at index 0.
    EXPECT_EQ(w->cboType->currentIndex(), 0);
}

TEST_F(MemberTest, ALongListShowsItsFirstMembersAndTheRestOnDemand) {
    // Five more members than the window loads at first, plus the fixture's four, gives n + 4 rows
    // in all.
    const int n = TfrmMember::kFirstRows + 5;
    {
        Transaction t(dm->conn);
        for (int i = 0; i < n; ++i)
            exec("insert into member(membercode,membername,typeno,state) values(:c,:n,'01','正常')",
                 {{"c", QStringLiteral("9%1").arg(i, 6, 10, QChar('0'))},
                  {"n", QStringLiteral("会员%1").arg(i)}});
        t.commit();
    }
    open();
    EXPECT_EQ(w->qryM.recordCount(), TfrmMember::kFirstRows);
    EXPECT_TRUE(w->lblMore->isVisible());
    EXPECT_TRUE(w->btnAll->isVisible());

    // Reaching the last row listed brings the rest, on the same member.
    w->grid->setCurrentRow(w->qryM.recordCount() - 1);
    const QString last = w->qryM.fieldText("membercode");
    QApplication::processEvents();
    EXPECT_EQ(w->qryM.recordCount(), n + 4);
    EXPECT_EQ(w->qryM.fieldText("membercode"), last);
    EXPECT_FALSE(w->lblMore->isVisible());

    // An adjustment reopens the list as far as it was shown.
    selectMember("9001003");
    ModalDriver modal;
    modal.expect<TfrmMemberAdj>([](TfrmMemberAdj& d) {
        d.edtInput->setText("8");
        d.btn1->click();
    });
    // The adjustment reloads all n + 4 rows because they had been shown. The row stays on 9001003
    // with 0 + 8 = 8 points.
    w->btnAdj->click();
    EXPECT_EQ(w->qryM.recordCount(), n + 4);
    EXPECT_EQ(w->qryM.fieldText("membercode"), "9001003");
    EXPECT_DOUBLE_EQ(w->qryM.fieldFloat("_score"), 8);

    // A new query shows the first members again; "列出全部" brings the rest,
    // and so does looking for a text in the grid.
    w->btnQuery->click();
    EXPECT_EQ(w->qryM.recordCount(), TfrmMember::kFirstRows);
    w->btnAll->click();
    EXPECT_EQ(w->qryM.recordCount(), n + 4);
    w->btnQuery->click();
    // Ctrl+F in the grid opens a find dialog and loads every row first.
    QTest::keyClick(w->grid->view(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w->qryM.recordCount(), n + 4);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != w.get() && top->objectName() != "stubMemberType")
            top->close(); // the find dialog
}

TEST_F(MemberTest, TheNavigationOpensTheWindowsByTheirNames) {
    // Pages opened with show type IN are added to this tab widget. It is unset at the end so the
    // registry keeps no pointer to it after the test.
    QTabWidget pager;
    SetPageControl(&pager);
    struct Item {
        int menuid;
        const char* className;
        const char* showType;
    };
    // Each menu row names a registered class and a show type: IN opens a page, and MD opens a
    // modal dialog.
    for (const Item& i :
         {Item{1004, "TfrmSeller", "IN"}, Item{1005, "TfrmMember", "IN"}, Item{1006, "TfrmSkType", "MD"}}) {
        EXPECT_EQ(
            scalar("select classname || '/' || showtype from menus where menuid=:id", {{"id", i.menuid}})
                .toString(),
            QString::fromLatin1(i.className) + u'/' + QString::fromLatin1(i.showType));
        EXPECT_TRUE(IsFormClassRegistered(i.className)) << i.className;
    }
    QWidget* page = OpenPageForm("TfrmMember", "会员档案", 1005);
    ASSERT_NE(dynamic_cast<TfrmMember*>(page), nullptr);
    EXPECT_NE(dynamic_cast<TfrmInBase*>(OpenPageForm("TfrmSeller", "厂商档案", 1004)), nullptr);
    ModalDriver modal;
    modal.expect<QDialog>([](QDialog& d) {
        EXPECT_STREQ(d.metaObject()->className(), "TfrmSkType");
        d.close();
    });
    // The dialog is created from its registered class name; the callback checks the class through
    // the meta-object and closes it.
    ShowModalForm("TfrmSkType");
    EXPECT_TRUE(modal.done());
    // The editors and pickers are created by the windows that use them.
    for (const char* name :
         {"TfrmSellerMdy", "TfrmMemberMdy", "TfrmMemberAdj", "TfrmSelMember", "TfrmSelMemberType"})
        EXPECT_FALSE(IsFormClassRegistered(name)) << name;
    // Deleting each page removes it from the tab widget, so the loop ends once the widget is
    // empty.
    while (pager.count() > 0)
        delete pager.widget(0);
    SetPageControl(nullptr);
}

} // namespace

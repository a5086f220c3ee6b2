/*
 * Drives the member editor dialog that the member list opens for append and modify. ModalDriver
 * callbacks run inside each modal dialog while the test clicks the list's buttons.
 * Messages::Recorder records every information box and question in order and answers questions Yes
 * unless answerNext or its constructor says otherwise. Each test checks the dialog's widgets and
 * messages, then reads the stored row back with column. The tests also fix how checks are split
 * between the dialog and the list's own post check: a question answered in the dialog is not asked
 * twice, and a refused post leaves no half-added row.
 */
#include "MemberFixture.h"
#include "ModalDriver.h"

#include "masterdata/MemberMdy.h"
#include "pos/SelMemberType.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/NumberEdit.h"
#include "widgets/PickerEdit.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Messages::Kind;
using Messages::Shown;

class MemberEditorTest : public MemberFixture {
  protected:
    // The column name is pasted into the SQL text, so it must be a real column of member; the card
    // number is bound as a parameter. A null column comes back as an invalid QVariant, which the
    // birthday checks use.
    QVariant column(const char* code, const char* col) {
        return scalar(QStringLiteral("select %1 from member where membercode=:c").arg(col),
                      {{"c", QString::fromUtf8(code)}});
    }
};

TEST_F(MemberEditorTest, AppendingChecksInOrderAndAsksAboutADuplicateNameOnce) {
    open(); // the type filter on "全部"
    Messages::Recorder rec;
    ModalDriver modal;
    modal.expect<TfrmMemberMdy>([&](TfrmMemberMdy& d) {
        EXPECT_EQ(d.windowTitle(), "添加会员信息");
        EXPECT_EQ(d.edtType->text(), "") << "no type chosen in the list";
        EXPECT_EQ(d.cboState->currentText(), "正常");
        EXPECT_EQ(d.cboSex->currentText(), "");
        EXPECT_TRUE(d.edtBirthday->isNull()) << "no birthday until one is given";

        // Three saves with the fields filled one at a time show the empty-field checks in order
        // (card number, name, type), and the focus is left on the first empty box.
        d.btnSave->click();
        d.edtNo->setText("8800009");
        d.btnSave->click();
        d.edtName->setText("张三"); // 8800001's name
        d.btnSave->click();
        EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("会员卡号不能为空"), Info("会员名称不能为空"),
                                                   Info("会员类别不能为空")}));
        EXPECT_EQ(d.focusWidget(), d.edtType);

        QTest::keyClick(d.edtType, Qt::Key_Return); // the empty type box opens the type picker
        EXPECT_EQ(d.edtType->text(), "[02]金卡");
        QTest::keyClick(d.edtType, Qt::Key_Delete);
        EXPECT_EQ(d.edtType->text(), "[02]金卡") << "the type box has no key to empty it";

        // A card number already in use is refused before the duplicate-name question is asked.
        // With a free number the question comes, is answered No, and nothing is written: the count
        // stays at the fixture's 4.
        rec.clear();
        d.edtNo->setText("8800001");
        d.btnSave->click();
        rec.answerNext(false);
        d.edtNo->setText("8800009");
        d.btnSave->click();
        EXPECT_EQ(rec.shown(), (std::vector<Shown>{Info("会员编码已存在，不能重复"),
                                                   Ask("相同名称的会员已存在，继续保存吗？")}));
        EXPECT_EQ(count("member"), 4);

        // With the default Yes answer the save goes through, so the count goes from 4 to 5.
        rec.clear();
        d.edtPhone->setText("13900000000");
        d.edtQcScore->setText("30");
        d.btnSave->click(); // Yes, once: the list's own check does not ask again
        EXPECT_EQ(rec.shown(), std::vector<Shown>{Ask("相同名称的会员已存在，继续保存吗？")});
        EXPECT_EQ(count("member"), 5);
        // Ready for the next member of the same type.
        EXPECT_EQ(d.edtNo->text(), "");
        EXPECT_EQ(d.edtName->text(), "");
        EXPECT_EQ(d.edtPhone->text(), "");
        // Opening points reset to 0 rather than to empty, while the type box keeps the chosen
        // type.
        EXPECT_EQ(d.edtQcScore->text(), "0");
        EXPECT_EQ(d.edtType->text(), "[02]金卡");
        EXPECT_EQ(d.focusWidget(), d.edtNo);
        d.btnClose->click();
    });
    // Runs when Return in the empty type box opens the picker; choosing the second node, code 02,
    // fills the editor's type box.
    modal.expect<TfrmSelMemberType>([](TfrmSelMemberType& p) {
        EXPECT_EQ(p.windowTitle(), "请选择会员类型");
        ASSERT_EQ(p.tv->topLevelItemCount(), 2);
        EXPECT_EQ(p.tv->topLevelItem(1)->text(0), "[02]金卡");
        p.tv->selectNode(p.tv->topLevelItem(1));
        p.btnOk->click();
    });
    // Both queued callbacks run inside this click because each dialog is modal; modal.done()
    // confirms they all ran.
    w->btnAppend->click();
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(column("8800009", "membername").toString(), "张三");
    EXPECT_EQ(column("8800009", "typeno").toString(), "02");
    EXPECT_EQ(column("8800009", "state").toString(), "正常");
    EXPECT_EQ(column("8800009", "qcscore").toDouble(), 30);
    EXPECT_FALSE(column("8800009", "birthday").isValid()) << "no date stored when none was given";
    EXPECT_EQ(listed().last(), "8800009");
    // The new member is the last row: column 2 shows the type name looked up from typeno, and
    // column 4 shows the 30 opening points.
    EXPECT_EQ(w->grid->cellText(w->qryM.recordCount() - 1, 2), "金卡");
    EXPECT_EQ(w->grid->cellText(w->qryM.recordCount() - 1, 4), "30");
    // The card is dated the day it is made, in the list as in the database.
    const QString made = column("8800009", "createdate").toString();
    EXPECT_EQ(made.left(10), QDate::currentDate().toString("yyyy-MM-dd"));
    // Only the date part is compared: the grid shows the first 10 characters of the stored
    // timestamp.
    EXPECT_EQ(w->grid->cellText(w->qryM.recordCount() - 1, 12), made.left(10));
}

TEST_F(MemberEditorTest, TheTypeChosenInTheListComesPrefilledAndABirthdayCanBeTyped) {
    open();
    w->cboType->setCurrentIndex(1);
    ModalDriver modal;
    modal.expect<TfrmMemberMdy>([&](TfrmMemberMdy& d) {
        EXPECT_EQ(d.edtType->text(), "[01]普通卡");
        d.edtNo->setText("8800010");
        d.edtName->setText("钱七");
        d.edtBirthday->setFocus();
        // The eight digits are read as year, month and day and stored as a midnight timestamp.
        QTest::keyClicks(d.edtBirthday, "19850312");
        EXPECT_EQ(d.edtBirthday->dbText(), "1985-03-12 00:00:00");
        d.cboSex->setCurrentIndex(2);
        d.btnSave->click();
        EXPECT_TRUE(d.edtBirthday->isNull()) << "the next member starts without a birthday";

        d.edtNo->setText("8800011");
        d.edtName->setText("孙八");
        d.edtBirthday->setDate(QDate(1990, 6, 1));
        // Emptying the box after a date was set saves the second member with a null birthday.
        QTest::keyClick(d.edtBirthday, Qt::Key_Delete); // changed her mind
        EXPECT_TRUE(d.edtBirthday->isNull());
        d.btnSave->click();
        d.btnClose->click();
    });
    w->btnAppend->click();
    EXPECT_EQ(column("8800010", "birthday").toString(), "1985-03-12 00:00:00");
    EXPECT_EQ(column("8800010", "sex").toString(), "女");
    EXPECT_EQ(column("8800010", "typeno").toString(), "01");
    EXPECT_FALSE(column("8800011", "birthday").isValid());
}

TEST_F(MemberEditorTest, ModifyShowsTheMemberAndWritesOnlyWhatTheEditorHolds) {
    open();
    selectMember("8800002");
    // Meanwhile the front desk credits a sale to the member.
    exec("update member set hjscore=33, hjje=99 where membercode='8800002'");
    Messages::Recorder rec;
    ModalDriver modal;
    modal.expect<TfrmMemberMdy>([&](TfrmMemberMdy& d) {
        EXPECT_EQ(d.windowTitle(), "修改会员信息");
        EXPECT_FALSE(d.edtNo->isEnabled());
        EXPECT_EQ(d.edtNo->text(), "8800002");
        EXPECT_EQ(d.edtType->text(), "[02]金卡");
        EXPECT_EQ(d.cboSex->currentText(), "女");
        EXPECT_EQ(d.edtBirthday->dbText(), "1985-03-12 00:00:00");
        EXPECT_EQ(d.edtQcScore->text(), "") << "no opening points";
        d.edtName->setText("张三"); // another member's name
        d.cboState->setCurrentIndex(1);
        d.btnSave->click();
        // A successful save in modify mode closes the dialog, while append leaves it open for the
        // next member.
        EXPECT_FALSE(d.isVisible());
    });
    w->btnMdy->click();
    EXPECT_EQ(rec.shown(), std::vector<Shown>{Ask("相同名称的会员已存在，继续保存吗？")});
    EXPECT_EQ(column("8800002", "membername").toString(), "张三");
    EXPECT_EQ(column("8800002", "state").toString(), "禁用");
    EXPECT_EQ(column("8800002", "birthday").toString(), "1985-03-12 00:00:00");
    EXPECT_EQ(column("8800002", "hjscore").toDouble(), 33) << "points earned meanwhile are kept";
    EXPECT_EQ(column("8800002", "hjje").toDouble(), 99);

    // A member without a birthday keeps none.
    selectMember("8800001");
    // Queued on the same driver for the next modify click; saving untouched must write the empty
    // birthday back as null.
    modal.expect<TfrmMemberMdy>([&](TfrmMemberMdy& d) {
        EXPECT_TRUE(d.edtBirthday->isNull());
        d.btnSave->click();
    });
    w->btnMdy->click();
    EXPECT_FALSE(column("8800001", "birthday").isValid());
}

TEST_F(MemberEditorTest, ARefusedPostShowsOnlyItsOwnMessage) {
    open();
    const int rows = w->qryM.recordCount();
    std::vector<Shown> shown;
    // While the user answers the name question, another till issues the same card.
    Messages::ScopedHandler answer([&](Kind kind, const QString& caption, const QString& text) {
        shown.push_back({kind, caption, text});
        if (kind == Kind::Question)
            exec("insert into member(membercode,membername,typeno) values('8800012','另一张卡','01')");
        return true;
    });
    ModalDriver modal;
    modal.expect<TfrmMemberMdy>([&](TfrmMemberMdy& d) {
        d.edtNo->setText("8800012");
        d.edtName->setText("李四");
        d.edtType->setValue("01", "普通卡");
        d.btnSave->click();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays for correcting";
        EXPECT_EQ(d.edtNo->text(), "8800012");
        d.btnClose->click();
    });
    w->btnAppend->click();
    // One question and one information box: the refused post does not add a second message from
    // the dialog.
    EXPECT_EQ(shown, (std::vector<Shown>{Ask("相同名称的会员已存在，继续保存吗？"),
                                         Info("会员编码已存在，不能重复")}));
    EXPECT_EQ(w->qryM.recordCount(), rows) << "no half-added row stays in the list";
    EXPECT_FALSE(w->qryM.isEditing());
    EXPECT_EQ(column("8800012", "membername").toString(), "另一张卡");
}

TEST_F(MemberEditorTest, TheListGuardsEveryPost) {
    open();
    Messages::Recorder rec(false);
    RecordSet& m = w->qryM;
    // Posting straight on the list's record set, without the dialog, runs the empty-field checks
    // one per post: card number, then name, then type.
    m.append();
    EXPECT_EQ(m.fieldText("state"), "正常") << "a new member is active";
    EXPECT_FALSE(m.post());
    m.setField("membercode", "8800001");
    EXPECT_FALSE(m.post());
    m.setField("membername", "李四"); // 8800002's name
    EXPECT_FALSE(m.post());
    // On the list the name question comes before the card-number check, the reverse of the
    // dialog's order. So the No answer stops at the question, and only the Yes reaches the code
    // check.
    m.setField("typeno", "01");
    EXPECT_FALSE(m.post()); // the name question, answered No
    rec.answerNext(true);
    EXPECT_FALSE(m.post()); // Yes, then the card number is taken
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{
                               Info("会员卡号不能为空"), Info("会员名称不能为空"), Info("会员类别不能为空"),
                               Ask("相同名称的会员已存在，继续保存吗？"),
                               Ask("相同名称的会员已存在，继续保存吗？"), Info("会员编码已存在，不能重复")}));
    // Cancel drops the unposted row; the table still holds the four fixture members.
    m.cancel();
    EXPECT_EQ(count("member"), 4);
}

} // namespace

// The operator windows driven as the owner and a cashier use them: the
// operator list, creating an operator, changing one's own password, the
// rights editor, and the rights taking effect at the next login.
// Set TALLO_SHOT_DIR to also get pictures of the windows.

#include "masterdata/ModalDriver.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "lib/MyFun.h"
#include "lib/Password.h"
#include "main/Login.h"
#include "main/MainFrm.h"
#include "main/Operator.h"
#include "main/OperatorAdd.h"
#include "main/OperatorPwd.h"
#include "main/RoleList.h"
#include "pos/DjLs.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/NavBar.h"
#include "widgets/PickerEdit.h"
#include "db/RecordSet.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using Messages::Kind;
using Messages::Shown;

// gtest looks for a PrintTo beside the printed type, so failed QString comparisons show the text
// quoted as UTF-8 and not as raw bytes.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Turns the UTF-8 Chinese literals in this source into QString, so captions and messages can be
// compared with what the widgets hold.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Does nothing unless TALLO_SHOT_DIR is set, so ordinary runs skip the wait. The folder is not
// created here, and a failed save fails the test.
void shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(150); // lists lay out again a moment after a resize
    EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QString::fromUtf8(name))));
}

// Types into the focused control and presses Enter, as the keyboard does
// (Chinese text arrives committed by the input method).
void typeEnter(const QString& text) {
    // An ASSERT failure here only returns from typeEnter; the calling test goes on to the checks
    // that follow.
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    // A single character of 128 or above sends the whole text as one input-method commit. For
    // example, "8888" goes through keyClicks while "张收银" goes as a commit. Empty text counts as
    // ASCII, types nothing, and only presses Return, which the tests use to press the focused
    // button.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(w, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(w, &commit);
    }
    // In these dialogs Return moves focus to the next field, or presses the button when it has
    // focus, as the focus checks in the tests show.
    QTest::keyClick(w, Qt::Key_Return);
}

// TestDb supplies the database and its operator 001. The settings file is deleted before and after
// each test, so values written by one test, such as the Print section, do not carry into the next.
class OperatorWindowsTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        QFile::remove(IniFilePath());
    }
    void TearDown() override {
        QFile::remove(IniFilePath());
        TestDb::TearDown();
    }
    void addOperator(const QString& no, const QString& name, const QString& pwd = {}) {
        // The password is stored through HashPassword, even the empty default. Tests therefore
        // check it with VerifyPassword and never compare the text.
        exec("insert into operator (operno, opername, pwd) values (:no, :name, :pwd)",
             {{"no", no}, {"name", name}, {"pwd", HashPassword(pwd)}});
    }
    QVariant storedPwd(const QString& no) {
        return scalar("select pwd from operator where operno=:no", {{"no", no}});
    }
    // Reads column 0 of each grid row, giving the operator codes in the order the list shows them.
    static QStringList codes(TfrmOperator& w) {
        QStringList out;
        for (int r = 0; r < w.grid->rowCount(); ++r)
            out << w.grid->cellText(r, 0);
        return out;
    }
    static void select(TfrmOperator& w, const QString& operno) {
        // Moves the window's query onto the operator's row, which is the row the Delete and
        // Password buttons act on.
        ASSERT_TRUE(w.ADOQuery1->locate("operno", operno));
    }
    // Returns null when no entry has that exact text. Callers that go on to use the entry assert
    // on it first.
    static QTableWidgetItem* item(RightsCheckList* list, const QString& text) {
        return list->findEntry(text);
    }
};

TEST_F(OperatorWindowsTest, DeleteRefusesTheBuiltInOperatorAndBillMakersAndTakesTheRestWithTheirRights) {
    addOperator("002", U("张收银"));
    addOperator("003", U("李收银"));
    // The bill names its maker by operator name, not code. This row is what makes 002 "in use".
    exec("insert into djm (pid, djtype, psn_dj) values (1, '203', :n)", {{"n", U("张收银")}});
    exec("insert into rolelist (operno, menuid) values ('003', 1102)");
    exec("insert into rolelist2 (operno, menuid, funcid) values ('003', 1102, 7)");

    TfrmOperator w;
    w.show();
    EXPECT_EQ(w.windowTitle(), U("操作员设置"));
    EXPECT_EQ(w.gbList->title(), U("操作员列表"));
    EXPECT_EQ(w.grid->titleText(0), U("编码"));
    EXPECT_EQ(w.grid->titleText(1), U("名称"));
    EXPECT_EQ(codes(w), (QStringList{"001", "002", "003"}));

    // 001 is refused outright and 002 is refused as in use. 003 is asked about twice: the queued
    // No keeps it, and the second question, with no answer queued, is taken as Yes, as the
    // deletion shows.
    Messages::Recorder rec;
    select(w, "001");
    w.btnDel->click();
    select(w, "002");
    w.btnDel->click();
    select(w, "003");
    rec.answerNext(false);
    w.btnDel->click();
    EXPECT_EQ(codes(w), (QStringList{"001", "002", "003"})) << "No keeps the operator";
    w.btnDel->click();
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{
                               {Kind::Information, U("提示"), U("此操作员不能被删除！")},
                               {Kind::Information, U("提示"), U("正在使用，不允许删除！")},
                               {Kind::Question, U("询问"), U("确认要删除该操作员吗？")},
                               {Kind::Question, U("询问"), U("确认要删除该操作员吗？")},
                           }));
    EXPECT_EQ(codes(w), (QStringList{"001", "002"}));
    // The deleted row was last, so the current row falls back to the one before it.
    EXPECT_EQ(w.CurrentOperno(), "002") << "the row before the last becomes current";
    // Deleting an operator also removes its rows in both rights tables.
    EXPECT_EQ(scalar("select count(*) from rolelist where operno='003'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from rolelist2 where operno='003'").toInt(), 0);
    shot(&w, "operator.png");
}

TEST_F(OperatorWindowsTest, ClearingAPasswordAsksFirst) {
    addOperator("002", U("张收银"), "8888");
    TfrmOperator w;
    w.show();
    select(w, "002");
    Messages::Recorder rec;
    // The first click is declined and leaves the hash unchanged. The second click goes through and
    // stores an empty string, not a hash of an empty password.
    rec.answerNext(false);
    w.btnPwd->click();
    EXPECT_TRUE(VerifyPassword("8888", storedPwd("002")));
    w.btnPwd->click();
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{
                               {Kind::Question, U("提示"), U("确认进行本操作吗？")},
                               {Kind::Question, U("提示"), U("确认进行本操作吗？")},
                               {Kind::Information, U("提示"), U("操作成功")},
                           }));
    EXPECT_EQ(storedPwd("002").toString(), "");
}

TEST_F(OperatorWindowsTest, CreateDialogTakesOperatorAfterOperatorByKeyboardAndKeepsRefusedInput) {
    TfrmOperator w;
    w.show();
    Messages::Recorder rec;
    ModalDriver driver;
    // The handler runs once the add dialog opens inside btnAppend's click. The click returns only
    // after the Escape at the end closes the dialog.
    driver.expect<TfrmOperatorAdd>([&](TfrmOperatorAdd& d) {
        EXPECT_EQ(d.windowTitle(), U("创建操作员"));
        EXPECT_EQ(d.edtPwd->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.edtPwd1->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.edtPwd->maxLength(), 18) << "no longer than the login takes";
        EXPECT_EQ(QApplication::focusWidget(), d.edtNo);
        typeEnter("002");
        EXPECT_EQ(QApplication::focusWidget(), d.edtName);
        typeEnter(U("张收银"));
        // The two password entries differ (8888 and 8889), so the first press of the button must
        // be refused.
        typeEnter("8888");
        typeEnter("8889");
        EXPECT_EQ(QApplication::focusWidget(), d.btnYes);
        typeEnter({}); // Enter on the button presses it
        EXPECT_EQ(rec.texts(), std::vector<QString>{U("两次输入的密码不一致")});
        EXPECT_EQ(d.edtNo->text(), "002") << "nothing typed is lost";
        EXPECT_EQ(d.edtName->text(), U("张收银"));
        // After the mismatch, focus returns to the confirmation field and every other field keeps
        // its text.
        EXPECT_EQ(QApplication::focusWidget(), d.edtPwd1) << QApplication::focusWidget()->objectName().toStdString();
        d.edtPwd1->setText("8888");
        shot(&d, "operator_add.png");
        d.btnYes->click();
        // A successful save empties the fields and keeps the dialog open for the next operator.
        EXPECT_EQ(d.edtNo->text(), "") << "ready for the next operator";
        EXPECT_EQ(d.edtPwd->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), d.edtNo);
        // The same name again is refused.
        typeEnter("003");
        typeEnter(U("张收银"));
        d.btnYes->click();
        EXPECT_EQ(rec.texts().back(), U("编码或名称已存在！"));
        EXPECT_EQ(d.edtNo->text(), "003");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    w.btnAppend->click();
    // Only 002 was stored; the refused 003 was not.
    EXPECT_EQ(codes(w), (QStringList{"001", "002"}));
    EXPECT_TRUE(IsPasswordHash(storedPwd("002").toString()));
    EXPECT_TRUE(VerifyPassword("8888", storedPwd("002")));
    // Every message this dialog showed was an error with the same caption.
    for (const Shown& s : rec.shown()) {
        EXPECT_EQ(s.kind, Kind::Error);
        EXPECT_EQ(s.caption, U("提示"));
    }
}

TEST_F(OperatorWindowsTest, PasswordDialogKeepsAWrongOldPasswordOutAndStoresTheNewOneHashed) {
    addOperator("002", U("张收银"), "8888");
    // The dialog takes the operator from these globals. It shows the name from CurOperName and
    // checks the password of CurOperNo.
    CurOperNo = "002";
    CurOperName = U("张收银");
    TfrmOperatorPwd d;
    d.show();
    // Makes the dialog active so QApplication::focusWidget, which typeEnter types into, is the
    // dialog's field.
    QApplication::setActiveWindow(&d);
    EXPECT_EQ(d.windowTitle(), U("修改密码"));
    EXPECT_EQ(d.edtName->text(), U("张收银"));
    EXPECT_EQ(d.btnCancel->text(), U("退出"));
    const QVariant before = storedPwd("002");
    Messages::Recorder rec;
    d.edtOldPwd->setFocus();
    // A wrong old password, then the new one twice, then Enter on the button.
    typeEnter("1234");
    typeEnter("6666");
    typeEnter("6666");
    typeEnter({});
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{{Kind::Error, U("提示"), U("输入的旧密码不正确")}}));
    // The stored hash is compared with the value read before, so a refused change must leave it
    // exactly as it was.
    EXPECT_EQ(storedPwd("002"), before);
    EXPECT_EQ(d.edtPwd->text(), "6666") << "nothing typed is lost";
    EXPECT_EQ(QApplication::focusWidget(), d.edtOldPwd);

    d.edtOldPwd->setText("8888");
    shot(&d, "operator_pwd.png");
    // Same new password, now with the right old one.
    d.btnYes->click();
    EXPECT_EQ(rec.shown().back(), (Shown{Kind::Information, U("提示"), U("密码修改成功")}));
    EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
    EXPECT_TRUE(VerifyPassword("6666", storedPwd("002")));
    // On success the old-password field is emptied while the dialog stays up.
    EXPECT_EQ(d.edtOldPwd->text(), "");
}

TEST_F(OperatorWindowsTest, RightsEditorListsOperatorsByCodeAndSavesTheTicksThatChanged) {
    // A code holding "]" is taken from the entry's data, not from its text.
    addOperator("0]2", U("张收银"));
    addOperator("003", U("李收银"));
    exec("insert into rolelist (operno, menuid) values ('003', 1307)");
    TfrmRoleList w;
    w.resize(1000, 620);
    w.show();
    // Three operators exist (001 from TestDb and two added), yet only two are listed, so 001 is
    // left out of the rights editor.
    ASSERT_EQ(w.cboName->count(), 2);
    // Entries read "[code]name" and are ordered by code. "003" comes before "0]2" because '3'
    // (0x33) sorts below ']' (0x5D).
    EXPECT_EQ(w.cboName->itemText(0), U("[003]李收银"));
    EXPECT_EQ(w.cboName->itemText(1), U("[0]2]张收银"));
    EXPECT_EQ(w.SelectedOperno(), "003");
    // 003's stored rolelist row with menu 1307 is what shows this entry ticked.
    EXPECT_EQ(item(w.list, U("查询报表->库存数量查询"))->checkState(), Qt::Checked);
    w.cboName->setCurrentIndex(1);
    EXPECT_EQ(w.SelectedOperno(), "0]2");
    EXPECT_EQ(w.pages->tabText(0), U("菜单权限"));
    EXPECT_EQ(w.pages->tabText(1), U("附加权限"));
    // The menu list holds one entry for each menu in w.Rights.
    EXPECT_EQ(w.list->count(), w.Rights.menus.size());
    EXPECT_EQ(w.list2->count(), 13);

    shot(&w, "rolelist_1000.png");
    Messages::Recorder rec;
    QTableWidgetItem* pos = item(w.list, U("日常业务->前台销售"));
    ASSERT_NE(pos, nullptr);
    // Ticked from the keyboard: Space on the current entry.
    w.list->setFocus();
    w.list->setCurrentItem(pos);
    QTest::keyClick(w.list, Qt::Key_Space);
    ASSERT_EQ(pos->checkState(), Qt::Checked);
    w.btnSave->click();
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{{Kind::Information, U("提示"), U("权限保存成功")}}));
    // The entry ticked with Space was saved as menu 1102 for 0]2.
    EXPECT_EQ(scalar("select count(*) from rolelist where operno='0]2' and menuid=1102").toInt(), 1);

    // Another operator: the ticks are his.
    w.cboName->setCurrentIndex(0);
    // Choosing another operator reloads the ticks from that operator's own rows.
    EXPECT_EQ(pos->checkState(), Qt::Unchecked);
    EXPECT_EQ(item(w.list, U("查询报表->库存数量查询"))->checkState(), Qt::Checked);
    // Ticks not saved are offered for saving before another operator is shown.
    w.btnSelectClick();
    rec.clear();
    rec.answerNext(false);
    w.cboName->setCurrentIndex(1);
    EXPECT_EQ(rec.texts(), std::vector<QString>{U("权限已修改，是否保存？")});
    // Answering No drops the changes: 003 still has its single stored row.
    EXPECT_EQ(scalar("select count(*) from rolelist where operno='003'").toInt(), 1) << "No drops them";
    EXPECT_EQ(pos->checkState(), Qt::Checked) << "0]2's own ticks";
    // After this, Yes saves and leaves 0]2 with no rows, so btnEmptyClick left nothing ticked.
    w.btnEmptyClick();
    rec.answerNext(true);
    w.cboName->setCurrentIndex(0);
    EXPECT_EQ(scalar("select count(*) from rolelist where operno='0]2'").toInt(), 0) << "Yes saves them";
    EXPECT_EQ(w.SelectedOperno(), "003");
    rec.clear();
    // With no unsaved changes, CanClosePage agrees at once and shows no message.
    EXPECT_TRUE(w.CanClosePage());
    EXPECT_TRUE(rec.shown().empty()) << "nothing changed, nothing asked";
}

TEST_F(OperatorWindowsTest, RightsEditorWithoutOperatorsSavesNothing) {
    TfrmRoleList w;
    w.show();
    EXPECT_EQ(w.cboName->count(), 0);
    // Changes the ticks, yet with no operator selected, Save neither shows a message nor writes
    // any row.
    w.btnSelectClick();
    Messages::Recorder rec;
    w.btnSave->click();
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_EQ(count("rolelist"), 0);
}

// The owner creates cashier 002, takes away the purchase bill and the till's
// gift function; 002 logs in through the login, sees neither, changes his own
// password and logs in with it.
TEST_F(OperatorWindowsTest, OwnerGivesACashierRightsAndTheCashierWorksWithinThem) {
    // Item 1001 at price 10 is what the cashier rings up at the till later on.
    exec("insert into goods (spno, spname, lsprice) values ('1001', :n, 10)", {{"n", U("矿泉水")}});
    WriteIniString("Print", "Mode", "0");
    Messages::Recorder rec(true);
    ModalDriver driver;

    // Returns null when the bar has no item with that caption. The test uses this to prove a right
    // taken away removes the menu item.
    auto navItem = [](TfrmMain& m, const QString& caption) -> QToolButton* {
        for (int i = 0; i < m.nav->itemCount(); ++i)
            if (m.nav->itemCaption(i) == caption)
                return m.nav->itemButton(i);
        return nullptr;
    };
    // The current-operator globals are cleared first, so a success has to set them again. If the
    // dialog is still open after Enter, the login was refused, and reject makes exec return
    // instead of waiting.
    auto login = [&](const QString& code, const QString& pwd) {
        CurOperNo.clear();
        CurOperName.clear();
        TfrmLogin dlg;
        driver.expect<TfrmLogin>([&](TfrmLogin& d) {
            d.edtCode->setFocus();
            typeEnter(code);
            typeEnter(pwd);
            typeEnter({});
            if (d.isVisible())
                d.reject();
        });
        return dlg.exec() == QDialog::Accepted;
    };

    // ---- the owner, 001 -----------------------------------------------------------------
    ASSERT_TRUE(login("001", ""));
    // A new main window is made after each login. The cashier's window is then checked for the
    // menu items his rights leave out.
    auto main = std::make_unique<TfrmMain>();
    main->setWindowState(Qt::WindowNoState);
    main->resize(1366, 768);
    main->show();
    // Two handlers are queued in the order the dialogs open: the list first, and then the add
    // dialog that its append button opens inside it. driver.done() confirms both ran.
    driver.expect<TfrmOperator>([&](TfrmOperator& d) {
        d.btnAppend->click();
        EXPECT_EQ(codes(d), (QStringList{"001", "002"}));
        d.btnClose->click();
    });
    driver.expect<TfrmOperatorAdd>([&](TfrmOperatorAdd& d) {
        typeEnter("002");
        typeEnter(U("张收银"));
        typeEnter("8888");
        typeEnter("8888");
        typeEnter({});
        d.btnCancel->click();
    });
    ASSERT_NE(navItem(*main, U("操作员设置")), nullptr);
    navItem(*main, U("操作员设置"))->click();
    ASSERT_TRUE(driver.done());

    navItem(*main, U("操作员权限设置"))->click();
    // PageWindow gets the form from the tab page, so the cast fails if the tab holds another
    // window.
    auto* roles = qobject_cast<TfrmRoleList*>(PageWindow(main->pager1->currentWidget()));
    ASSERT_NE(roles, nullptr);
    EXPECT_EQ(main->pager1->tabText(main->pager1->currentIndex()), U("操作员权限设置"));
    // With 001 left out of the list, the new cashier 002 is the first and selected entry.
    ASSERT_EQ(roles->SelectedOperno(), "002");
    roles->btnSelect->click();
    item(roles->list, U("日常业务->进货单"))->setCheckState(Qt::Unchecked);
    shot(main.get(), "rolelist_menus.png");
    roles->pages->setCurrentIndex(1);
    // The second tab holds the per-function rights, named as menu->window->function.
    QTableWidgetItem* gift = item(roles->list2, U("日常业务->前台销售->赠送(F6)"));
    ASSERT_NE(gift, nullptr);
    gift->setCheckState(Qt::Unchecked);
    shot(main.get(), "rolelist_functions.png");
    rec.clear();
    roles->btnSave->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{U("权限保存成功")});
    // The owner's main window is destroyed before the cashier logs in.
    main.reset();

    // ---- the cashier, 002 ---------------------------------------------------------------
    ASSERT_TRUE(login("002", "8888"));
    EXPECT_EQ(CurOperName, U("张收银"));
    main = std::make_unique<TfrmMain>();
    main->setWindowState(Qt::WindowNoState);
    main->resize(1366, 768);
    main->show();
    // Lets pending events run before the menu and home-page buttons are checked.
    QApplication::processEvents();
    EXPECT_EQ(navItem(*main, U("进货单")), nullptr);
    EXPECT_NE(navItem(*main, U("前台销售")), nullptr);
    EXPECT_NE(navItem(*main, U("盘点单")), nullptr);
    EXPECT_TRUE(main->imgCg->isHidden()) << "no home-page button for the purchase bill";
    EXPECT_FALSE(main->imgPos->isHidden());
    EXPECT_FALSE(main->imgKc->isHidden());
    shot(main.get(), "main_002.png");

    navItem(*main, U("前台销售"))->click();
    auto* sale = qobject_cast<TfrmDjLs*>(PageWindow(main->pager1->currentWidget()));
    ASSERT_NE(sale, nullptr);
    QStringList funcCodes;
    for (const TFuncItemObject& f : sale->funcs)
        funcCodes << f.code;
    // With the gift right taken away, FREE is missing from the till's functions and 12 remain.
    EXPECT_EQ(funcCodes.size(), 12);
    EXPECT_FALSE(funcCodes.contains("FREE"));
    EXPECT_TRUE(funcCodes.contains("BACK"));
    sale->edtInput->setText("1001");
    QTest::keyClick(sale->edtInput, Qt::Key_Return);
    ASSERT_EQ(sale->sale.lineCount(), 1);
    // F6 has no effect, so the line stays a plain sale at its price of 10.
    QTest::keyClick(sale->edtInput, Qt::Key_F6); // the gift key does nothing here
    EXPECT_EQ(sale->sale.line(0).opertype, U("销售"));
    EXPECT_DOUBLE_EQ(sale->sale.line(0).je, 10);
    shot(main.get(), "pos_002.png");

    // The cashier changes his own password from 8888 to 6666, and then closes the dialog, which
    // stays open after a success.
    driver.expect<TfrmOperatorPwd>([&](TfrmOperatorPwd& d) {
        EXPECT_EQ(d.edtName->text(), U("张收银"));
        typeEnter("8888");
        typeEnter("6666");
        typeEnter("6666");
        typeEnter({});
        d.btnCancel->click();
    });
    rec.clear();
    navItem(*main, U("修改密码"))->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{U("密码修改成功")});
    main.reset();

    rec.clear();
    // The old password is now refused, and only the new one logs 002 in.
    EXPECT_FALSE(login("002", "8888"));
    EXPECT_EQ(rec.texts(), std::vector<QString>{U("密码不正确")});
    EXPECT_TRUE(login("002", "6666"));
    EXPECT_EQ(CurOperNo, "002");
    EXPECT_TRUE(driver.done());
}

} // namespace

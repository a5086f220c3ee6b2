/*
 * Drives the login dialog through its own widgets on a test database and checks what it accepts,
 * what it reports and what it writes back. Before each test the fixture clears the
 * current-operator globals, shows a fresh dialog and gives the code box the focus, so simulated
 * keys reach the dialog the way an operator's would. TearDown destroys the dialog before the base
 * fixture tears down. Helpers insert operators and read back the stored pwd column, which the
 * password tests compare before and after a login. A parameterised suite covers null and empty
 * stored passwords, and a fixture-free test checks the drag-edge geometry.
 */
#include "main/Login.h"

#include "app/Messages.h"
#include "lib/Password.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Messages::Kind;

class LoginTest : public TestDb {
  protected:
    // CurOperNo and CurOperName are globals that a successful login fills. Clearing them keeps one
    // test's login from making the next test look logged in.
    void SetUp() override {
        TestDb::SetUp();
        CurOperNo.clear();
        CurOperName.clear();
        // The dialog is shown and made the active window because QApplication::focusWidget only
        // reports focus inside the active window, and the keyboard tests depend on it.
        dlg = std::make_unique<TfrmLogin>();
        dlg->show();
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg.get());
        dlg->edtCode->setFocus();
    }
    void TearDown() override {
        // The dialog is reset first, so it is destroyed while the base fixture's database still
        // exists.
        dlg.reset();
        TestDb::TearDown();
    }
    // pwd is a QVariant so that the same column can be given a null, an empty string, clear text
    // or a hash.
    void addOperator(const QString& no, const QString& name, const QVariant& pwd) {
        exec("insert into operator (operno, opername, pwd) values (:no, :name, :pwd)",
             {{"no", no}, {"name", name}, {"pwd", pwd}});
    }
    // Types the code and leaves the box with Enter, as the operator does.
    void enterCode(const QString& code) {
        dlg->edtCode->setFocus();
        dlg->edtCode->setText(code);
        // Return in the code box triggers the lookup that fills edtName and moves the focus to the
        // password, as the keyboard test below shows.
        QTest::keyClick(dlg->edtCode, Qt::Key_Return);
    }
    // Does a full login in the order the dialog expects: the code is looked up by Return first,
    // then the password is typed and OK is clicked.
    void login(const QString& code, const QString& pwd) {
        enterCode(code);
        dlg->edtPwd->setText(pwd);
        dlg->btnOk->click();
    }
    // A null pwd reads back as an empty QString here; the parameterised test compares QVariants
    // instead so that null and empty stay distinct.
    QString storedPwd(const QString& no) {
        return scalar("select pwd from operator where operno=:no", {{"no", no}}).toString();
    }

    std::unique_ptr<TfrmLogin> dlg;
};

// Pins the captions, the frameless window, the field limits (50 for the code, 18 for the
// password), the password echo mode, the read-only name field and the hint label's text.
TEST_F(LoginTest, ShowsTheCaptionLabelsAndHint) {
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("系统登陆"));
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->btnOk->text(), QStringLiteral("登 录"));
    EXPECT_EQ(dlg->btnCancel->text(), QStringLiteral("取 消"));
    EXPECT_EQ(dlg->edtCode->maxLength(), 50);
    EXPECT_EQ(dlg->edtPwd->maxLength(), 18);
    EXPECT_EQ(dlg->edtPwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg->edtName->isReadOnly());
    // The hint label has no member of its own and is found by its object name.
    EXPECT_NE(dlg->findChild<QLabel*>(QStringLiteral("lblHint")), nullptr);
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lblHint"))->text(),
              QStringLiteral("默认编码 001，密码空"));
}

// Walks the seed operator 001 through the dialog with Return alone. In the code box Return looks
// up the name, in the empty password field it moves on, and on OK it accepts.
TEST_F(LoginTest, DeliveredOperatorLogsInWithAnEmptyPasswordUsingOnlyTheKeyboard) {
    Messages::Recorder rec;
    dlg->edtCode->setText(QStringLiteral("001"));
    QTest::keyClick(dlg->edtCode, Qt::Key_Return); // looks up, on to the password
    EXPECT_EQ(dlg->edtName->text(), QStringLiteral("admin"));
    EXPECT_EQ(QApplication::focusWidget(), dlg->edtPwd);
    QTest::keyClick(dlg->edtPwd, Qt::Key_Return); // on to the button
    EXPECT_EQ(QApplication::focusWidget(), dlg->btnOk);
    QTest::keyClick(dlg->btnOk, Qt::Key_Return); // presses it
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(CurOperNo, QStringLiteral("001"));
    EXPECT_EQ(CurOperName, QStringLiteral("admin"));
    // The recorder collects every message box raised while it lives; an empty list means the login
    // raised none.
    EXPECT_TRUE(rec.shown().empty());
}

// An unknown code clears both the code and the name and returns the focus to the code box. A click
// on OK then finds no code and raises a second, different error while the dialog stays open.
TEST_F(LoginTest, UnknownCodeIsClearedWithAnErrorAndLoginNeedsACode) {
    Messages::Recorder rec;
    enterCode(QStringLiteral("999"));
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0],
              (Messages::Shown{Kind::Error, QStringLiteral("错误"), QStringLiteral("编码不存在！")}));
    EXPECT_TRUE(dlg->edtCode->text().isEmpty());
    EXPECT_TRUE(dlg->edtName->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), dlg->edtCode);

    dlg->btnOk->click();
    ASSERT_EQ(rec.shown().size(), 2u);
    EXPECT_EQ(rec.shown()[1],
              (Messages::Shown{Kind::Error, QStringLiteral("提示"), QStringLiteral("请输入操作员编码")}));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(CurOperNo.isEmpty());
}

// After 001 was found, looking up the unknown 998 must leave no operator behind. OK therefore
// reports a missing code, and CurOperNo stays empty.
TEST_F(LoginTest, AFoundOperatorIsForgottenWhenTheNextCodeIsUnknown) {
    Messages::Recorder rec;
    enterCode(QStringLiteral("001"));
    enterCode(QStringLiteral("998"));
    dlg->btnOk->click();
    EXPECT_EQ(rec.texts(),
              (std::vector<QString>{QStringLiteral("编码不存在！"), QStringLiteral("请输入操作员编码")}));
    EXPECT_TRUE(CurOperNo.isEmpty());
}

// A wrong password and then the right one, without a new Return in the code box. The dialog keeps
// what it looked up, so the second click logs in under the name read at lookup, not the name
// changed in the database meanwhile. The message count stays at one.
TEST_F(LoginTest, WrongPasswordKeepsTheDialogOpenAndTheCorrectedOneLogsInWithoutANewLookup) {
    // HashPassword stores a hash from the start, which is the case the clear-text upgrade tests
    // below contrast with.
    addOperator(QStringLiteral("002"), QStringLiteral("张收银"), HashPassword(QStringLiteral("8866")));
    Messages::Recorder rec;
    login(QStringLiteral("002"), QStringLiteral("8865"));
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0],
              (Messages::Shown{Kind::Error, QStringLiteral("提示"), QStringLiteral("密码不正确")}));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(CurOperNo.isEmpty());

    // The name changes in the database meanwhile: the dialog goes on with
    // what it looked up.
    exec("update operator set opername='改名' where operno='002'");
    dlg->edtPwd->setText(QStringLiteral("8866"));
    dlg->btnOk->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(CurOperNo, QStringLiteral("002"));
    EXPECT_EQ(CurOperName, QStringLiteral("张收银"));
    EXPECT_EQ(rec.shown().size(), 1u);
}

// One row of the stored-password table: what pwd holds, what is typed, and whether that login
// succeeds. name becomes the test's name.
struct StoredCase {
    const char* name;
    QVariant stored;
    const char* typed;
    bool loggedIn;
};

class LoginStoredPassword : public LoginTest, public ::testing::WithParamInterface<StoredCase> {};

// For operator 003, a null or empty stored pwd accepts only an empty field; typing 1 fails with
// the password message. The final check compares QVariants, so a null must stay null and an empty
// string must stay empty.
TEST_P(LoginStoredPassword, NullOrEmptyStoredPasswordMatchesOnlyAnEmptyField) {
    addOperator(QStringLiteral("003"), QStringLiteral("李四"), GetParam().stored);
    Messages::Recorder rec;
    login(QStringLiteral("003"), QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(dlg->result() == QDialog::Accepted, GetParam().loggedIn);
    EXPECT_EQ(CurOperNo == QStringLiteral("003"), GetParam().loggedIn);
    if (!GetParam().loggedIn) {
        EXPECT_EQ(rec.texts(), std::vector<QString>{QStringLiteral("密码不正确")});
    }
    // Nothing to upgrade: the stored value stays as it was.
    EXPECT_EQ(scalar("select pwd from operator where operno='003'"), GetParam().stored);
}

// Four cases: null or empty stored, each with an empty field (accepted) and with 1 typed
// (refused). The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Stored, LoginStoredPassword,
                         ::testing::Values(StoredCase{"NullEmptyField", QVariant(), "", true},
                                           StoredCase{"EmptyEmptyField", QVariant(QString("")), "", true},
                                           StoredCase{"NullTyped", QVariant(), "1", false},
                                           StoredCase{"EmptyTyped", QVariant(QString("")), "1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A clear-text pwd that matches what is typed logs in and is replaced by a value with the Argon2id
// prefix that VerifyPassword accepts. Two fresh dialogs then try the wrong case and the right
// case. Only the second is accepted, the first adds the only message, and the stored hash is left
// byte for byte.
TEST_F(LoginTest, AClearTextPasswordOfAnOlderVersionIsAcceptedOnceAndStoredAsAHash) {
    addOperator(QStringLiteral("004"), QStringLiteral("王五"), QStringLiteral("Abc123"));
    Messages::Recorder rec;
    login(QStringLiteral("004"), QStringLiteral("Abc123"));
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    const QString stored = storedPwd(QStringLiteral("004"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("Abc123"), stored));

    // The next login checks against the hash.
    for (const auto& [typed, ok] :
         {std::pair{QStringLiteral("abc123"), false}, std::pair{QStringLiteral("Abc123"), true}}) {
        // Each attempt gets a new dialog, so each one starts with its own lookup rather than the
        // state of an earlier dialog.
        TfrmLogin again;
        again.show();
        QApplication::setActiveWindow(&again);
        again.edtCode->setFocus();
        again.edtCode->setText(QStringLiteral("004"));
        QTest::keyClick(again.edtCode, Qt::Key_Return);
        again.edtPwd->setText(typed);
        again.btnOk->click();
        EXPECT_EQ(again.result() == QDialog::Accepted, ok) << typed.toStdString();
    }
    EXPECT_EQ(rec.texts(), std::vector<QString>{QStringLiteral("密码不正确")});
    EXPECT_EQ(storedPwd(QStringLiteral("004")), stored); // a hash is not re-hashed
}

// Clear text is compared case-sensitively: PW against pw is refused, and a refused clear text is
// not converted to a hash.
TEST_F(LoginTest, WrongClearTextPasswordLeavesItUntouched) {
    addOperator(QStringLiteral("005"), QStringLiteral("赵六"), QStringLiteral("pw"));
    Messages::Recorder rec;
    login(QStringLiteral("005"), QStringLiteral("PW"));
    EXPECT_EQ(rec.texts(), std::vector<QString>{QStringLiteral("密码不正确")});
    EXPECT_EQ(storedPwd(QStringLiteral("005")), QStringLiteral("pw"));
}

// Escape in the code box, before any lookup, rejects and hides the dialog. The stored pwd of 001
// is read before and after to show that nothing was written.
TEST_F(LoginTest, EscCancelsWithoutLoggingInOrWriting) {
    const QString before = storedPwd(QStringLiteral("001"));
    Messages::Recorder rec;
    dlg->edtCode->setText(QStringLiteral("001"));
    QTest::keyClick(dlg->edtCode, Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(CurOperNo.isEmpty());
    EXPECT_EQ(storedPwd(QStringLiteral("001")), before);
    EXPECT_TRUE(rec.shown().empty());
}

// DragEdges is static: from a point and a window size it returns the edges a drag there resizes,
// and empty means move. For 600x360, x below 5 sizes the top-left corner, x from 596 the
// top-right, y below 3 the top, and the bottom never sizes.
TEST(LoginDrag, EdgesOfThePictureSizeTheWindowAndTheRestMovesIt) {
    const QSize size(600, 360);
    struct Case {
        QPoint pos;
        Qt::Edges edges;
    };
    const Case cases[] = {
        {{4, 100}, Qt::TopEdge | Qt::LeftEdge}, // left strip: top-left corner
        {{0, 0}, Qt::TopEdge | Qt::LeftEdge},
        {{596, 200}, Qt::TopEdge | Qt::RightEdge}, // right strip: top-right corner
        {{300, 2}, Qt::TopEdge},
        {{5, 100}, {}}, // first pixel that moves
        {{595, 100}, {}},
        {{300, 3}, {}},
        {{300, 359}, {}}, // no bottom sizing
    };
    // The point is streamed into the failure message, so a failing case shows which position it
    // was.
    for (const Case& c : cases)
        EXPECT_EQ(TfrmLogin::DragEdges(c.pos, size), c.edges) << c.pos.x() << "," << c.pos.y();
}

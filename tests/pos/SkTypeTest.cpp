/*
 * Drives the pay type window through its buttons, boxes and keys against a test database,
 * recording message boxes instead of showing them. The grid lists the rows of ADOQuery1, and the
 * boxes show the current row. Append starts a new row with defaults, and Save refuses with the
 * messages CheckPayType gives, keeping a refused row in insert or edit state. Deleting, and
 * closing with unsaved changes, ask a question that Messages::Recorder answers. Each test gets a
 * fresh window, built after its rows are inserted and destroyed before the database.
 */
#include "pos/SkType.h"

#include "app/Messages.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/NumberEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Types text a key press per character, as a keyboard or an input method
// does (QTest::keyClicks takes Latin-1 characters only).
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

using Messages::Kind;
using Messages::Shown;

// The message a refused save shows: an error box titled 提示 carrying the given text.
Shown Refused(const char* text) {
    return {Kind::Error, "提示", QString::fromUtf8(text)};
}

// The delivered CASH and BANK (F2) and a WX type of the shop's own.
class SkTypeTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into sktype(skno,skname,xh,shift,hotkey,stopflag,jfflag,zlflag,btnflag,sysflag,score) "
             "values"
             "('WX','微信',3,'Ctrl','F5','F','F','F','T','F',0)");
        // The window reads the types when it is created, so it is built only after WX is inserted.
        w = std::make_unique<TfrmSkType>();
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    // Makes the given code the current row and fails the test when no row has it.
    void selectType(const char* skno) {
        ASSERT_TRUE(w->ADOQuery1.locate("skno", QString::fromUtf8(skno))) << skno;
    }
    // Reads one column of a stored row straight from the table, so the test checks what was saved
    // rather than what the window shows.
    QVariant column(const char* skno, const char* col) {
        return scalar(QStringLiteral("select %1 from sktype where skno=:s").arg(col),
                      {{"s", QString::fromUtf8(skno)}});
    }
    // A new type as a user types it.
    void typeNew(const char* no, const char* name) {
        w->btnAppend->click();
        typeText(w->edtNo, QString::fromUtf8(no));
        typeText(w->edtName, QString::fromUtf8(name));
    }
    // Qt emits activated only on user interaction, so setting the index alone would not reach the
    // window; the signal is therefore emitted by hand.
    void chooseKey(QComboBox* box, const char* text) {
        const int i = box->findText(QString::fromUtf8(text));
        ASSERT_GE(i, 0) << text;
        box->setCurrentIndex(i);
        emit box->activated(i); // as a user's choice
    }

    // The window goes before the database it reads.
    void TearDown() override {
        w.reset();
        TestDb::TearDown();
    }

    std::unique_ptr<TfrmSkType> w;
};

TEST_F(SkTypeTest, ListsTheTypesInOrderAndShowsTheSelectedOne) {
    EXPECT_EQ(w->windowTitle(), "零售收款方式");
    // The delivered CASH and BANK plus WX, with CASH first and WX third.
    ASSERT_EQ(w->ADOQuery1.recordCount(), 3);
    EXPECT_EQ(w->grid->cellText(0, 0), "CASH");
    EXPECT_EQ(w->grid->cellText(2, 0), "WX");
    EXPECT_EQ(w->grid->titleText(4), "Key");
    selectType("WX");
    EXPECT_EQ(w->edtNo->text(), "WX");
    EXPECT_EQ(w->edtName->text(), "微信");
    EXPECT_EQ(w->edtXh->text(), "3");
    EXPECT_EQ(w->cboShift->currentText(), "Ctrl");
    EXPECT_EQ(w->cboKey->currentText(), "F5");
    EXPECT_TRUE(w->edtNo->isReadOnly()) << "a code is typed only for a new type";
    EXPECT_TRUE(w->btnAppend->isEnabled());
    EXPECT_FALSE(w->btnSave->isEnabled());
}

TEST_F(SkTypeTest, ANewTypeStartsWithItsDefaultsAndIsWrittenOnSave) {
    typeNew("ALI", "支付宝");
    EXPECT_FALSE(w->edtNo->isReadOnly());
    // A new row starts with order number 11 and the stop, points and change boxes unticked.
    EXPECT_EQ(w->edtXh->text(), "11");
    EXPECT_FALSE(w->chkStop->isChecked());
    EXPECT_FALSE(w->chkJf->isChecked());
    EXPECT_FALSE(w->chkZl->isChecked());
    EXPECT_FALSE(w->btnAppend->isEnabled());
    EXPECT_TRUE(w->btnSave->isEnabled());
    EXPECT_TRUE(w->btnCancel->isEnabled());
    Messages::Recorder rec;
    w->btnSave->click();
    EXPECT_TRUE(rec.shown().empty());
    // Concatenating the columns in SQL checks every saved value at once; score reads back as 0.0
    // because it was stored as a floating value.
    EXPECT_EQ(
        scalar(
            "select skname||'|'||xh||'|'||sysflag||'|'||btnflag||'|'||score||'|'||jfflag||'|'||zlflag||'|'||"
            "stopflag from sktype where skno='ALI'")
            .toString(),
        "支付宝|11|F|T|0.0|F|F|F");
    // Offered at checkout as a button, as checkout reads the list.
    EXPECT_EQ(
        scalar("select count(*) from sktype where stopflag<>'T' and btnflag='T' and skno='ALI'").toInt(), 1);
    EXPECT_TRUE(w->edtNo->isReadOnly());
    EXPECT_TRUE(w->btnAppend->isEnabled());
}

TEST_F(SkTypeTest, ChecksBeforeSavingKeepTheRowForCorrecting) {
    Messages::Recorder rec;
    w->btnAppend->click();
    // Each save fixes one fault and exposes the next: no code, then no name, then BANK's code, and
    // after renaming to UP, a key that BANK holds with no modifier.
    w->btnSave->click();
    typeText(w->edtNo, "BANK");
    w->btnSave->click();
    typeText(w->edtName, "银联");
    w->btnSave->click();
    w->edtNo->clear();
    typeText(w->edtNo, "UP");
    chooseKey(w->cboKey, "F2"); // BANK's key, no modifier
    w->btnSave->click();
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{Refused("编码不能为空"), Refused("名称不能为空"),
                                               Refused("编码已存在"), Refused("快捷键定义重复")}));
    // The refused row stays in insert state with its typed text, and nothing reaches the table.
    EXPECT_EQ(w->ADOQuery1.state(), RecordSet::State::Insert);
    EXPECT_EQ(w->edtName->text(), "银联") << "what was typed stays";
    EXPECT_EQ(count("sktype"), 3);

    rec.clear();
    // Only the modifier changes: Ctrl+F2 clashes with no type, so the same row now saves.
    chooseKey(w->cboShift, "Ctrl"); // Ctrl+F2 is free
    w->btnSave->click();
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_EQ(column("UP", "shift").toString() + column("UP", "hotkey").toString(), "CtrlF2");
}

TEST_F(SkTypeTest, CashTakesNoHotKeyAndCannotBeStoppedButMayEarnNoPoints) {
    // CASH's hot key, stop and change boxes are disabled, which leaves the points box as its only
    // editable flag.
    selectType("CASH");
    EXPECT_FALSE(w->cboShift->isEnabled());
    EXPECT_FALSE(w->cboKey->isEnabled());
    EXPECT_FALSE(w->chkStop->isEnabled());
    EXPECT_FALSE(w->chkZl->isEnabled());
    EXPECT_TRUE(w->chkJf->isEnabled());
    w->chkJf->click();
    EXPECT_EQ(w->ADOQuery1.state(), RecordSet::State::Edit) << "ticking edits the row";
    w->btnSave->click();
    EXPECT_EQ(column("CASH", "jfflag").toString(), "T");

    selectType("BANK");
    EXPECT_TRUE(w->cboKey->isEnabled());
    EXPECT_TRUE(w->chkStop->isEnabled());
    EXPECT_TRUE(w->chkZl->isChecked()) << "BANK gives no change";
    // Unticking the change box and saving stores F for BANK.
    w->chkZl->click();
    w->btnSave->click();
    EXPECT_EQ(column("BANK", "zlflag").toString(), "F");
}

TEST_F(SkTypeTest, DeleteRefusesDeliveredAndUsedTypesAndAsksFirst) {
    // FREE is inserted after the window loaded its rows, so the window is closed and rebuilt to
    // list it.
    exec("insert into sktype(skno,skname,sysflag) values('FREE','空闲','F')");
    w->close();
    w = std::make_unique<TfrmSkType>();
    w->show();
    // The payment is added after the window opened, and WX is still refused, so usage is read at
    // delete time.
    exec("insert into djsk(pid,xh,skno,skje) values(1,1,'WX',10)");
    // The recorder answers No, so the question asked for FREE leaves it in place.
    Messages::Recorder rec(false);
    selectType("BANK");
    w->btnDel->click();
    selectType("WX");
    w->btnDel->click();
    selectType("FREE");
    w->btnDel->click(); // No
    EXPECT_EQ(rec.shown(), (std::vector<Shown>{{Kind::Information, "提示", "系统默认，不允许删除！"},
                                               {Kind::Information, "提示", "正在使用，不允许删除！"},
                                               {Kind::Question, "询问", "确认要删除吗？"}}));
    EXPECT_EQ(count("sktype"), 4);
    // Answering Yes to the next question deletes FREE from both the table and the window's rows.
    rec.answerNext(true);
    w->btnDel->click();
    EXPECT_EQ(count("sktype"), 3);
    EXPECT_EQ(w->ADOQuery1.recordCount(), 3);
}

TEST_F(SkTypeTest, ClosingAsksAboutUnsavedChanges) {
    // Typing into the name box puts the row into edit state, and closing then asks whether to
    // save.
    selectType("WX");
    typeText(w->edtName, "支付");
    EXPECT_EQ(w->ADOQuery1.state(), RecordSet::State::Edit);
    {
        Messages::Recorder rec(false); // No: the change is dropped
        w->close();
        EXPECT_EQ(rec.shown(), (std::vector<Shown>{{Kind::Question, "询问", "数据已修改，是否保存？"}}));
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(column("WX", "skname").toString(), "微信");

    // Yes with a refused post: the window stays open with the row in edit.
    w = std::make_unique<TfrmSkType>();
    w->show();
    selectType("WX");
    // An empty modifier with F2 clashes with BANK, so saving after the Yes answer is refused and
    // the close is cancelled.
    chooseKey(w->cboShift, "");
    chooseKey(w->cboKey, "F2");
    {
        Messages::Recorder rec(true);
        w->close();
        EXPECT_EQ(rec.shown(), (std::vector<Shown>{{Kind::Question, "询问", "数据已修改，是否保存？"},
                                                   Refused("快捷键定义重复")}));
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ADOQuery1.state(), RecordSet::State::Edit);

    // Yes with a good row: saved and closed; Esc asks the same question.
    chooseKey(w->cboKey, "F6");
    {
        Messages::Recorder rec(true);
        // Escape pressed in a box closes the window and raises the same single question.
        QTest::keyClick(w->edtName, Qt::Key_Escape);
        EXPECT_EQ(rec.shown().size(), 1u);
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(column("WX", "hotkey").toString(), "F6");
    EXPECT_EQ(column("WX", "shift").toString(), "");
}

// Return moves focus to the next box in the order code, name, order number, modifier, key, and it
// does so from the read-only code box too.
TEST_F(SkTypeTest, EnterMovesThroughTheBoxes) {
    selectType("WX");
    w->edtNo->setFocus();
    QTest::keyClick(w->edtNo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->edtName);
    QTest::keyClick(w->edtName, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->edtXh);
    QTest::keyClick(w->edtXh, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->cboShift);
    QTest::keyClick(w->cboShift, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->cboKey);
}

} // namespace

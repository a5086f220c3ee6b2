/*
 * Checks the form input widgets one behaviour at a time: the record picker's text, code and key
 * handling; the number box's filtering and formatting; the date box's database text and emptiness;
 * and the form-wide Enter and key-preview helpers. Each test builds its widget alone, drives it
 * with QTest key clicks or direct setters, and counts signals with QSignalSpy. The picker's key
 * behaviour is a parameter table in which each row gives a starting state, one key, and the signal
 * counts and value survival that key must produce.
 */
#include "widgets/DateEdit.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"
#include "widgets/PickerEdit.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(PickerEdit, ShowsTheRecordAndKeepsItsCode) {
    PickerEdit e;
    e.setValue("0101", "碳酸饮料");
    // By default the box shows the code in brackets before the name, so code 0101 shows as [0101]
    // followed by the name.
    EXPECT_EQ(e.text(), "[0101]碳酸饮料");
    EXPECT_EQ(e.code(), "0101");
    EXPECT_EQ(e.name(), "碳酸饮料");
    // NameOnly changes only what is shown; code() still returns the stored code.
    e.setDisplay(PickerEdit::Display::NameOnly);
    e.setValue("M001", "张三");
    EXPECT_EQ(e.text(), "张三");
    EXPECT_EQ(e.code(), "M001");
    e.clearValue();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.code(), "");
}

// One row of the key table: whether the box starts holding a record, whether it was set to clear
// on delete, the key pressed, the expected count of each spied signal, and whether the record
// survives.
struct KeyCase {
    const char* what;
    bool filled;
    bool clearOnDelete;
    Qt::Key key;
    int picks;  // buttonClicked
    int enters; // enterPressed
    int clears; // cleared
    bool keepsValue;
};

class PickerEditKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PickerEditKeys, KeysDoWhatTheBoxIsSetUpFor) {
    // The case name in what becomes the test name through the generator at the end of
    // INSTANTIATE_TEST_SUITE_P.
    const KeyCase& c = GetParam();
    PickerEdit e;
    e.setClearOnDelete(c.clearOnDelete);
    if (c.filled)
        e.setValue("B01", "康师傅");
    // The spies are attached after setValue, so they count only the signals caused by the single
    // key click.
    QSignalSpy picks(&e, &PickerEdit::buttonClicked);
    QSignalSpy enters(&e, &PickerEdit::enterPressed);
    QSignalSpy clears(&e, &PickerEdit::cleared);
    QTest::keyClick(&e, c.key);
    EXPECT_EQ(picks.count(), c.picks);
    EXPECT_EQ(enters.count(), c.enters);
    EXPECT_EQ(clears.count(), c.clears);
    // An unfilled box never has code B01, so keepsValue must be false for those rows.
    EXPECT_EQ(e.code() == "B01", c.keepsValue);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PickerEditKeys,
    ::testing::Values(KeyCase{"EnterOnEmptyOpensThePicker", false, false, Qt::Key_Return, 1, 0, 0, false},
                      KeyCase{"KeypadEnterToo", false, false, Qt::Key_Enter, 1, 0, 0, false},
                      KeyCase{"EnterOnAValueIsLeftToTheWindow", true, false, Qt::Key_Return, 0, 1, 0, true},
                      KeyCase{"BackspaceClearsWhereAllowed", true, true, Qt::Key_Backspace, 0, 0, 1, false},
                      KeyCase{"DeleteClearsWhereAllowed", true, true, Qt::Key_Delete, 0, 0, 1, false},
                      KeyCase{"DeleteElsewhereDoesNothing", true, false, Qt::Key_Delete, 0, 0, 0, true},
                      KeyCase{"TypingIntoAReferenceBoxDoesNothing", true, true, Qt::Key_A, 0, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PickerEdit, TheButtonPicksAndATypeableBoxTakesText) {
    PickerEdit e;
    QSignalSpy picks(&e, &PickerEdit::buttonClicked);
    // Triggering the button action directly is a picker request like a click; it only emits
    // buttonClicked and leaves the text empty.
    e.buttonAction()->trigger();
    EXPECT_EQ(picks.count(), 1);
    EXPECT_EQ(e.text(), "");

    e.setTypeable(true);
    QTest::keyClicks(&e, "cola");
    EXPECT_EQ(e.text(), "cola");
    // Text typed into a typeable box is not taken as a chosen record, so the code stays empty.
    EXPECT_EQ(e.code(), "") << "typed text is no chosen record";
    e.setEnabled(false);
    e.buttonAction()->trigger();
    EXPECT_EQ(picks.count(), 1) << "a disabled box does not pick";
}

TEST(NumberEdit, EmptyIsNullAndOnlyNumbersCanBeTyped) {
    NumberEdit e;
    EXPECT_FALSE(e.value().isValid());
    EXPECT_EQ(e.number(), 0.0);
    // Characters that cannot be part of a number are rejected, so typing -12a.5x keeps -12.5.
    QTest::keyClicks(&e, "-12a.5x");
    EXPECT_EQ(e.text(), "-12.5");
    EXPECT_DOUBLE_EQ(e.number(), -12.5);
    e.setText("-");
    EXPECT_TRUE(e.isNull()) << "a lone sign is no number";
    e.setDecimals(2);
    e.setNumber(3.1);
    EXPECT_EQ(e.text(), "3.10");
    e.setValue(QVariant());
    EXPECT_EQ(e.text(), "");
    // With decimals at -1, 0.1 + 0.2, which is 0.30000000000000004 as a double, is expected to
    // show as 0.3.
    e.setDecimals(-1);
    e.setValue(0.1 + 0.2);
    EXPECT_EQ(e.text(), "0.3");
}

TEST(DateEdit, CarriesItsFixedTimeOfDayAndCanBeEmptyWhenNullable) {
    DateEdit start;
    DateEdit end;
    // The end box carries 23:59:59 and the start box keeps its default midnight, so dbText gives
    // the bounds of an inclusive date range.
    end.setTimeOfDay(QTime(23, 59, 59));
    start.setDate(QDate(2024, 3, 5));
    end.setDate(QDate(2024, 3, 31));
    EXPECT_EQ(start.dbText(), "2024-03-05 00:00:00");
    EXPECT_EQ(end.dbText(), "2024-03-31 23:59:59");
    EXPECT_EQ(end.text(), "2024-03-31");

    // A box that is not nullable keeps a date when cleared.
    start.clearDate();
    EXPECT_FALSE(start.isNull()) << "only a nullable box can be empty";
    start.setNullable(true);
    start.clearDate();
    EXPECT_TRUE(start.isNull());
    EXPECT_FALSE(start.value().isValid());
    EXPECT_EQ(start.dbText(), "");
    start.setDate(QDate(2024, 1, 2));
    EXPECT_FALSE(start.isNull());
}

TEST(KeyNav, EnterMovesOnAndThePreviewSeesKeysBeforeTheControl) {
    QWidget form;
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(a);
    layout->addWidget(b);
    // Enter pressed in a should move focus to the next widget, b.
    EnterMovesFocus({a});
    form.show();
    // Focus and key delivery need the window shown and active, otherwise hasFocus would stay
    // false.
    QApplication::setActiveWindow(&form);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());

    int f1 = 0;
    // The preview returns true for the keys it consumes and false to let the key go on to the
    // focused control.
    KeyPreview preview(&form, [&](QKeyEvent* e, QWidget*) {
        if (e->key() != Qt::Key_F1)
            return false;
        ++f1;
        return true;
    });
    QTest::keyClick(b, Qt::Key_F1);
    QTest::keyClick(b, Qt::Key_F1);
    EXPECT_EQ(f1, 2) << "each press once, however it travels";
    QTest::keyClicks(b, "x");
    EXPECT_EQ(b->text(), "x") << "keys the preview leaves reach the control";
}

} // namespace

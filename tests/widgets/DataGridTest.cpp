/*
 * Checks DataGrid against a RecordSet in both directions. Some tests change the record set and
 * read the grid's cells, footer and current index. Others drive the view with QTest clicks, keys
 * and cell editors, then read the record set's position, state and values. Every DataGridTest
 * starts from the fixture's three rows and five columns, so the worked sums below follow from
 * those values. A final table-driven suite checks how DisplayFormat turns values into text.
 */
#include "widgets/DataGrid.h"

#include "db/RecordSet.h"
#include "widgets/DisplayFormat.h"
#include "widgets/RecordSetModel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// Readable values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// An invalid QVariant prints as Null, so a failure tells it apart from an empty string.
static void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isValid() ? v.toString().toStdString() : "Null");
}

namespace {

// Bill-like lines under a grid with a footer: a fixed text, a count, sums.
class DataGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fixture values: sl is 2, Null, 1; je is 3, 1.125, 10; _je1 is 3.5, 1.5, 12.
        rs.setFields({{"spno", FieldType::Text},
                      {"sl", FieldType::Float},
                      {"je", FieldType::Float},
                      {"_je1", FieldType::Float}});
        rs.loadRows({{"A1", 2.0, 3.0, 3.5}, {"B2", QVariant(), 1.125, 1.5}, {"C3", 1.0, 10.0, 12.0}});
        // Column 4 shows spno a second time only to carry the count footer. Column 3 is hidden but
        // still keeps a sum.
        grid.setColumns({
            Column("spno", "商品编码").withFooter(FooterText("合计：")),
            Column("sl", "数量").withFooter(FooterSum()),
            Column("je", "金额").withFormat("0.00").withFooter(FooterSum("0.00")),
            Column("_je1", "原价金额").hidden().withFooter(FooterSum("0.00")),
            Column("spno", "行数").withFooter(FooterCount()),
        });
        grid.setRecordSet(&rs);
        grid.resize(600, 300);
    }

    // The cell editor that is open (closed ones linger until deleted).
    QLineEdit* openEditor() {
        // findChildren also returns editors that were closed but not yet deleted, hence the
        // visibility check.
        for (QLineEdit* e : grid.view()->findChildren<QLineEdit*>("gridEditor"))
            if (e->isVisible())
                return e;
        return nullptr;
    }

    QRect cellRect(int row, int column) { return grid.view()->visualRect(grid.model()->index(row, column)); }

    RecordSet rs;
    DataGrid grid;
};

TEST_F(DataGridTest, FooterShowsTextsSumsAndCountsAndFollowsEveryChange) {
    EXPECT_TRUE(grid.isFooterVisible());
    EXPECT_EQ(grid.footerText(0), "合计：");
    // 2 + Null + 1 = 3.
    EXPECT_EQ(grid.footerText(1), "3") << "a Null quantity counts 0";
    // 3 + 1.125 + 10 = 14.125, rounded to two places only after summing.
    EXPECT_EQ(grid.footerText(2), "14.13") << "the sum of the values, then formatted";
    // 3.5 + 1.5 + 12 = 17.
    EXPECT_EQ(grid.footerText(3), "17.00") << "hidden columns keep their sums";
    EXPECT_EQ(grid.footerText(4), "3");

    rs.seek(1);
    // 2 + 4.5 + 1 = 7.5 while the record is still in edit.
    rs.setField("sl", 4.5); // in edit, not posted: the footer follows at once
    EXPECT_EQ(grid.footerText(1), "7.5");
    rs.append();
    rs.setField("je", 0.875);
    // 14.125 + 0.875 = 15 with the appended, unposted row included, and the count rises to 4.
    EXPECT_EQ(grid.footerText(2), "15.00");
    EXPECT_EQ(grid.footerText(4), "4");
    rs.cancel();
    // Cancelling the appended row takes it out of the count again.
    EXPECT_EQ(grid.footerText(4), "3");
    rs.seek(1);
    rs.remove();
    // Removing B2 leaves 3 + 10 = 13.
    EXPECT_EQ(grid.footerText(2), "13.00");
    EXPECT_DOUBLE_EQ(grid.footerValue(2), 13.0);

    grid.setSumsActive(false);
    EXPECT_EQ(grid.footerText(2), "");
    EXPECT_EQ(grid.footerText(0), "合计：") << "fixed texts stay";
    grid.setSumsActive(true);
    rs.close();
    EXPECT_EQ(grid.footerText(2), "") << "a closed set shows no sums";
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST_F(DataGridTest, CellsShowTheirFormatAndHiddenColumnsStayOutOfTheGridAsShown) {
    EXPECT_EQ(grid.cellText(0, 2), "3.00");
    // 1.125 formatted with "0.00" rounds half away from zero to 1.13.
    EXPECT_EQ(grid.cellText(1, 2), "1.13") << "an exact half goes away from zero";
    EXPECT_EQ(grid.cellText(1, 1), "") << "Null shows empty";
    // Numeric, formatted cells are right-aligned.
    EXPECT_EQ(
        grid.view()->model()->data(grid.model()->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() &
            Qt::AlignHorizontal_Mask,
        Qt::AlignRight);
    // Column 3 is left out because it was declared hidden.
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 1, 2, 4}));
    EXPECT_TRUE(grid.view()->isColumnHidden(3));
    grid.setColumnVisible(1, false);
    grid.setColumnVisible(3, true);
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 2, 3, 4}));
    EXPECT_FALSE(grid.isColumnVisible(1));
    // Field lookup ignores case, and an unknown field gives -1.
    EXPECT_EQ(grid.columnOfField("JE"), 2);
    EXPECT_EQ(grid.columnOfField("nosuch"), -1);
}

TEST_F(DataGridTest, EnterAndDoubleClickSignalTheRowAndClicksMoveTheRecordSet) {
    grid.show();
    QApplication::processEvents();
    QSignalSpy enter(&grid, &DataGrid::enterPressed);
    QSignalSpy dbl(&grid, &DataGrid::doubleClicked);
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);

    // A click on row 2 moves the record set and emits currentRowChanged with the new row.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellRect(2, 1).center());
    EXPECT_EQ(rs.recNo(), 2);
    EXPECT_EQ(grid.currentRow(), 2);
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), 2);
    EXPECT_TRUE(grid.view()->selectionModel()->isRowSelected(2, {})) << "the whole row is selected";

    // Return reports the current row, still 2.
    QTest::keyClick(grid.view(), Qt::Key_Return);
    ASSERT_EQ(enter.count(), 1);
    EXPECT_EQ(enter.at(0).at(0).toInt(), 2);

    // The double click lands on row 1 and reports that row.
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cellRect(1, 0).center());
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 1);

    // From row 1, Up moves the record set to row 0.
    QTest::keyClick(grid.view(), Qt::Key_Up);
    EXPECT_EQ(rs.recNo(), 0);
    // The other direction: moving the record set moves the view's current index.
    rs.last(); // the record set moves the grid too
    EXPECT_EQ(grid.view()->currentIndex().row(), 2);
    grid.moveUp();
    EXPECT_EQ(rs.recNo(), 1);
}

TEST_F(DataGridTest, ARowThatCannotBePostedKeepsTheGridOnIt) {
    grid.show();
    QApplication::processEvents();
    // Refuses to post a row with an empty code.
    rs.beforePost = [](RecordSet& r) { return !r.fieldText("spno").isEmpty(); };
    rs.first();
    rs.setField("spno", "");
    // Leaving row 0 would post it. The refusal keeps both the record set and the view on row 0.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellRect(2, 1).center());
    EXPECT_EQ(rs.recNo(), 0);
    EXPECT_EQ(grid.view()->currentIndex().row(), 0);
}

TEST_F(DataGridTest, AnEditableGridWritesTypedValuesThroughTheRecordSet) {
    grid.setReadOnly(false);
    grid.setEnterMovesToNextCell(true);
    grid.show();
    QApplication::processEvents();

    // Through the model: a number typed as text, and a refused text.
    ASSERT_TRUE(grid.model()->setData(grid.model()->index(1, 1), "4"));
    EXPECT_EQ(rs.recNo(), 1);
    EXPECT_EQ(rs.state(), RecordSet::State::Edit);
    EXPECT_DOUBLE_EQ(rs.fieldFloat("sl"), 4.0);
    // "4x" is not a number, so setData fails and the field keeps 4.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(1, 1), "4x"));
    EXPECT_DOUBLE_EQ(rs.fieldFloat("sl"), 4.0);
    // 2 + 4 + 1 = 7.
    EXPECT_EQ(grid.footerText(1), "7");

    // Through the cell editor: type, Enter moves to the next cell.
    grid.view()->setFocus();
    // With the view focused, making a cell current opens its editor.
    grid.view()->setCurrentIndex(grid.model()->index(2, 1));
    QApplication::processEvents();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr) << "the editor opens on the current cell";
    editor->selectAll();
    QTest::keyClicks(editor, "6");
    // With enterMovesToNextCell, Enter writes the editor and moves one column right.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(rs.fieldFloat("sl"), 6.0);
    EXPECT_EQ(grid.view()->currentIndex().column(), 2);
    // 2 + 4 + 6 = 12, so row 1's 4 survived the move to row 2.
    EXPECT_EQ(grid.footerText(1), "12");
}

TEST_F(DataGridTest, TurningReadOnlyClosesAnOpenEditorWithoutWritingIt) {
    grid.setReadOnly(false);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(grid.model()->index(1, 1));
    QApplication::processEvents();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const QString before = grid.cellText(1, 1);
    editor->selectAll();
    QTest::keyClicks(editor, "99");
    // Turning read-only closes the editor and drops the typed 99 instead of writing it.
    grid.setReadOnly(true);
    QApplication::processEvents();
    EXPECT_EQ(openEditor(), nullptr);
    EXPECT_EQ(grid.cellText(1, 1), before);
    EXPECT_FALSE(rs.isEditing());
}

// The ways a row leaves the grid while its cell editor holds typed text.
TEST_F(DataGridTest, AnOpenEditorWhoseRowGoesAwayWritesItsTextNowhere) {
    grid.setReadOnly(false);
    grid.show();
    QApplication::setActiveWindow(&grid);
    QApplication::processEvents();
    // Kept to restore the same three rows at the start of each case.
    const QVector<QVector<QVariant>> loaded = rs.rows();
    const QVector<QVariant> x1{"X1", QVariant(), QVariant(), QVariant()};
    QStringList leaving; // what the grid shows of a row as it is told the row goes
    // Records what the grid shows of a row when it is told the row goes. This shows whether the
    // typed ZZ reached the row first.
    QObject::connect(grid.model(), &QAbstractItemModel::rowsAboutToBeRemoved, &grid,
                     [&](const QModelIndex&, int first, int) { leaving << grid.cellText(first, 0); });

    enum class Start { Row, RowInEdit, NewRow }; // on row 1
    struct Case {
        const char* what;
        Start start;
        std::function<void()> removeRow;
        QVector<QVector<QVariant>> left;
        QStringList leaving;
    };
    const auto remove = [&] { rs.remove(); };
    // Short rows are padded with Nulls to the four fields, which x1 spells out.
    const auto reload = [&] { rs.loadRows({{"X1"}, {"X1"}}); };
    // Deleting row 1 leaves rows 0 and 2 and last showed B2, not ZZ. A new row sits at index 1 and
    // shows an empty code; removing it restores loaded. Reloading sends no row removal, so leaving
    // stays empty.
    const std::vector<Case> cases = {
        {"deleting the row", Start::Row, remove, {loaded[0], loaded[2]}, {"B2"}},
        {"deleting a row in edit", Start::RowInEdit, remove, {loaded[0], loaded[2]}, {"B2"}},
        {"cancelling a new row", Start::NewRow, [&] { rs.cancel(); }, loaded, {""}},
        {"deleting a new row", Start::NewRow, remove, loaded, {""}},
        {"loading other rows", Start::Row, reload, {x1, x1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same rows, on row 1.
        rs.loadRows(loaded);
        rs.seek(1);
        if (c.start == Start::RowInEdit)
            rs.setField("sl", 9);
        else if (c.start == Start::NewRow)
            rs.insert();
        grid.view()->setFocus();
        grid.setCurrentColumn(0);
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        // The inserted new row also sits at index 1.
        ASSERT_EQ(grid.view()->currentIndex(), grid.model()->index(1, 0));
        editor->selectAll();
        QTest::keyClicks(editor, "ZZ"); // typed, not yet written
        leaving.clear();

        c.removeRow();
        QApplication::processEvents();
        EXPECT_EQ(leaving, c.leaving) << "the grid is told before the row goes";
        EXPECT_EQ(rs.rows(), c.left);
        editor = openEditor();
        // The grid still has the focus, so it opens an editor on whatever cell is current after
        // the row went away.
        ASSERT_NE(editor, nullptr) << "the focused grid opens the editor of its new current cell";
        EXPECT_EQ(grid.view()->currentIndex(), grid.model()->index(rs.recNo(), 0));
        // The new editor shows the record's own text, not the typed ZZ.
        EXPECT_EQ(editor->text(), rs.fieldText("spno"));

        // Moving on writes an open editor: nothing of the typed text is left to write.
        grid.view()->setCurrentIndex(grid.model()->index(0, 1));
        // Moving on writes the open editor. It holds the field's own value, so the rows stay as
        // they were and the record set returns to Browse.
        QApplication::processEvents();
        EXPECT_EQ(rs.rows(), c.left);
        EXPECT_EQ(rs.state(), RecordSet::State::Browse);
    }
}

TEST_F(DataGridTest, ACancelledEditShowsTheRowsValueInTheOpenEditor) {
    grid.setReadOnly(false);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.view()->setFocus();
    // The fixture starts on row 0, so this opens the editor on sl = 2.
    grid.setCurrentColumn(1);
    QApplication::processEvents();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "9");
    // Writes 9 into sl and leaves the record in Edit.
    grid.commitEditor();
    EXPECT_EQ(rs.state(), RecordSet::State::Edit);
    EXPECT_DOUBLE_EQ(rs.fieldFloat("sl"), 9.0);
    editor->selectAll();
    QTest::keyClicks(editor, "7"); // typed after the last write

    // Cancelling restores 2, and the open editor is refreshed with it, losing the 7.
    rs.cancel();
    EXPECT_EQ(editor->text(), "2") << "the row's value as it was";
    // Moving away writes nothing, because the editor now matches the restored value.
    grid.view()->setCurrentIndex(grid.model()->index(2, 1));
    QApplication::processEvents();
    EXPECT_EQ(rs.row(0), (QVector<QVariant>{"A1", 2.0, 3.0, 3.5}));
    EXPECT_EQ(rs.state(), RecordSet::State::Browse);
    EXPECT_FALSE(rs.hasPendingUpdates());
}

TEST_F(DataGridTest, TheWindowMayHandleEnterInACellEditor) {
    grid.setReadOnly(false);
    QString seen;
    // Returning true tells the grid that Enter was handled. Other columns return false and keep
    // the grid's own Enter behaviour.
    grid.onEditorEnter = [&](int row, int column, const QString& text) {
        if (column != 0)
            return false;
        seen = text;
        rs.seek(row);
        rs.setField("spno", text.toUpper()); // the window stores what it found
        return true;
    };
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.view()->setFocus(); // the current cell's editor opens with the focus
    QApplication::processEvents();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "A1");
    editor->setText("x9");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(seen, "x9");
    // The grid does not write the editor's x9 after the callback stored X9.
    EXPECT_EQ(rs.fieldText("spno"), "X9") << "the editor's own text is not written over it";
}

TEST_F(DataGridTest, FindLooksThroughTheShownTextsAndTheDialogMovesToTheHit) {
    // The result is a row index, or -1 when nothing matches; "c3" matches "C3".
    EXPECT_EQ(grid.findText("c3", -1, 0), 2) << "ignoring case";
    // je 10.0 is searched as its shown text "10.00".
    EXPECT_EQ(grid.findText("10.00", 2, 0), 2) << "as shown, with the format";
    EXPECT_EQ(grid.findText("A1", -1, 1), -1);
    // "3.50" occurs only in the hidden _je1 column.
    EXPECT_EQ(grid.findText("3.50", -1, 0), -1) << "hidden columns are not searched";

    grid.show();
    QApplication::processEvents();
    // Ctrl+F opens the find dialog as a child of the grid.
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    auto* dlg = grid.findChild<QDialog*>("dlgFind");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    dlg->findChild<QLineEdit*>("edtFind")->setText("b2");
    // The hit on B2 moves the record set to row 1.
    dlg->findChild<QPushButton*>("btnFindNext")->click();
    EXPECT_EQ(rs.recNo(), 1);
    dlg->findChild<QLineEdit*>("edtFind")->setText("zz");
    dlg->findChild<QPushButton*>("btnFindNext")->click();
    // A miss keeps the position and puts a message in the result label.
    EXPECT_EQ(rs.recNo(), 1);
    EXPECT_FALSE(dlg->findChild<QLabel*>("lblResult")->text().isEmpty());
    dlg->close();
}

TEST_F(DataGridTest, BulkChangesReachTheGridOnceAtTheEnd) {
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    // Between beginUpdate and endUpdate, the record set holds back its notifications to the model.
    rs.beginUpdate();
    for (int i = 0; i < 2; ++i) {
        rs.append();
        rs.setField("spno", QStringLiteral("N%1").arg(i));
        rs.post();
    }
    EXPECT_EQ(grid.view()->model()->rowCount(), 3) << "the grid hears nothing meanwhile";
    EXPECT_EQ(grid.cellText(4, 0), "") << "and reads no row it does not know";
    // A single model reset then brings all 5 rows, a count of 5, and the last appended row as
    // current.
    rs.endUpdate();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(grid.view()->model()->rowCount(), 5);
    EXPECT_EQ(grid.footerText(4), "5");
    EXPECT_EQ(grid.view()->currentIndex().row(), 4);
}

TEST_F(DataGridTest, RowHeightAndAGridThatOutlivesItsRecordSet) {
    // 25 is the grid's own default row height.
    EXPECT_EQ(grid.view()->verticalHeader()->defaultSectionSize(), 25);
    grid.setRowHeight(32);
    EXPECT_EQ(grid.view()->rowHeight(0), 32);
    {
        // Destroyed at the end of this block while the grid still shows it.
        RecordSet shortLived(QList<FieldDef>{{"spno"}});
        shortLived.loadRows({{"Z"}});
        grid.setRecordSet(&shortLived);
        EXPECT_EQ(grid.rowCount(), 1);
    }
    // The grid lets go of the destroyed set and shows nothing.
    EXPECT_EQ(grid.recordSet(), nullptr);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.footerText(1), "");
}

TEST_F(DataGridTest, ANarrowGridScrollsItsFooterWithTheColumns) {
    // The indicator shows the current-row mark in the vertical header.
    grid.setIndicatorVisible(true);
    grid.resize(260, 200);
    grid.show();
    QApplication::processEvents();
    // The grid's own scroll bar replaces the view's, so the footer scrolls together with the
    // columns.
    auto* bar = grid.findChild<QScrollBar*>("gridScrollBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible()) << "the scroll bar sits under the footer";
    EXPECT_EQ(grid.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Moving the grid's bar moves the view's hidden bar to the same value.
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid.view()->horizontalScrollBar()->value(), bar->maximum());
    EXPECT_EQ(grid.view()->model()->headerData(0, Qt::Vertical).toString(), "▶");
    rs.append();
    // The appended row, index 3, carries the new-row mark.
    EXPECT_EQ(grid.view()->model()->headerData(3, Qt::Vertical).toString(), "*");
    rs.cancel();

    // A screenshot is saved only when the variable names a folder.
    const QString dir = qEnvironmentVariable("TALLO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        grid.resize(520, 200);
        bar->setValue(0);
        QApplication::processEvents();
        grid.grab().save(QDir(dir).filePath("datagrid.png"));
    }
}

// A format pattern, a value, and the exact text DisplayFormat must give.
struct FormatCase {
    const char* pattern;
    QVariant value;
    const char* shown;
};

class DisplayFormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DisplayFormatCases, ShowsTheValueAsTheFormatSays) {
    EXPECT_EQ(DisplayFormat(GetParam().pattern).text(GetParam().value), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayFormatCases,
    ::testing::Values(FormatCase{"0.00", 0.125, "0.13"}, FormatCase{"0.00", -0.125, "-0.13"},
                      FormatCase{"0.00", 2.675, "2.67"}, FormatCase{"0.00", -0.001, "0.00"},
                      FormatCase{"0.00", qlonglong(5), "5.00"}, FormatCase{"0.00", QString("12.5"), "12.50"},
                      FormatCase{"0.00", QString("abc"), "abc"}, FormatCase{"0.00", QVariant(), ""},
                      FormatCase{"#,##0.00", 1234567.891, "1,234,567.89"},
                      FormatCase{"#,##0.00", -1234.5, "-1,234.50"}, FormatCase{"0.##", 1.50, "1.5"},
                      FormatCase{"0.##", 2.0, "2"}, FormatCase{"0", 2.5, "3"},
                      FormatCase{"0.00元", 5.0, "5.00元"}, FormatCase{"", 0.1 + 0.2, "0.3"},
                      FormatCase{"", 1000000.0, "1000000"}, FormatCase{"", qlonglong(42), "42"},
                      FormatCase{"", QString("可乐"), "可乐"},
                      FormatCase{"yyyy-MM-dd", QString("2024-03-05 14:07:09"), "2024-03-05"},
                      FormatCase{"yyyy-MM-dd HH:mm", QString("2024-03-05 14:07:09"), "2024-03-05 14:07"},
                      FormatCase{"yyyy-MM-dd", QString("坏日期"), "坏日期"}));

} // namespace

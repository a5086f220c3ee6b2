#pragma once

// DataGrid: the grid of every list, bill, report and picker.
//
// A QTableView over a RecordSet (RecordSetModel), columns declared as
// GridColumn declarations, an optional footer row under the rows (fixed texts such as
// "合计：", sums, row counts; recomputed live as values change), whole-row
// selection that stays visible when the grid loses the focus, a fixed row
// height (25 px by default), its own find dialog (Ctrl+F), and signals for
// double-click and Enter.
//
// The grid follows the record set's current row and moves it when the user
// moves: a row in edit is posted first, and a refused post keeps the row.
//
// Read-only grids (the default) select whole rows. An editable grid
// (setReadOnly(false)) edits cells in place through RecordSet::setField; Enter
// may act as Tab (setEnterMovesToNextCell), a column may carry a picker
// button in its cell editor (GridColumn::editButton, also F2), and
// onEditorEnter lets the window handle Enter in a cell editor itself (the
// item code typed into a bill line).
//
// Reports load their query into a RecordSet (RecordSet::load shares the rows)
// and show it here. Printing and export read the grid as shown:
// visibleColumns(), titleText() (with "|" between the two title levels),
// cellText() and footerText(). Column settings use columnCount(), column(i)
// (title, tag 1 = fixed) and setColumnVisible().

#include "widgets/GridColumn.h"

#include <QFrame>
#include <QPointer>
#include <QVector>
#include <functional>

class QScrollBar;
class QTableView;
class RecordSet;
class RecordSetModel;
class DataGridFooter;
class DataGridView;
class DataGridFind;
class DataGridDelegate;

class DataGrid : public QFrame {
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Data ---------------------------------------------------------------------------
    // Not owned; the grid forgets a record set that is destroyed.
    void setRecordSet(RecordSet* rs);
    RecordSet* recordSet() const;
    int rowCount() const;

    // Columns ------------------------------------------------------------------------
    void setColumns(const QVector<GridColumn>& columns);
    int columnCount() const;
    const GridColumn& column(int index) const;
    // The first column showing the field; -1 when none.
    int columnOfField(const QString& field) const;
    void setColumnVisible(int index, bool visible);
    bool isColumnVisible(int index) const;
    QVector<int> visibleColumns() const;
    void setColumnWidth(int index, int width);
    int columnWidth(int index) const;
    // Widths of the columns without a fixed width, from their titles and the first rows.
    void fitColumns();
    // The columns share the grid's width (no horizontal scrolling).
    void setColumnsFitWidth(bool on);

    // Look ---------------------------------------------------------------------------
    void setRowHeight(int pixels);
    int rowHeight() const;
    // A narrow row header marking the current row.
    void setIndicatorVisible(bool on);
    // Text colour per row (invalid colour: the normal one), e.g. returns in red.
    // Called for every painted cell: read the row's values, run no query.
    void setRowTextColor(std::function<QColor(const RecordSet&, int row)> fn);

    // Footer -------------------------------------------------------------------------
    // Shown when any column has a footer; this overrides it.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    // Sums and counts off: their cells stay empty (fixed texts still show).
    void setSumsActive(bool active);
    bool sumsActive() const { return m_sumsActive; }
    // The footer cell as shown ("" for none); value: the sum or count (0 for texts).
    QString footerText(int column) const;
    double footerValue(int column) const;

    // Editing ------------------------------------------------------------------------
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setEnterMovesToNextCell(bool on) { m_enterMovesNext = on; }
    bool enterMovesToNextCell() const { return m_enterMovesNext; }
    // Enter in a cell editor: true when the window handled it (the editor then
    // closes without writing its text).
    std::function<bool(int row, int column, const QString& text)> onEditorEnter;
    // Writes the text of an open cell editor into its row (before a save or a
    // close). An editor whose row goes away closes without writing; one whose
    // row is put back (a cancelled edit) shows the row's value again.
    void commitEditor();

    // Current row --------------------------------------------------------------------
    int currentRow() const;
    // Through the record set (posts a row in edit; false when refused).
    bool setCurrentRow(int row);
    int currentColumn() const;
    void setCurrentColumn(int column);
    void moveUp();
    void moveDown();

    // The grid as shown --------------------------------------------------------------
    QString titleText(int column) const;
    QString cellText(int row, int column) const;

    // Find ---------------------------------------------------------------------------
    // The first row from fromRow on whose cell in the column (-1: any visible
    // column) contains the text, ignoring case; -1 when none.
    int findText(const QString& text, int column, int fromRow) const;
    // The find dialog (Ctrl+F); not modal, one per grid.
    void showFindDialog();

    QTableView* view() const;
    RecordSetModel* model() const { return m_model; }

  signals:
    void doubleClicked(int row); // -1: below the rows
    void enterPressed(int row);  // read-only grid, or Enter not used for moving
    void currentRowChanged(int row);
    void editButtonClicked(int row, int column);

  private:
    friend class DataGridView;
    friend class DataGridFooter;
    friend class DataGridDelegate;

    void rowsLeaving(int first, int last);

    void syncViewToRecord(int row);
    void viewCurrentChanged(int row);
    void updateFooterVisibility();
    void syncScrollBar();
    void recomputeFooter() const;
    void applyReadOnly();

    RecordSetModel* m_model = nullptr;
    DataGridView* m_view = nullptr;
    DataGridDelegate* m_delegate = nullptr;
    DataGridFooter* m_footer = nullptr;
    QScrollBar* m_hbar = nullptr;
    QPointer<DataGridFind> m_find;

    bool m_footerForced = false;
    bool m_footerWanted = false;
    bool m_sumsActive = true;
    bool m_enterMovesNext = false;
    bool m_syncing = false;
    int m_leaving = 0; // rows are leaving the model (between rowsLeaving and rowsLeft)
    int m_rowHeight = 25;
    QVector<bool> m_userSized;

    mutable bool m_footerDirty = true;
    mutable QVector<double> m_footerValues;
};

#pragma once

// The report frame: everything a report window shows, built from its
// description (reports/ReportDef.h).
//
//   "操作区"  the day range (edtSDT at 00:00:00, edtEDT at 23:59:59), the
//             filter boxes (typed text, reference boxes with a picker button,
//             the payment-type list), btnQuery and btnPrint
//   result    the read-only grid over qryM with its footer ("合计：" and the
//             sums), the pop-up menu "设置显示项目" (reports with a settings
//             key) and "导出到 Excel"
//   prt       the grid printer: the print title, the print lines with
//             "%[v1]" ..., preview
//
// Enter moves to the next control; Enter in an empty reference box opens its
// picker, Backspace or Delete empties it (the filter is then off). The window
// supplies what the kit cannot know: the pickers and the column settings
// dialog (pick, showSetup). The result group box sits in a vertical splitter
// (split) under which a window may add more (the lines of the current bill).

#include "reports/ReportDef.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataGrid;
class DateEdit;
class GridPrinter;
class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class Query;
class RecordSet;

class ReportFrame : public QWidget {
    Q_OBJECT
  public:
    explicit ReportFrame(const ReportDef& def, QWidget* parent = nullptr);
    ~ReportFrame() override;

    const ReportDef& def() const { return m_def; }

    QGroupBox* gbQuery;
    DateEdit* edtSDT;
    DateEdit* edtEDT;
    QPushButton* btnQuery;
    QPushButton* btnPrint;
    QSplitter* split;
    QGroupBox* gbResult;
    DataGrid* grid;
    RecordSet* qryM; // closed until the first query
    QMenu* popup;
    QAction* actSetup = nullptr; // "设置显示项目"; none without a settings key
    QAction* actExport;          // "导出到 Excel"
    std::unique_ptr<GridPrinter> prt;

    // The box of a filter (QLineEdit, PickerEdit or QComboBox); nullptr when none.
    QWidget* filterBox(const QString& name) const;
    // Fills a payment-type list: "全部" (no condition) first, then (code, name) in order.
    void setChoices(const QString& filter, const QList<QPair<QString, QString>>& choices);
    // Sets a reference box (empty code and name: off).
    void setFilterValue(const QString& filter, const QString& code, const QString& name);

    // The day range and the filters as the boxes show them.
    ReportParams params() const;

    // "查询": runs the report's query; the grid keeps its rows when it fails (the error is thrown on).
    // A long result shows its first rows at once and reads the rest in the
    // background, a few thousand rows at a time (the footer sums appear when
    // the last row has arrived); sorting, printing and export read it all first.
    void btnQueryClick();
    // Rows of the last query still being read.
    bool isLoading() const;
    // Reads the rest of the result now.
    void finishLoading();
    // "打印": the print lines from the range and filters, then the preview.
    void btnPrintClick();
    // "设置显示项目" and "导出到 Excel".
    void setupClick();
    QString exportClick();
    // Page close: the result query is closed.
    void closeQueries();

    // Column titles sort the rows (reports that ask for it): by column c, ascending or not.
    void sortBy(int column, bool ascending);

    // Supplied by the window -------------------------------------------------------
    // Opens the picker of a reference filter; true with code and name on OK.
    std::function<bool(const ReportFilter& filter, QString& code, QString& name)> pick;
    // Opens the column settings dialog for the settings key and the grid.
    std::function<void()> showSetup;
    // Percent done of a computed report (ReportDef::compute); may be empty.
    ReportProgress progress;
    // Around the preview (the sales bill query stops following the current bill).
    std::function<void()> beforePrint;
    std::function<void()> afterPrint;

  signals:
    // The query ran (also with no rows): its first rows are shown.
    void queried();
    // Every row of the query has been read and the footer shows its sums.
    void loaded();

  private:
    bool keyDown(QKeyEvent* e, QWidget* target);
    void openPicker(const ReportFilter& f);
    void focusNext(QWidget* from);
    void readMore();
    void stopReading();
    void allRead();

    ReportDef m_def;
    QHash<QString, QWidget*> m_boxes;
    QVector<QWidget*> m_tabOrder;
    std::unique_ptr<Query> m_reading; // the query whose rest is being read
    QTimer* m_readTimer;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};

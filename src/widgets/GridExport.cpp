/*
 * Adapts a DataGrid to the exporter's ExportSource interface: it fixes the visible columns at
 * construction and maps each export column index back to a grid column. It also drives the
 * interactive export: file-name prompt, wait cursor, cancellable progress, then WriteXlsx. The
 * save dialog is reached through a function-local static, which ScopedSaveFileName swaps in and
 * restores, so nested scopes unwind in reverse order.
 */
#include "widgets/GridExport.h"

#include "app/MainDM.h"
#include "db/RecordSet.h"
#include "widgets/DataGrid.h"
#include "widgets/RecordSetModel.h"

#include <QApplication>
#include <QFileDialog>
#include <QProgressDialog>
#include <QGuiApplication>

namespace {

QString DefaultSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

// Created on first use and shared by every export in the program.
SaveFileNameFunc& CurrentSaveFileName() {
    static SaveFileNameFunc f = DefaultSaveFileName;
    return f;
}

class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// The column list is taken once, so hiding a column afterwards does not change what this source
// exports.
GridExportSource::GridExportSource(const DataGrid* grid) : m_grid(grid), m_cols(grid->visibleColumns()) {}

QVector<ExportColumn> GridExportSource::columns() const {
    QVector<ExportColumn> out;
    for (int c : m_cols) {
        const GridColumn& col = m_grid->column(c);
        // A two-level title becomes one line, with a space between the levels.
        out.append({m_grid->titleText(c).replace(u'|', u' '), col.format, m_grid->columnWidth(c)});
    }
    return out;
}

int GridExportSource::rowCount() const {
    return m_grid->rowCount();
}

QVariant GridExportSource::value(int row, int column) const {
    // Returns the raw value so the writer can keep numbers and dates typed; text() supplies the
    // form as shown.
    return m_grid->model()->value(row, m_cols[column]);
}

QString GridExportSource::text(int row, int column) const {
    return m_grid->cellText(row, m_cols[column]);
}

QVector<ExportFooterCell> GridExportSource::footer() const {
    if (!m_grid->isFooterVisible())
        return {};
    QVector<ExportFooterCell> out;
    for (int c : m_cols) {
        ExportFooterCell cell;
        cell.text = m_grid->footerText(c);
        const GridFooter::Kind k = m_grid->column(c).footer.kind;
        // Only sum and count cells carry a number, and only when their text is shown. A sum
        // switched off by setSumsActive therefore exports as an empty cell rather than 0.
        if ((k == GridFooter::Kind::Sum || k == GridFooter::Kind::Count) && !cell.text.isEmpty())
            cell.number = m_grid->footerValue(c);
        out << cell;
    }
    return out;
}

void WriteGridXlsx(const DataGrid* grid, const QString& path, const QString& title) {
    WriteXlsx(path, title, GridExportSource(grid));
}

QString ExportGridToXls(DataGrid* grid, const QString& title, QWidget* parent) {
    // No file name is asked for while the grid has no open record set.
    if (!grid || !grid->recordSet() || !grid->recordSet()->isOpen())
        return {};
    QString name = CurrentSaveFileName()(parent ? parent : grid->window(), QStringLiteral("导出到 Excel"), AppDir(),
                                         QStringLiteral("Excel Files(*.xlsx)"));
    // A name of only blanks counts as cancelled.
    if (name.trimmed().isEmpty())
        return {};
    name = XlsxFileName(name);
    // Set only after the file dialog has closed; the cursor is restored when the function returns,
    // including through an exception.
    WaitCursor wait;
    // A long grid shows how far the export has come and can be stopped.
    QProgressDialog progress(QStringLiteral("正在导出到 Excel…"), QStringLiteral("取消"), 0, grid->rowCount(),
                             parent ? parent : grid->window());
    progress.setWindowTitle(QStringLiteral("导出到 Excel"));
    progress.setWindowModality(Qt::WindowModal);
    // Exports that finish within 400 ms never show the dialog. Turning auto-reset off stops the
    // dialog from resetting itself when the value reaches the maximum.
    progress.setMinimumDuration(400);
    progress.setAutoReset(false);
    // The callback takes the writer's own total as the maximum, and returning false after a cancel
    // asks WriteXlsx to stop. A failed or stopped write returns "", just like a cancelled name.
    const bool written = WriteXlsx(name, title, GridExportSource(grid), [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        progress.setLabelText(QStringLiteral("正在导出到 Excel…已导出 %1 / %2 行").arg(done).arg(total));
        return !progress.wasCanceled();
    });
    return written ? name : QString();
}

SaveFileNameFunc SaveFileNameDialog() {
    return CurrentSaveFileName();
}

// Saves the current function before installing f; the destructor puts the saved one back.
ScopedSaveFileName::ScopedSaveFileName(SaveFileNameFunc f) : m_previous(CurrentSaveFileName()) {
    CurrentSaveFileName() = std::move(f);
}

ScopedSaveFileName::~ScopedSaveFileName() {
    CurrentSaveFileName() = std::move(m_previous);
}

#pragma once

// "导出到 Excel": a grid as shown (its visible columns in their order, their
// titles, every row, the footer) written as an Excel workbook (.xlsx) with
// numbers kept as numbers and dates as dates (reports/TableExport.h).
//
// The file name is asked through a replaceable function, so tests and tools
// never meet a native dialog:
//
//   ScopedSaveFileName answer([&](auto...) { return path; });
//   ExportGridToXls(grid, "商品销售汇总表");

#include "reports/TableExport.h"

#include <QString>
#include <functional>

class DataGrid;
class QWidget;

// The grid's visible columns and rows as an export source.
class GridExportSource final : public ExportSource {
  public:
    explicit GridExportSource(const DataGrid* grid);
    QVector<ExportColumn> columns() const override;
    int rowCount() const override;
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;
    QVector<ExportFooterCell> footer() const override;

  private:
    const DataGrid* m_grid;
    QVector<int> m_cols;
};

// Writes the grid to path (taken as it is). Throws FileError.
void WriteGridXlsx(const DataGrid* grid, const QString& path, const QString& title);

// Asks for a file name (starting in the program's folder, filter
// "Excel Files(*.xlsx)") and writes the grid there; a name without ".xlsx"
// gets it. Does nothing while the grid's record set is closed (the report has
// not been queried) or when the user cancels. Returns the file written, or "".
QString ExportGridToXls(DataGrid* grid, const QString& title = {}, QWidget* parent = nullptr);

// The save dialog: (parent, caption, start folder, filter) -> chosen name, "" when cancelled.
using SaveFileNameFunc = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
SaveFileNameFunc SaveFileNameDialog();

// Replaces the save dialog while it lives (tests).
class ScopedSaveFileName {
  public:
    explicit ScopedSaveFileName(SaveFileNameFunc f);
    ~ScopedSaveFileName();
    ScopedSaveFileName(const ScopedSaveFileName&) = delete;
    ScopedSaveFileName& operator=(const ScopedSaveFileName&) = delete;

  private:
    SaveFileNameFunc m_previous;
};

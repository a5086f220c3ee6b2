#pragma once

// Writing a table as shown (captions, rows, footer) to a CSV text or an Excel
// workbook. The report grid (widgets/GridExport.h) and "tallo-admin report"
// are two sources of the same writers. No widgets here.
//
// CSV: UTF-8 with a byte-order mark (a spreadsheet then opens it in Chinese),
// the captions as the first line, then one line per row with each cell as it
// is shown ("12.50"); CRLF line ends, fields quoted where needed (RFC 4180).
//
// XLSX (libxlsxwriter, constant-memory mode: rows go straight to a temporary
// file, so memory stays flat however many rows): a bold caption row, then the
// rows, then the footer row in bold when the source has one. Numbers are
// written as numbers in the column's format, dates and times (a column with a
// date format) as dates, everything else as text (codes keep their zeros).

#include "widgets/DisplayFormat.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class QIODevice;
struct ReportDef;
class Query;
class Connection;

struct ExportColumn {
    QString caption;
    QString format; // display pattern ("0.00", "yyyy-MM-dd HH:mm:ss"); empty: as the value is
    int width = 0;  // screen pixels, for the sheet's column width; 0: from the caption
};

struct ExportFooterCell {
    QString text;                  // as shown ("" for none)
    std::optional<double> number;  // a sum or count: written as a number
};

class ExportSource {
  public:
    virtual ~ExportSource() = default;
    virtual QVector<ExportColumn> columns() const = 0;
    virtual int rowCount() const = 0;
    // The stored value (a number stays a number) and the text as shown.
    virtual QVariant value(int row, int column) const = 0;
    virtual QString text(int row, int column) const = 0;
    // One cell per column; empty: no footer row.
    virtual QVector<ExportFooterCell> footer() const { return {}; }
};

// Appends ".xlsx" to a name without that extension (any case): "日报" -> "日报.xlsx".
QString XlsxFileName(const QString& name);

// Throws FileError when the device cannot be written.
void WriteCsv(QIODevice& out, const ExportSource& source);

// CSV written a piece at a time: the byte-order mark and the captions first,
// then the rows of each source handed to writeRows(), buffered.
class CsvWriter {
  public:
    CsvWriter(QIODevice& out, const QVector<ExportColumn>& columns);
    void writeRows(const ExportSource& source);
    void finish(); // writes what is buffered
    int rowsWritten() const { return m_rows; }

  private:
    void flush(bool force);
    QIODevice& m_out;
    int m_columns;
    int m_rows = 0;
    QByteArray m_buf;
};

// A report's rows as CSV, written while its statement steps (a few thousand
// rows in memory at a time, however long the result). Returns the row count.
struct ReportParams;
int WriteReportCsv(QIODevice& out, Connection& conn, const ReportDef& def, const ReportParams& params);
// Told the rows written so far and the total every few thousand rows; false
// stops the export.
using ExportProgress = std::function<bool(int rowsDone, int rowsTotal)>;

// sheetName: the report's title (cut to what Excel allows). Throws FileError
// when the file cannot be written; nothing is left behind then, nor when the
// progress stops it (false is returned then).
bool WriteXlsx(const QString& path, const QString& sheetName, const ExportSource& source,
               const ExportProgress& progress = {});

// The footer of a report's columns over a source of its rows (one value per
// column, in the description's order): "合计：" texts, counts and sums, as the
// grid computes them.
QVector<ExportFooterCell> ReportFooter(const ReportDef& def, const ExportSource& source);

// The rows of a report's query (all columns of the description, in its
// order), the footer computed as the grid computes it.
class QueryExportSource final : public ExportSource {
  public:
    QueryExportSource(const ReportDef& def, const Query& q);
    QVector<ExportColumn> columns() const override;
    int rowCount() const override;
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;
    QVector<ExportFooterCell> footer() const override;

  private:
    const ReportDef& m_def;
    const Query& m_q;
    QVector<int> m_field; // query field of each column, -1 when none
    QVector<DisplayFormat> m_format;
};

// Rows worked out in memory (ReportDef::compute): one value per column, in the
// description's column order; the footer computed as the grid computes it.
class RowsExportSource final : public ExportSource {
  public:
    RowsExportSource(const ReportDef& def, const QVector<QVector<QVariant>>& rows);
    QVector<ExportColumn> columns() const override;
    int rowCount() const override;
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;
    QVector<ExportFooterCell> footer() const override;

  private:
    const ReportDef& m_def;
    const QVector<QVector<QVariant>>& m_rows;
    QVector<DisplayFormat> m_format;
};

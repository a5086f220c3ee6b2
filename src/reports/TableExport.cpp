/*
 * Writes a table's captions, rows and footer either as CSV text or as an xlsx workbook, reading
 * every cell through an ExportSource. CsvWriter collects bytes in a buffer (byte-order mark and
 * caption line at construction, rows per writeRows call) and hands them to the device in pieces of
 * about 64 KiB, the rest on finish(). WriteReportCsv drives that writer batch by batch over a
 * report query, so one writer sees several passes of the same source. WriteXlsx turns each
 * column's display pattern into an Excel number or date format and writes caption row, typed cells
 * and footer, deleting the file on error or cancellation. QueryExportSource and RowsExportSource
 * adapt query rows and in-memory rows, and both compute their footer with ReportFooter.
 */
#include "reports/TableExport.h"

#include "db/Query.h"
#include "db/SqlError.h"
#include "reports/ReportDef.h"
#include "widgets/DisplayFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace {

// A field is quoted only when it holds a comma, a double quote, CR or LF, with each inner quote
// doubled: a"b,c becomes "a""b,c"; any other text passes unchanged.
QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString t = text;
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

// "yyyy-MM-dd HH:mm:ss" (Qt) -> "yyyy-mm-dd hh:mm:ss" (Excel): months and
// minutes are both "m" there, told apart by their neighbours.
QString ExcelDatePattern(const QString& qt) {
    QString out;
    for (QChar c : qt) {
        // Only M and H change case; Qt's "mm" minutes and "ss" seconds pass as they are, so
        // "yyyy-MM-dd HH:mm" becomes "yyyy-mm-dd hh:mm".
        if (c == u'M')
            out += u'm';
        else if (c == u'H')
            out += u'h';
        else
            out += c;
    }
    return out;
}

// "0.00" stays; text around the number is quoted: "0.00元" -> 0.00"元".
QString ExcelNumberPattern(const QString& pattern) {
    if (pattern.isEmpty())
        return QStringLiteral("General");
    // first and last bound the first run of 0, #, . and , characters; the scan stops at the first
    // other character after that run, so only that run becomes the number format and everything
    // before and after it is quoted text.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    // A pattern without any digit placeholder, such as a pure text suffix, falls back to General.
    if (first < 0)
        return QStringLiteral("General");
    QString out;
    if (first > 0)
        out += u'"' + pattern.left(first) + u'"';
    out += pattern.mid(first, last - first + 1);
    if (last + 1 < pattern.size())
        out += u'"' + pattern.mid(last + 1) + u'"';
    return out;
}

// The stored text "yyyy-MM-dd HH:mm:ss" (or "yyyy-MM-dd") read digit by digit:
// a hundred thousand rows go by without QDateTime's parser.
std::optional<lxw_datetime> ReadStoredDateTime(const QString& t) {
    // Only the two stored lengths are accepted; a 10-character text is checked against the date
    // part of the shape alone.
    if (t.size() != 10 && t.size() != 19)
        return std::nullopt;
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // Each 'd' position must be a digit and every other position must be exactly the separator
        // of the shape.
        if (shape[i] == 'd' ? !c.isDigit() : c != QLatin1Char(shape[i]))
            return std::nullopt;
    }
    auto num = [&](int at, int n) {
        int v = 0;
        for (int i = at; i < at + n; ++i)
            v = v * 10 + t[i].digitValue();
        return v;
    };
    lxw_datetime d{num(0, 4), num(5, 2), num(8, 2), 0, 0, 0};
    if (t.size() == 19) {
        d.hour = num(11, 2);
        d.min = num(14, 2);
        d.sec = num(17, 2);
    }
    // Text with the right shape can still name no real moment (month 13, hour 24); it is refused
    // here and left to the slower reader.
    if (!QDate::isValid(d.year, d.month, d.day) || d.hour > 23 || d.min > 59 || d.sec > 59)
        return std::nullopt;
    return d;
}

// The slower path for QDateTime and QDate values and for text that failed the digit-by-digit
// reader; text is trimmed and tried with the full pattern first, then as a date alone when it is
// 10 characters long.
std::optional<QDateTime> ReadDateTime(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString t = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid() && t.size() == 10)
        dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

// Values stored as numbers always count as numbers; text is parsed only in a column with a numeric
// format, so a code such as "007" in a plain column stays text. Infinite and NaN results are
// refused, and the caller then writes the cell's text.
std::optional<double> ReadNumber(const QVariant& v, bool numericFormat) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (IsNumberVariant(v)) {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return d;
        return std::nullopt;
    }
    if (!numericFormat)
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    return std::nullopt;
}

// Each character Excel forbids in a sheet name becomes '_', a blank result becomes "Sheet1", and
// the name is cut to the 31 characters Excel allows.
QString SheetName(const QString& title) {
    QString s = title;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        s.replace(bad, u'_');
    s = s.trimmed();
    if (s.isEmpty())
        s = QStringLiteral("Sheet1");
    return s.left(31);
}

// Reports the path in the platform's separators with libxlsxwriter's own error text.
[[noreturn]] void XlsxFailed(const QString& path, lxw_error e) {
    throw FileError(QStringLiteral("无法写入文件%1(%2)")
                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(e))));
}

} // namespace

QString XlsxFileName(const QString& name) {
    if (name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(".xlsx");
}

// The buffer is reserved at the same 64 KiB that flush() waits for. m_columns is fixed by the
// captions, so writeRows emits exactly that many cells per row whatever the source.
CsvWriter::CsvWriter(QIODevice& out, const QVector<ExportColumn>& columns)
    : m_out(out), m_columns(int(columns.size())) {
    m_buf.reserve(1 << 16);
    m_buf += "\xEF\xBB\xBF";
    QStringList cells;
    for (const ExportColumn& c : columns)
        cells << CsvField(c.caption);
    m_buf += cells.join(u',').toUtf8();
    m_buf += "\r\n";
}

// Unforced calls write nothing until the buffer reaches 64 KiB; a short write throws FileError and
// leaves the buffer as it was.
void CsvWriter::flush(bool force) {
    if (!force && m_buf.size() < (1 << 16))
        return;
    if (m_out.write(m_buf) != m_buf.size())
        throw FileError(QStringLiteral("无法写入导出文件(%1)").arg(m_out.errorString()));
    m_buf.resize(0); // keeps its capacity
}

// flush(false) after each row keeps the buffer near 64 KiB plus one row; m_rows adds up over
// calls, so rowsWritten() counts every batch.
void CsvWriter::writeRows(const ExportSource& source) {
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            if (c > 0)
                m_buf += ',';
            m_buf += CsvField(source.text(r, c)).toUtf8();
        }
        m_buf += "\r\n";
        flush(false);
    }
    m_rows += rows;
}

void CsvWriter::finish() {
    flush(true);
}

void WriteCsv(QIODevice& out, const ExportSource& source) {
    CsvWriter w(out, source.columns());
    w.writeRows(source);
    w.finish();
}

// Each pass writes the rows the query holds, then drops them before fetching the next 4000, so
// every row is written once and the footer is never computed here.
int WriteReportCsv(QIODevice& out, Connection& conn, const ReportDef& def, const ReportParams& params) {
    constexpr int kRowsAtATime = 4000;
    Query q(conn);
    q.setFetchLimit(kRowsAtATime);
    OpenReport(def, q, params);
    const QueryExportSource source(def, q);
    CsvWriter w(out, source.columns());
    for (;;) {
        w.writeRows(source);
        if (!q.hasMore())
            break;
        q.dropRows();
        q.fetchMore(kRowsAtATime);
    }
    w.finish();
    return w.rowsWritten();
}

bool WriteXlsx(const QString& path, const QString& sheetName, const ExportSource& source,
               const ExportProgress& progress) {
    // The temporary files of constant-memory mode go beside nothing of ours.
    QTemporaryDir tmp;
    // When the temporary directory could not be made, tmpdir stays nullptr and libxlsxwriter uses
    // its default place.
    const QByteArray tmpDir = QFile::encodeName(tmp.path());
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Constant-memory mode only accepts cells row after row, which the loops below keep: captions
    // first, then each row's cells from left to right, then the footer below the last row.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.isValid() ? const_cast<char*>(tmpDir.constData()) : nullptr;
    // ZIP64 lets the workbook grow past the size limits of a plain zip archive.
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        throw FileError(QStringLiteral("无法写入文件%1").arg(QDir::toNativeSeparators(path)));
    const QByteArray sheet = SheetName(sheetName).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.constData());

    const QVector<ExportColumn> cols = source.columns();
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);

    // One cell format per column: a number or a date pattern, or none.
    struct ColumnKind {
        bool date = false;
        bool numeric = false;
        lxw_format* format = nullptr;
        lxw_format* footer = nullptr;
    };
    QVector<ColumnKind> kinds(cols.size());
    QHash<QString, lxw_format*> byPattern;
    // Formats are cached per Excel pattern with a separate key for the bold variant, so columns
    // sharing a pattern share one format object.
    auto formatFor = [&](const QString& excel, bool isBold) {
        const QString key = excel + (isBold ? QStringLiteral("\x01b") : QString());
        if (lxw_format* f = byPattern.value(key))
            return f;
        lxw_format* f = workbook_add_format(wb);
        const QByteArray p = excel.toUtf8();
        format_set_num_format(f, p.constData());
        if (isBold)
            format_set_bold(f);
        byPattern.insert(key, f);
        return f;
    };
    for (int c = 0; c < cols.size(); ++c) {
        const DisplayFormat df(cols[c].format);
        ColumnKind& k = kinds[c];
        // Date columns get no footer format, so a footer number in such a column is written in
        // plain bold.
        if (df.isDateTime()) {
            k.date = true;
            k.format = formatFor(ExcelDatePattern(cols[c].format), false);
        } else {
            k.numeric = df.isNumeric();
            k.format = formatFor(ExcelNumberPattern(cols[c].format), false);
            k.footer = formatFor(ExcelNumberPattern(cols[c].format), true);
        }
        // Width in characters: the screen's pixels at about 7 per character, or the caption.
        const double chars = cols[c].width > 0 ? cols[c].width / 7.0 : cols[c].caption.size() * 2.2 + 2;
        // For example a 140-pixel column gets 20 characters, and a 4-character caption with no
        // width gets 10.8; either is then held between 6 and 60.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(chars, 6.0, 60.0), nullptr);
    }

    lxw_error e = LXW_NO_ERROR;
    // Only the first error is kept; the row loop stops at the next row once one is recorded.
    auto check = [&](lxw_error r) {
        if (r != LXW_NO_ERROR && e == LXW_NO_ERROR)
            e = r;
    };
    for (int c = 0; c < cols.size(); ++c) {
        const QByteArray t = cols[c].caption.toUtf8();
        check(worksheet_write_string(ws, 0, lxw_col_t(c), t.constData(), bold));
    }
    // Freezing below row 0 keeps the captions in view while scrolling.
    worksheet_freeze_panes(ws, 1, 0);

    const int rows = source.rowCount();
    bool cancelled = false;
    for (int r = 0; r < rows && e == LXW_NO_ERROR; ++r) {
        // Progress is asked at row 0 and every 2000 rows after; a false answer ends the rows and
        // also skips the footer.
        if (progress && r % 2000 == 0 && !progress(r, rows)) {
            cancelled = true;
            break;
        }
        // Data starts at sheet row 1 because row 0 holds the captions.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < cols.size(); ++c) {
            const ColumnKind& k = kinds[c];
            const QVariant v = source.value(r, c);
            // Invalid and Null values leave the cell empty.
            if (!v.isValid() || v.isNull())
                continue;
            if (k.date) {
                // Stored text goes through the fast reader first; a value neither reader
                // understands falls through to being written as text.
                if (v.typeId() == QMetaType::QString) {
                    if (const auto d = ReadStoredDateTime(v.toString())) {
                        lxw_datetime copy = *d;
                        check(worksheet_write_datetime(ws, row, lxw_col_t(c), &copy, k.format));
                        continue;
                    }
                }
                if (const auto dt = ReadDateTime(v)) {
                    // Only whole seconds are taken from the time, so milliseconds are dropped.
                    lxw_datetime d{dt->date().year(), dt->date().month(), dt->date().day(),
                                   dt->time().hour(), dt->time().minute(), double(dt->time().second())};
                    check(worksheet_write_datetime(ws, row, lxw_col_t(c), &d, k.format));
                    continue;
                }
            } else if (const auto n = ReadNumber(v, k.numeric)) {
                check(worksheet_write_number(ws, row, lxw_col_t(c), *n, k.format));
                continue;
            }
            // The shown text is written without a cell format; an empty text leaves the cell
            // empty.
            const QString text = source.text(r, c);
            if (!text.isEmpty()) {
                const QByteArray t = text.toUtf8();
                check(worksheet_write_string(ws, row, lxw_col_t(c), t.constData(), nullptr));
            }
        }
    }

    // The footer goes directly under the last data row, and only in columns that have a footer
    // cell.
    const QVector<ExportFooterCell> footer = cancelled ? QVector<ExportFooterCell>() : source.footer();
    if (!footer.isEmpty() && e == LXW_NO_ERROR) {
        const lxw_row_t row = lxw_row_t(rows + 1);
        for (int c = 0; c < cols.size() && c < footer.size(); ++c) {
            const ExportFooterCell& f = footer[c];
            if (f.number) {
                check(worksheet_write_number(ws, row, lxw_col_t(c), *f.number,
                                             kinds[c].footer ? kinds[c].footer : bold));
            } else if (!f.text.isEmpty()) {
                const QByteArray t = f.text.toUtf8();
                check(worksheet_write_string(ws, row, lxw_col_t(c), t.constData(), bold));
            }
        }
    }

    // The workbook is closed even after an error or cancellation so its memory and temporary files
    // are released; a closing error counts only when no earlier one was recorded.
    const lxw_error closed = workbook_close(wb);
    if (e == LXW_NO_ERROR)
        e = closed;
    if (e != LXW_NO_ERROR) {
        QFile::remove(path);
        XlsxFailed(path, e);
    }
    if (cancelled) {
        QFile::remove(path);
        return false;
    }
    // The final report of rows done out of rows ignores the callback's answer.
    if (progress)
        progress(rows, rows);
    return true;
}

// QueryExportSource ------------------------------------------------------------------------

QVector<ExportFooterCell> ReportFooter(const ReportDef& def, const ExportSource& source) {
    // One cell per report column: Text gives the column's footer text, Count the row count, and
    // Sum adds only values stored as numbers (12.5, Null and 7.5 give 20). Every number also gets
    // its text in the footer format; when no column has a footer, an empty vector means no footer
    // row.
    bool any = false;
    QVector<ExportFooterCell> out;
    const int rows = source.rowCount();
    for (int c = 0; c < def.columns.size(); ++c) {
        const ReportColumn& col = def.columns[c];
        ExportFooterCell cell;
        switch (col.footer) {
        case ReportColumn::Footer::None:
            break;
        case ReportColumn::Footer::Text:
            cell.text = col.footerText;
            break;
        case ReportColumn::Footer::Count:
            cell.number = rows;
            break;
        case ReportColumn::Footer::Sum: {
            double sum = 0;
            for (int r = 0; r < rows; ++r)
                if (const QVariant v = source.value(r, c); IsNumberVariant(v))
                    sum += v.toDouble();
            cell.number = sum;
            break;
        }
        }
        if (cell.number)
            cell.text = DisplayFormat(col.footerFormat).number(*cell.number);
        any = any || col.footer != ReportColumn::Footer::None;
        out << cell;
    }
    return any ? out : QVector<ExportFooterCell>{};
}

// Field names are looked up once here; a column whose field the query lacks maps to -1 and its
// value is always Null.
QueryExportSource::QueryExportSource(const ReportDef& def, const Query& q) : m_def(def), m_q(q) {
    for (const ReportColumn& c : def.columns) {
        m_field << q.fieldIndex(c.field);
        m_format << DisplayFormat(c.format);
    }
}

QVector<ExportColumn> QueryExportSource::columns() const {
    QVector<ExportColumn> out;
    for (const ReportColumn& c : m_def.columns)
        out.append({c.caption, c.format, c.width});
    return out;
}

int QueryExportSource::rowCount() const {
    return m_q.recordCount();
}

QVariant QueryExportSource::value(int row, int column) const {
    const int f = m_field[column];
    return f >= 0 ? m_q.rows()[row][f] : QVariant();
}

QString QueryExportSource::text(int row, int column) const {
    return m_format[column].text(value(row, column));
}

QVector<ExportFooterCell> QueryExportSource::footer() const {
    return ReportFooter(m_def, *this);
}

// def and rows are kept as references, so both must outlive this source.
RowsExportSource::RowsExportSource(const ReportDef& def, const QVector<QVector<QVariant>>& rows)
    : m_def(def), m_rows(rows) {
    for (const ReportColumn& c : def.columns)
        m_format << DisplayFormat(c.format);
}

QVector<ExportColumn> RowsExportSource::columns() const {
    QVector<ExportColumn> out;
    for (const ReportColumn& c : m_def.columns)
        out.append({QString(c.caption).replace(u'|', u' '), c.format, c.width}); // two-level titles as the grid exports them
    return out;
}

int RowsExportSource::rowCount() const {
    return int(m_rows.size());
}

QVariant RowsExportSource::value(int row, int column) const {
    const QVector<QVariant>& r = m_rows[row];
    // A row shorter than the column list yields Null for the missing columns.
    return column < r.size() ? r[column] : QVariant();
}

QString RowsExportSource::text(int row, int column) const {
    return m_format[column].text(value(row, column));
}

QVector<ExportFooterCell> RowsExportSource::footer() const {
    return ReportFooter(m_def, *this);
}

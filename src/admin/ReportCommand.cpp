// "tallo-admin report NAME": any report of the program from the command line,
// read from the same description (and so the same query and columns) as its
// window. CSV (UTF-8 with BOM, the grid's captions, cells as the grid shows
// them) to standard output or a file, or an Excel workbook.

#include "admin/AdminCommands.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "reports/ReportCatalog.h"
#include "reports/TableExport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <unistd.h>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
// Exit code for a wrong command line, kept distinct from a failed run.
constexpr int kUsage = 2;

// Writes the message and the hint to err and returns kUsage, so each check in AdminReport can end
// with a single return statement.
int Usage(QTextStream& err, const QString& message) {
    err << message << Qt::endl
        << QStringLiteral("运行 tallo-admin report 查看报表和参数 / run \"tallo-admin report\" for the reports")
        << Qt::endl;
    return kUsage;
}

// Anything not in exactly this form, or a day that does not exist, gives an invalid QDate, which
// the caller rejects.
QDate ParseDay(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Percent done of a computed report on a terminal's standard error; nothing
// when it is piped or redirected.
ReportProgress TerminalProgress(QTextStream& err) {
    // A stream that writes into a QString, or a standard error that is not a terminal, gets an
    // empty ReportProgress, meaning no callback.
    if (err.string() || !isatty(STDERR_FILENO))
        return {};
    // err is captured by reference, so the stream must outlive the report's computation. Because
    // last starts at -1, the first percent is always printed and repeats are skipped.
    return [&err, last = -1](int percent) mutable {
        if (percent == last)
            return;
        last = percent;
        // The carriage return moves back to the start of the line, so each percent overwrites the
        // last one. At 100 a newline ends the line.
        err << QStringLiteral("\r计算进度 %1%").arg(percent);
        if (percent >= 100)
            err << u'\n';
        err.flush();
    };
}

} // namespace

// Lists every report in AllReports with its name padded to 18 columns, followed by its filters. A
// filter shows its caption when it has no help text.
QString ReportUsage() {
    QString s = QStringLiteral(
        "用法 Usage: tallo-admin report 报表名 NAME [--from YYYY-MM-DD] [--to YYYY-MM-DD] [条件 filters]\n"
        "                          [--format csv|xlsx] [--out 文件 FILE]\n"
        "  日期缺省时与报表窗口相同（今天，或本月一日到今天）；csv 缺省输出到标准输出；xlsx 须给出 --out。\n"
        "  dates default as in the window; csv goes to standard output unless --out is given; xlsx needs --out.\n"
        "\n报表 Reports:\n");
    for (const ReportDef& d : AllReports()) {
        s += QStringLiteral("  %1%2\n").arg(d.name.leftJustified(18), d.caption);
        for (const ReportFilter& f : d.filters)
            s += QStringLiteral("      --%1 %2\n").arg(f.name.leftJustified(10), f.help.isEmpty() ? f.caption : f.help);
    }
    return s;
}

// args[0] names the report and the rest are options. An empty args prints the usage text and
// succeeds. Each error returns kUsage before any query runs.
int AdminReport(TdmMain& dm, const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        out << ReportUsage();
        return kOk;
    }
    const ReportDef* def = FindReport(args.first());
    if (!def)
        return Usage(err, QStringLiteral("没有这个报表：%1 / no such report").arg(args.first()));

    // The dates start at the window's defaults: the report's own start date for today, ending
    // today.
    const QDate today = QDate::currentDate();
    ReportParams p;
    p.from = def->defaultFrom(today);
    p.to = today;
    QString format = QStringLiteral("csv");
    QString outPath;
    for (int i = 1; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        if (!opt.startsWith(QLatin1String("--")))
            return Usage(err, QStringLiteral("report 不认识的参数：%1 / unknown argument").arg(opt));
        // Takes the "--format=xlsx" form as opt "--format" and value "xlsx". Without '=', the next
        // argument is taken as the value even when it starts with "--".
        const qsizetype eq = opt.indexOf(u'=');
        if (eq > 0) {
            value = opt.mid(eq + 1);
            opt = opt.left(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return Usage(err, QStringLiteral("%1 后面需要一个值 / %1 needs a value").arg(opt));
        }
        const QString name = opt.mid(2);
        if (name == QLatin1String("from") || name == QLatin1String("to")) {
            const QDate d = ParseDay(value);
            if (!d.isValid())
                return Usage(err, QStringLiteral("%1 应为日期 YYYY-MM-DD：%2 / %1 must be a date").arg(opt, value));
            (name == QLatin1String("from") ? p.from : p.to) = d;
        } else if (name == QLatin1String("format")) {
            if (value != QLatin1String("csv") && value != QLatin1String("xlsx"))
                return Usage(err, QStringLiteral("--format 应为 csv 或 xlsx：%1 / --format is csv or xlsx").arg(value));
            format = value;
        } else if (name == QLatin1String("out")) {
            if (value.isEmpty())
                return Usage(err, QStringLiteral("--out 后面需要文件名 / --out needs a file name"));
            outPath = value;
        } else if (def->filter(name)) {
            if (!value.isEmpty())
                p.values.insert(name, value);
        } else {
            return Usage(err, QStringLiteral("报表 %1 没有条件 %2 / report %1 has no filter %2").arg(def->name, opt));
        }
    }
    // Checked after the loop, because --format and --out may come in either order.
    if (format == QLatin1String("xlsx") && outPath.isEmpty())
        return Usage(err, QStringLiteral("xlsx 须用 --out 指定文件 / xlsx needs --out FILE"));

    // Computed reports are worked out in memory; the others' CSV is written while the statement steps.
    ReportRows computed;
    std::unique_ptr<ExportSource> computedSource;
    // A computed report runs once, with progress shown, before anything is written. Its rows then
    // feed both CSV and xlsx.
    if (def->compute) {
        computed = def->compute(p, TerminalProgress(err));
        computedSource = std::make_unique<RowsExportSource>(*def, computed);
    }
    // The notice goes to err, so it never mixes with CSV written to standard output.
    if (def->notice)
        if (const QString n = def->notice(p); !n.isEmpty())
            err << n << Qt::endl;
    // Both branches return the number of rows written, which the file branch reports back to the
    // user.
    auto writeCsv = [&](QIODevice& device) {
        if (computedSource) {
            WriteCsv(device, *computedSource);
            return computedSource->rowCount();
        }
        return WriteReportCsv(device, dm.conn, *def, p);
    };

    if (format == QLatin1String("xlsx")) {
        // q lives in this scope as long as querySource, which reads from it.
        Query q(dm.conn);
        std::unique_ptr<ExportSource> querySource;
        const ExportSource* source = computedSource.get();
        if (!source) {
            OpenReport(*def, q, p);
            querySource = std::make_unique<QueryExportSource>(*def, q);
            source = querySource.get();
        }
        const QString path = XlsxFileName(outPath);
        WriteXlsx(path, def->printTitle, *source);
        out << QStringLiteral("已导出 %1 行：%2").arg(source->rowCount()).arg(QDir::toNativeSeparators(path))
            << Qt::endl;
        return kOk;
    }
    if (!outPath.isEmpty()) {
        // QSaveFile replaces the target only on commit, so an existing file stays intact when
        // writing fails. Failures throw FileError rather than returning kFailed.
        QSaveFile file(outPath);
        if (!file.open(QIODevice::WriteOnly))
            throw FileError(QStringLiteral("无法写入文件%1(%2)").arg(QDir::toNativeSeparators(outPath), file.errorString()));
        const int rows = writeCsv(file);
        if (!file.commit())
            throw FileError(QStringLiteral("无法写入文件%1(%2)").arg(QDir::toNativeSeparators(outPath), file.errorString()));
        out << QStringLiteral("已导出 %1 行：%2").arg(rows).arg(QDir::toNativeSeparators(outPath)) << Qt::endl;
        return kOk;
    }
    // Flushes first, so text already queued on out reaches the device before the CSV bytes.
    out.flush();
    // When out wraps a device, the CSV bytes go straight to it. When out writes into a string, the
    // CSV is built in a buffer and decoded as UTF-8 into that string.
    if (QIODevice* device = out.device(); device && !out.string()) {
        writeCsv(*device);
        if (auto* f = qobject_cast<QFileDevice*>(device))
            f->flush();
    } else {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        writeCsv(buffer);
        out << QString::fromUtf8(buffer.data());
    }
    return kOk;
}

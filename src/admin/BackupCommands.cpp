// "tallo-admin backup" and "tallo-admin restore": the same code as the backup
// and restore windows (lib/Backup.h), for cron jobs and shops without a screen.

#include "admin/AdminCommands.h"

#include "app/MainDM.h"
#include "lib/Backup.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Prints the message with a pointer to the help text and returns kUsage, so callers can write
// return Usage(...).
int Usage(QTextStream& err, const QString& message) {
    err << message << Qt::endl
        << QStringLiteral("运行 tallo-admin help 查看用法 / run \"tallo-admin help\" for usage") << Qt::endl;
    return kUsage;
}

// Progress on a terminal only: "\r备份进度 37%"; nothing when the stream is a
// string or standard error is piped.
ProgressFn TerminalProgress(QTextStream& err, const QString& label) {
    // A stream with a string() target writes into a QString, so carriage-return progress would
    // only clutter it. When standard error is not a terminal, an empty function is returned
    // instead.
    if (err.string() || !isatty(STDERR_FILENO))
        return {};
    // err is captured by reference, so the returned function must not outlive the stream. last
    // starts at -1, so the first report, even 0%, is printed and repeated percentages are skipped.
    return [&err, label, last = -1](int percent) mutable {
        if (percent == last)
            return;
        last = percent;
        err << u'\r' << label << u' ' << percent << u'%';
        // At 100% a newline ends the line that was rewritten by each \r, so later output starts on
        // a fresh line.
        if (percent >= 100)
            err << u'\n';
        err.flush();
    };
}

} // namespace

int AdminBackup(const QString& dbPath, const QStringList& args, QTextStream& out, QTextStream& err) {
    QString dir;
    // Accepts "--dir DIR" and "--dir=DIR"; a later --dir wins. A trailing "--dir" with nothing
    // after it matches neither test and is reported as an unknown argument.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i].startsWith(QLatin1String("--dir=")))
            dir = args[i].mid(6);
        else
            return Usage(err, QStringLiteral("backup 不认识的参数：%1 / unknown argument").arg(args[i]));
        // "--dir=" with nothing after it gives an empty dir. That is a usage error rather than a
        // quiet fallback to the saved directory.
        if (dir.isEmpty())
            return Usage(err, QStringLiteral("--dir 后面需要目录 / --dir needs a directory"));
    }
    if (dir.isEmpty())
        dir = SavedBackupDir();
    // A non-empty refusal text means the directory is not used. It is printed with the native path
    // and gives exit code 1, not a usage error.
    const QString refusal = BackupDirRefusal(dir);
    if (!refusal.isEmpty()) {
        err << refusal << QStringLiteral("：") << QDir::toNativeSeparators(dir) << Qt::endl;
        return kFailed;
    }
    try {
        const QString archive =
            BackupDatabase(dbPath, dir, QDateTime::currentDateTime(), TerminalProgress(err, QStringLiteral("备份进度")));
        out << QStringLiteral("备份成功，文件名为：") << QDir::toNativeSeparators(archive) << Qt::endl;
        return kOk;
    } catch (const std::exception& e) {
        err << QStringLiteral("备份失败(") << ErrorText(e) << u')' << Qt::endl;
        return kFailed;
    }
}

// Reads at most 31 characters from standard input. End of input or a read error counts as no. Only
// the first character decides, so "yes" and "Y" both accept and an empty line refuses. The flush
// is needed because the prompt has no newline.
bool AskOnTerminal(const QString& question, QTextStream& err) {
    err << question << QStringLiteral(" [y/N] ");
    err.flush();
    char line[32] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    return line[0] == 'y' || line[0] == 'Y';
}

int AdminRestore(const QString& dbPath, const QStringList& args, QTextStream& out, QTextStream& err,
                 const std::function<bool(const QString&)>& confirm) {
    QString file;
    bool yes = false;
    // "--yes" or "-y" may appear anywhere. Any other argument starting with '-' is rejected. The
    // first plain argument is the archive, and a second one is a usage error.
    for (const QString& a : args) {
        if (a == QLatin1String("--yes") || a == QLatin1String("-y"))
            yes = true;
        else if (a.startsWith(u'-'))
            return Usage(err, QStringLiteral("restore 不认识的参数：%1 / unknown argument").arg(a));
        else if (file.isEmpty())
            file = a;
        else
            return Usage(err, QStringLiteral("restore 只能恢复一个备份文件 / restore takes one file"));
    }
    if (file.isEmpty())
        return Usage(err, QStringLiteral("restore 需要备份文件 / restore needs a backup file"));
    // The file is checked before any question is asked, so nobody is asked to confirm restoring a
    // file that is not there.
    if (!QFileInfo(file).isFile()) {
        err << QStringLiteral("文件不存在：") << QDir::toNativeSeparators(file) << Qt::endl;
        return kFailed;
    }
    if (!yes) {
        // A caller without a confirm function, such as a non-interactive run, must pass --yes.
        if (!confirm)
            return Usage(err, QStringLiteral("恢复会取代当前的全部数据：无人确认时请加 --yes / "
                                             "restoring replaces all current data: add --yes to confirm"));
        if (!confirm(RestoreQuestionText(QFileInfo(file).absoluteFilePath()))) {
            err << QStringLiteral("已取消，数据没有改变") << Qt::endl;
            return kFailed;
        }
    }
    try {
        // Prepare works only on the archive and reports progress. Install then replaces the
        // database at dbPath and runs the callback. An exception from either step is reported as
        // leaving the current data as it was.
        RestoreJob job(file, dbPath);
        job.Prepare(TerminalProgress(err, QStringLiteral("恢复进度")));
        // Opened as the program opens it at start: brought up to date, then closed.
        job.Install([&dbPath] {
            // dm is local to the callback, so its connection ends when the callback returns.
            TdmMain dm;
            dm.Connect(dbPath);
        });
    } catch (const std::exception& e) {
        err << QStringLiteral("恢复失败(") << ErrorText(e) << QStringLiteral(")，当前数据没有改变") << Qt::endl;
        return kFailed;
    }
    // The success message names the absolute database path and is written only after Install
    // returned without throwing.
    out << kRestoreDoneText << QStringLiteral("：") << QDir::toNativeSeparators(QFileInfo(dbPath).absoluteFilePath())
        << Qt::endl;
    return kOk;
}

#pragma once

// The commands of tallo-admin. Each writes its normal output to out, its
// errors to err, and returns the process exit code: 0 success, 1 failure,
// 2 wrong usage. Database errors escape as exceptions (SqlError) to
// RunAdmin, which prints them and returns 1.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <utility>

class TdmMain;

// Parses the command line (without the program name) and runs the command.
int RunAdmin(const QStringList& args, QTextStream& out, QTextStream& err);
QString AdminUsage();

// "init [--force]": the delivered database at path.
int AdminInit(const QString& path, bool force, QTextStream& out, QTextStream& err);

// "demo": a sample shop with bills up to endDate, all in one transaction;
// bills later than now are left out. Refuses a database that already holds
// master data or bills.
int AdminDemo(TdmMain& dm, const QDate& endDate, const QDateTime& now, QTextStream& out, QTextStream& err);

// "sql": one Jet-dialect statement with name=value parameters bound as text.
using SqlBinds = QList<std::pair<QString, QString>>;
int AdminSql(TdmMain& dm, const QString& statement, const SqlBinds& binds, QTextStream& out,
             QTextStream& err);

// "pinyin": the empty help codes of goods and suppliers filled from their names.
int AdminPinyin(TdmMain& dm, QTextStream& out, QTextStream& err);

// "check": integrity, schema, delivered rows and stock counters against bills.
int AdminCheck(TdmMain& dm, QTextStream& out, QTextStream& err);

// "migrate --to URI [--force]": the shop of the database file filePath copied
// into an empty PostgreSQL database and checked there.
int AdminMigrate(const QString& filePath, const QStringList& args, QTextStream& out, QTextStream& err);
QString MigrateUsage();

// "report NAME [--from D] [--to D] [--filter value ...] [--format csv|xlsx] [--out FILE]":
// a report of the program, from the same description as its window. Without
// a name: the list of reports and their filters.
int AdminReport(TdmMain& dm, const QStringList& args, QTextStream& out, QTextStream& err);
QString ReportUsage();
// "backup [--dir DIR]": a backup archive of the database at dbPath in DIR (default:
// the backup window's directory), taken while the program and tills keep running.
int AdminBackup(const QString& dbPath, const QStringList& args, QTextStream& out, QTextStream& err);

// "restore FILE [--yes]": the archive checked and put in place of the database at
// dbPath, which is then opened as the program opens it. Without --yes, confirm is
// asked the question (no confirm: refused as a usage error). A refusal leaves the
// current data unchanged.
int AdminRestore(const QString& dbPath, const QStringList& args, QTextStream& out, QTextStream& err,
                 const std::function<bool(const QString&)>& confirm);
// Asks on the terminal; true for "y".
bool AskOnTerminal(const QString& question, QTextStream& err);

// Command line of tallo-admin: options, dispatch, exit codes.

#include "admin/AdminCommands.h"
#include "admin/CostCommands.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "lib/MyFun.h"
#include "reports/ReportCatalog.h"

#include <QFileInfo>
#include <optional>
#include <unistd.h>

namespace {

// Exit codes shared by every command, matching the exit-status line of the help text: 0 on
// success, 1 when a command or the connection fails, 2 for a usage error such as an unknown
// command or a malformed argument.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Writes the message and a pointer to the help command, then returns kUsage so that callers can
// end with `return UsageError(...)`.
int UsageError(QTextStream& err, const QString& message) {
    err << message << Qt::endl
        << QStringLiteral("运行 tallo-admin help 查看用法 / run \"tallo-admin help\" for usage") << Qt::endl;
    return kUsage;
}

// The operator whose name the bills written here carry: the built-in one.
void LogInBuiltInOperator(TdmMain& dm) {
    // The defaults are set before the lookup, so "admin" stays the name when operator 001 has no
    // row or its name reads as empty.
    CurOperNo = QStringLiteral("001");
    CurOperName = QStringLiteral("admin");
    Query q(dm.conn);
    q.setSql(QStringLiteral("select opername from operator where operno=:operno"));
    q.bind(QStringLiteral("operno"), CurOperNo);
    q.open();
    if (!q.isEmpty() && !VariantToStr(q.field(0)).isEmpty())
        CurOperName = VariantToStr(q.field(0));
}

// With no --end argument, end stays at the current date.
struct DemoOptions {
    QDate end = QDate::currentDate();
};

// Each argument must be "--end VALUE" or "--end=VALUE". A bare "--end" in last place has no value
// and falls to the unknown-argument branch. When --end is given twice, both values are checked and
// the last one is kept. An empty list yields today.
std::optional<DemoOptions> ParseDemo(const QStringList& args, QTextStream& err) {
    DemoOptions o;
    for (int i = 0; i < args.size(); ++i) {
        QString value;
        if (args[i] == QLatin1String("--end") && i + 1 < args.size())
            value = args[++i];
        else if (args[i].startsWith(QLatin1String("--end=")))
            value = args[i].mid(6);
        else {
            UsageError(err, QStringLiteral("demo 不认识的参数：%1 / unknown argument").arg(args[i]));
            return std::nullopt;
        }
        // The value must parse in the yyyy-MM-dd format, and a date later than today is refused,
        // so demo bills never run past the current date.
        o.end = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!o.end.isValid() || o.end > QDate::currentDate()) {
            UsageError(err, QStringLiteral("--end 应为不晚于今天的日期 yyyy-MM-dd：%1 / --end must be a date "
                                           "not after today")
                                .arg(value));
            return std::nullopt;
        }
    }
    return o;
}

// The first argument is the statement and each later one is a bind. For example, "p=DW" and
// ":p=DW" both bind p to "DW". Only the first '=' splits, so "a=b=c" binds a to "b=c", and "p="
// binds an empty value. An argument with no '=' or with nothing before it gives an empty name and
// is rejected.
std::optional<std::pair<QString, SqlBinds>> ParseSql(const QStringList& args, QTextStream& err) {
    if (args.isEmpty() || args.first().trimmed().isEmpty()) {
        UsageError(err, QStringLiteral("sql 需要一条语句 / sql needs a statement"));
        return std::nullopt;
    }
    SqlBinds binds;
    for (int i = 1; i < args.size(); ++i) {
        const qsizetype eq = args[i].indexOf(u'=');
        QString name = eq > 0 ? args[i].left(eq) : QString();
        if (name.startsWith(u':'))
            name.remove(0, 1);
        if (name.isEmpty()) {
            UsageError(err,
                       QStringLiteral("参数应写成 名称=值：%1 / parameters are name=value").arg(args[i]));
            return std::nullopt;
        }
        binds.append({name, args[i].mid(eq + 1)});
    }
    return std::pair{args.first(), binds};
}

} // namespace

// Printed for an empty command line and for help, --help and -h; the text is bilingual, in Chinese
// and English.
QString AdminUsage() {
    return QStringLiteral(
        "tallo-admin — Tallo进销存管理系统 命令行工具 / command-line companion\n"
        "\n"
        "用法 Usage: tallo-admin <命令 command> [参数 arguments] [--db 路径 PATH|URI]\n"
        "\n"
        "命令 Commands:\n"
        "  init [--force]             新建数据库（文件已存在时须加 --force 覆盖）\n"
        "                             create the delivered database (--force overwrites an existing file)\n"
        "  demo [--end YYYY-MM-DD]    "
        "向新建的数据库加入演示数据：类别、商品、厂商、会员、期初余额和几周的单据\n"
        "                             (截止到今天或 --end 指定的日期)\n"
        "                             add a sample shop to a new database: categories, goods, suppliers,\n"
        "                             members, opening stock and a few weeks of bills up to today (or "
        "--end)\n"
        "  sql \"<语句>\" [名称=值 ...]  执行一条 SQL 语句并输出结果（制表符分隔，首行为字段名）\n"
        "                             run one SQL statement; rows are printed tab-separated under a header;\n"
        "                             :name parameters are bound from name=value\n"
        "  check                      检查数据库：完整性、表结构、系统数据、库存计数与单据是否一致\n"
        "                             check integrity, schema, delivered rows and stock counters against "
        "bills\n"
        "  cost [--month YYYY-MM] [--method 0|1|2]\n"
        "                             计算月成本 / calculate the cost of a month\n"
        "  reorganise                 库存整理：按单据重算库存计数 / rebuild the stock counters from the "
        "bills\n"
        "  pinyin                     按名称补全商品和厂商的空拼音简码 / fill the empty help codes of goods\n"
        "                             and suppliers from their names (typed codes are kept)\n"
        "  report [NAME] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [条件 filters] [--format csv|xlsx] [--out FILE]\n"
        "                             输出报表（与报表窗口的行相同）；不带报表名时列出报表和条件\n"
        "                             print a report (the rows of its window); without NAME: the reports\n"
        "  backup [--dir DIR]         数据备份：在目录中写入 jxc_ls_yyyyMMdd_HHmmss.bak（程序和收银机可继续使用）\n"
        "                             write a backup archive into DIR (default: the backup window's directory)\n"
        "  restore FILE [--yes]       数据恢复：检查备份文件后取代当前数据库（无人确认时须加 --yes）\n"
        "                             check a backup archive and put it in place of the database\n"
        "  migrate --to URI [--force] 把 --db 数据库文件中的店铺复制到空的 PostgreSQL 数据库并核对\n"
        "                             copy the shop of the --db file into an empty PostgreSQL database\n"
        "                             and check the copy (row counts, counters, check)\n"
        "  help                       显示本说明 / show this help\n"
        "\n"
        "选项 Options:\n"
        "  --db PATH                  数据库文件，默认为 jxct.ini 选定的数据库或程序目录下的 data/vendra.db\n"
        "                             database file (default: the database jxct.ini chooses, else\n"
        "                             data/vendra.db beside the program)\n"
        "  --db URI                   PostgreSQL 数据库（libpq 地址，密码放在 .pgpass 中）\n"
        "                             a PostgreSQL database as a libpq URI, for instance\n"
        "                             postgresql://user@/shop?host=/run/postgresql&port=5432\n"
        "                             (init 时数据库须已建好且为空 / init needs an existing empty database;\n"
        "                             backup 和 restore 只用于数据库文件 / backup and restore: files only)\n"
        "\n"
        "示例 Example:\n"
        "  tallo-admin sql \"select iif(isnull(pvalue),'',pvalue) as v from params where pcode=:p\" p=DW\n"
        "\n"
        "退出码 Exit status: 0 成功 success, 1 失败 failure, 2 用法错误 usage error\n");
}

// A server URI skips the existence check and passes force straight to CreateDeliveredDatabase. A
// file that already exists without --force is reported as a failure (exit 1), not as a usage
// error.
int AdminInit(const QString& path, bool force, QTextStream& out, QTextStream& err) {
    if (Connection::isServerUri(path)) {
        CreateDeliveredDatabase(path, force);
        out << QStringLiteral("已创建数据库：%1").arg(Connection::uriForDisplay(path)) << Qt::endl;
        return kOk;
    }
    if (QFileInfo::exists(path) && !force) {
        err << QStringLiteral("数据库文件已存在：%1；如要重建（现有数据将全部丢失）请加 --force").arg(path)
            << Qt::endl
            << QStringLiteral("database file exists; use --force to overwrite it") << Qt::endl;
        return kFailed;
    }
    CreateDeliveredDatabase(path, force);
    out << QStringLiteral("已创建数据库：%1").arg(QFileInfo(path).absoluteFilePath()) << Qt::endl;
    return kOk;
}

// --db is taken out first wherever it appears, so it may come before or after the command, and the
// other arguments keep their order in rest. When --db appears more than once, the last one wins.
int RunAdmin(const QStringList& argv, QTextStream& out, QTextStream& err) {
    QString dbPath;
    QStringList rest;
    for (int i = 0; i < argv.size(); ++i) {
        const QString& a = argv[i];
        if (a == QLatin1String("--db") || a.startsWith(QLatin1String("--db="))) {
            if (a == QLatin1String("--db"))
                dbPath = i + 1 < argv.size() ? argv[++i] : QString();
            else
                dbPath = a.mid(5);
            // Covers both a trailing "--db" and "--db=" with nothing after it.
            if (dbPath.isEmpty())
                return UsageError(err, QStringLiteral("--db 后面需要数据库文件路径或 postgresql:// 地址 / --db needs "
                                                      "a path or a URI"));
        } else {
            rest << a;
        }
    }

    // Running with no command at all prints the help and succeeds.
    if (rest.isEmpty()) {
        out << AdminUsage();
        return kOk;
    }
    const QString command = rest.takeFirst();
    if (command == QLatin1String("help") || command == QLatin1String("--help") ||
        command == QLatin1String("-h")) {
        out << AdminUsage();
        return kOk;
    }
    // Any std::exception thrown from here on, including one from DatabaseTarget, becomes an error
    // message and exit code 1.
    try {
        if (dbPath.isEmpty())
            dbPath = DatabaseTarget();
        // This refusal comes before any command-specific parsing, so backup or restore against a
        // PostgreSQL URI fails even when its other arguments are wrong.
        if (Connection::isServerUri(dbPath) &&
            (command == QLatin1String("backup") || command == QLatin1String("restore"))) {
            err << QStringLiteral("PostgreSQL 数据库请用 pg_dump 备份、pg_restore 恢复；%1 只用于数据库文件").arg(command)
                << Qt::endl
                << QStringLiteral("back up a PostgreSQL database with pg_dump and restore it with pg_restore; "
                                  "%1 works on database files only")
                       .arg(command)
                << Qt::endl;
            return kFailed;
        }

        // init accepts only --force and never opens a TdmMain connection here.
        if (command == QLatin1String("init")) {
            bool force = false;
            for (const QString& a : std::as_const(rest)) {
                if (a == QLatin1String("--force"))
                    force = true;
                else
                    return UsageError(err, QStringLiteral("init 不认识的参数：%1 / unknown argument").arg(a));
            }
            return AdminInit(dbPath, force, out, err);
        }
        if (command == QLatin1String("migrate"))
            return AdminMigrate(dbPath, rest, out, err);
        // Backup and restore open the database themselves (a restore may replace a damaged one).
        if (command == QLatin1String("backup"))
            return AdminBackup(dbPath, rest, out, err);
        // confirm stays empty when standard input is not a terminal; on a terminal it asks the
        // question through AskOnTerminal, writing to err.
        if (command == QLatin1String("restore")) {
            std::function<bool(const QString&)> confirm;
            if (isatty(STDIN_FILENO))
                confirm = [&err](const QString& q) { return AskOnTerminal(q, err); };
            return AdminRestore(dbPath, rest, out, err, confirm);
        }

        static const QStringList withDatabase = {QStringLiteral("demo"), QStringLiteral("sql"),
                                                 QStringLiteral("check"), QStringLiteral("cost"),
                                                 QStringLiteral("reorganise"), QStringLiteral("pinyin"),
                                                 QStringLiteral("report")};
        // A name outside this list is a usage error, and one starting with '-', such as
        // "--version", is reported as an unknown option.
        if (!withDatabase.contains(command)) {
            if (command.startsWith(u'-'))
                return UsageError(err, QStringLiteral("不认识的选项：%1 / unknown option").arg(command));
            return UsageError(err, QStringLiteral("不认识的命令：%1 / unknown command").arg(command));
        }

        // Arguments are checked before the database is opened.
        std::optional<DemoOptions> demo;
        std::optional<std::pair<QString, SqlBinds>> sql;
        // These checks run before the connection, so a bad argument to demo or sql, a missing or
        // unknown report name, or any argument to check or pinyin exits with 2 without touching
        // the database. "report" with no name lists the reports and succeeds. The arguments of
        // cost, reorganise and report itself pass on unchecked to their commands.
        if (command == QLatin1String("demo")) {
            demo = ParseDemo(rest, err);
            if (!demo)
                return kUsage;
        } else if (command == QLatin1String("sql")) {
            sql = ParseSql(rest, err);
            if (!sql)
                return kUsage;
        } else if (command == QLatin1String("report") && rest.isEmpty()) {
            out << ReportUsage();
            return kOk;
        } else if (command == QLatin1String("report") && !FindReport(rest.first())) {
            return UsageError(err, QStringLiteral("没有这个报表：%1 / no such report").arg(rest.first()));
        } else if ((command == QLatin1String("check") || command == QLatin1String("pinyin")) && !rest.isEmpty()) {
            return UsageError(err,
                              QStringLiteral("%1 不认识的参数：%2 / unknown argument").arg(command, rest.first()));
        }

        // Only an SqlError from Connect gets the connection-failure text here; any other exception
        // reaches the outer catch.
        TdmMain dm;
        try {
            dm.Connect(dbPath);
        } catch (const SqlError& e) {
            err << ConnectFailedText(e.message()) << Qt::endl;
            return kFailed;
        }
        // The global points at this local object for the rest of the call.
        dmMain = &dm;

        // check, sql and report run before an operator is set, so CurOperNo and CurOperName are
        // left untouched for them.
        if (command == QLatin1String("check"))
            return AdminCheck(dm, out, err);
        if (command == QLatin1String("sql"))
            return AdminSql(dm, sql->first, sql->second, out, err);
        if (command == QLatin1String("report"))
            return AdminReport(dm, rest, out, err);

        // The remaining four commands (demo, cost, pinyin and reorganise) run with the built-in
        // operator logged in.
        LogInBuiltInOperator(dm);
        if (command == QLatin1String("demo"))
            return AdminDemo(dm, demo->end, QDateTime::currentDateTime(), out, err);
        if (command == QLatin1String("cost"))
            return AdminCost(dm, rest, out, err);
        if (command == QLatin1String("pinyin"))
            return AdminPinyin(dm, out, err);
        // reorganise is the only name in withDatabase not dispatched above, so it is the one that
        // reaches this line.
        return AdminReorganise(dm, rest, out, err);
    } catch (const std::exception& e) {
        err << ErrorText(e) << Qt::endl;
        return kFailed;
    }
}

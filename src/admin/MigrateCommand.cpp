// "tallo-admin migrate --db FILE --to URI [--force]": moves a shop kept in a
// database file onto a PostgreSQL server, for several tills on one database.
//
//  1. the target gets the schema (tallo-admin init's; refused when it already
//     holds our tables, unless --force);
//  2. in one transaction every table the two have in common is emptied of the
//     delivered rows and filled with the file's rows, column by column as
//     named, and each AutoNumber counter continues where the file's stood;
//  3. the copy is checked: the row count of every table and the position of
//     every counter against the file, then "tallo-admin check" on the target.
//
// The file is only read (besides the update-on-open every program run makes).

#include "admin/AdminCommands.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/MyFun.h"

#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kRowsRead = 2000;    // rows of the file in memory at a time
constexpr int kRowsAStatement = 100; // rows of one insert on the server

QStringList Column0(Connection& conn, const QString& sql, const QString& table = {}) {
    Query q(conn);
    q.setSql(sql);
    if (!table.isEmpty())
        q.bind(QStringLiteral("t"), table);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).toString().toLower();
    return out;
}

QStringList FileTables(Connection& file) {
    return Column0(file, QStringLiteral("select name from sqlite_master where type='table' and name not like "
                                        "'sqlite%' order by name"));
}

QStringList ServerTables(Connection& server) {
    return Column0(server, QStringLiteral("select table_name from information_schema.tables where "
                                          "table_schema=current_schema() and table_type='BASE TABLE' "
                                          "order by table_name"));
}

QStringList FileColumns(Connection& file, const QString& table) {
    return Column0(file, QStringLiteral("select name from pragma_table_info(:t)"), table);
}

QStringList ServerColumns(Connection& server, const QString& table) {
    return Column0(server,
                   QStringLiteral("select column_name from information_schema.columns where "
                                  "table_schema=current_schema() and table_name=:t order by ordinal_position"),
                   table);
}

// The AutoNumber column of a server table ("" when none).
QString IdentityColumn(Connection& server, const QString& table) {
    const QStringList c = Column0(server,
                                  QStringLiteral("select column_name from information_schema.columns where "
                                                 "table_schema=current_schema() and table_name=:t and "
                                                 "is_identity='YES'"),
                                  table);
    return c.isEmpty() ? QString() : c.first();
}

qlonglong FileScalar(Connection& file, const QString& sql, const QString& table = {}) {
    Query q(file);
    q.setSql(sql);
    if (!table.isEmpty())
        q.bind(QStringLiteral("t"), table);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).toLongLong();
}

QString Quoted(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Runs a statement of the server's own dialect with positional values.
void ServerExec(Connection& server, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(server.database());
    if (!q.prepare(sql))
        throw SqlError::fromQt(q.lastError(), sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw SqlError::fromQt(q.lastError(), sql);
}

// The first value of a statement of the server's own dialect.
QVariant ServerValue(Connection& server, const QString& sql) {
    QSqlQuery q(server.database());
    if (!q.exec(sql) || !q.next())
        throw SqlError::fromQt(q.lastError(), sql);
    return q.value(0);
}

qlonglong ServerScalar(Connection& server, const QString& sql) {
    return ServerValue(server, sql).toLongLong();
}

struct TableCopy {
    QString table;
    QStringList columns;  // copied, in the file's order
    QString identity;     // the server's AutoNumber column, if any
    qlonglong rows = 0;   // rows of the file
    qlonglong counter = 0; // where the file's AutoNumber stood (0: none)
};

// Copies one table inside the caller's transaction.
void CopyTable(Connection& file, Connection& server, TableCopy& t) {
    ServerExec(server, QStringLiteral("delete from ") + Quoted(t.table));
    QStringList quoted;
    for (const QString& c : std::as_const(t.columns))
        quoted << Quoted(c);
    const QString head = QStringLiteral("insert into ") + Quoted(t.table) + QStringLiteral(" (") +
                         quoted.join(u',') + QStringLiteral(") values ");
    const QString one = u'(' + QStringList(QList<QString>(t.columns.size(), QStringLiteral("?"))).join(u',') + u')';
    QHash<int, QString> statements; // rows in the statement -> text
    auto statementFor = [&](int rows) -> const QString& {
        auto it = statements.find(rows);
        if (it == statements.end())
            it = statements.insert(rows, head + QStringList(QList<QString>(rows, one)).join(u','));
        return *it;
    };

    QStringList bracketed;
    for (const QString& c : std::as_const(t.columns))
        bracketed << u'[' + c + u']';
    Query q(file);
    q.setFetchLimit(kRowsRead);
    q.setSql(QStringLiteral("select ") + bracketed.join(u',') + QStringLiteral(" from ") + t.table);
    q.open();
    for (;;) {
        const auto& rows = q.rows();
        for (qsizetype start = 0; start < rows.size(); start += kRowsAStatement) {
            const int n = int(std::min<qsizetype>(kRowsAStatement, rows.size() - start));
            QVariantList values;
            values.reserve(n * t.columns.size());
            for (int r = 0; r < n; ++r)
                for (const QVariant& v : rows[start + r])
                    values << v;
            ServerExec(server, statementFor(n), values);
        }
        t.rows += rows.size();
        if (!q.hasMore())
            break;
        q.dropRows();
        q.fetchMore(kRowsRead);
    }
    if (!t.identity.isEmpty()) {
        // The next number after the larger of the file's counter and the largest key.
        const qlonglong largest =
            ServerScalar(server, QStringLiteral("select coalesce(max(%1),0) from %2").arg(Quoted(t.identity), Quoted(t.table)));
        const qlonglong last = std::max(largest, t.counter);
        const QString seq = QStringLiteral("pg_get_serial_sequence('%1','%2')").arg(t.table, t.identity);
        ServerScalar(server, last > 0 ? QStringLiteral("select setval(%1, %2, true)").arg(seq).arg(last)
                                      : QStringLiteral("select setval(%1, 1, false)").arg(seq));
    }
}

} // namespace

QString MigrateUsage() {
    return QStringLiteral("用法 Usage: tallo-admin migrate --db 文件 FILE --to postgresql://… [--force]\n"
                          "  把数据库文件中的整个店铺复制到一个空的 PostgreSQL 数据库并核对\n"
                          "  copies the shop of a database file into an empty PostgreSQL database and checks the copy\n");
}

int AdminMigrate(const QString& filePath, const QStringList& args, QTextStream& out, QTextStream& err) {
    QString target;
    bool force = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--to") && i + 1 < args.size())
            target = args[++i];
        else if (a.startsWith(QLatin1String("--to=")))
            target = a.mid(5);
        else if (a == QLatin1String("--force"))
            force = true;
        else {
            err << QStringLiteral("migrate 不认识的参数：%1 / unknown argument").arg(a) << Qt::endl << MigrateUsage();
            return kUsage;
        }
    }
    if (!Connection::isServerUri(target)) {
        err << QStringLiteral("migrate 须用 --to 指定 PostgreSQL 数据库地址 / migrate needs --to URI") << Qt::endl
            << MigrateUsage();
        return kUsage;
    }
    if (Connection::isServerUri(filePath)) {
        err << QStringLiteral("migrate 的 --db 须是数据库文件 / --db must name a database file") << Qt::endl;
        return kUsage;
    }
    if (!QFileInfo::exists(filePath)) {
        err << QStringLiteral("数据库文件不存在：%1 / no such database file").arg(filePath) << Qt::endl;
        return kFailed;
    }

    Connection file;
    file.open(filePath);
    UpdateDatabase(file);

    // The schema first: refused when the target already holds our tables.
    CreateDeliveredDatabase(target, force);
    Connection server;
    server.open(target);

    const QStringList serverTables = ServerTables(server);
    QVector<TableCopy> copies;
    QStringList skipped;
    for (const QString& table : FileTables(file)) {
        if (!serverTables.contains(table)) {
            skipped << table; // the file's own search index
            continue;
        }
        const QStringList serverColumns = ServerColumns(server, table);
        TableCopy t;
        t.table = table;
        for (const QString& c : FileColumns(file, table))
            if (serverColumns.contains(c))
                t.columns << c;
        t.identity = IdentityColumn(server, table);
        if (!t.identity.isEmpty())
            t.counter = FileScalar(file, QStringLiteral("select coalesce(max(seq),0) from sqlite_sequence where name=:t"),
                                   table);
        copies << t;
    }

    out << QStringLiteral("正在复制 %1 个数据表到 %2 …").arg(copies.size()).arg(server.path()) << Qt::endl;
    {
        Transaction tr(server);
        for (TableCopy& t : copies)
            CopyTable(file, server, t);
        tr.commit();
    }

    // The check of the copy.
    int problems = 0;
    for (const TableCopy& t : std::as_const(copies)) {
        const qlonglong have = ServerScalar(server, QStringLiteral("select count(*) from ") + Quoted(t.table));
        QString line = QStringLiteral("  %1：%2 行").arg(t.table).arg(have);
        if (have != t.rows) {
            line += QStringLiteral("（文件中 %1 行，不一致）").arg(t.rows);
            ++problems;
        }
        if (!t.identity.isEmpty()) {
            // The number the server gives next must follow the file's counter.
            QSqlQuery q(server.database());
            q.exec(QStringLiteral("select last_value, is_called from %1")
                       .arg(ServerValue(server, QStringLiteral("select pg_get_serial_sequence('%1','%2')")
                                                    .arg(t.table, t.identity))
                                .toString()));
            const qlonglong last = q.next() ? q.value(0).toLongLong() - (q.value(1).toBool() ? 0 : 1) : -1;
            if (last < t.counter) {
                line += QStringLiteral("（自动编号停在 %1，文件中为 %2）").arg(last).arg(t.counter);
                ++problems;
            }
        }
        out << line << Qt::endl;
    }
    if (!skipped.isEmpty())
        out << QStringLiteral("  未复制（只用于数据库文件）：%1").arg(skipped.join(QStringLiteral("、"))) << Qt::endl;
    server.close();

    TdmMain dm;
    dm.Connect(target);
    const int check = AdminCheck(dm, out, err);
    if (problems > 0 || check != 0) {
        err << QStringLiteral("迁移后的核对发现问题，请勿使用该数据库 / the copy did not check out") << Qt::endl;
        return kFailed;
    }
    out << QStringLiteral("迁移完成：%1").arg(Connection::uriForDisplay(target)) << Qt::endl;
    return kOk;
}

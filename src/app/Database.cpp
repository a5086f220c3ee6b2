#include "app/Database.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

QString readResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("无法读取内置资源 %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// The catalogue questions of the two engines.
QString TablesSql(Dialect d) {
    if (d == Dialect::SQLite)
        return QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' "
                              "and name not like 'goods_fts%' order by name");
    return QStringLiteral("select table_name from information_schema.tables where table_schema=current_schema() "
                          "and table_type='BASE TABLE' and table_name not like 'goods_fts%' order by table_name");
}

QString ColumnsSql(Dialect d) {
    if (d == Dialect::SQLite)
        return QStringLiteral("select name from pragma_table_info(:t)");
    return QStringLiteral("select column_name from information_schema.columns where table_schema=current_schema() "
                          "and table_name=:t");
}

QMap<QString, QStringList> tableColumns(Connection& conn) {
    QMap<QString, QStringList> out;
    Query t(conn);
    t.setSql(TablesSql(conn.dialect()));
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        const QString table = t.field(0).toString().toLower();
        Query c(conn);
        c.setSql(ColumnsSql(conn.dialect()));
        c.bind(QStringLiteral("t"), table);
        c.open();
        QStringList cols;
        for (c.first(); !c.eof(); c.next())
            cols << c.field(0).toString().toLower();
        out.insert(table, cols);
    }
    return out;
}

} // namespace

QString SchemaSql() { return readResource(QStringLiteral(":/sql/schema.sql")); }
QString SeedSql() { return readResource(QStringLiteral(":/sql/seed.sql")); }
QString SearchTextSql() { return readResource(QStringLiteral(":/sql/search_text.sql")); }

namespace {

// The hand-over tables as schema.sql defines them (an older file lacks them).
const char* const kHandOverTables = R"sql(
create table jbjl (
  pid      integer primary key,
  operno   text,
  opername text,
  sdate    text,
  edate    text,
  frompid  integer,
  topid    integer,
  xscount  integer,
  xsje     real,
  thcount  integer,
  thje     real,
  hjje     real,
  zlje     real,
  xjje     real,
  mm       text
);
create index jbjl_operno on jbjl(operno, pid);
create table jbsk (
  pid    integer not null,
  xh     integer not null,
  skno   text,
  skname text,
  skje   real,
  primary key (pid, xh)
);
)sql";

// The count a "select count(*) ..." of the catalogue gives, its parameters bound by name.
int CatalogCount(Connection& conn, const QString& sql, std::initializer_list<std::pair<QString, QString>> binds = {}) {
    Query q(conn);
    q.setSql(sql);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.open();
    return q.field(0).toInt();
}

bool HasTable(Connection& conn, const QString& table) {
    return CatalogCount(conn,
                        conn.dialect() == Dialect::SQLite
                            ? QStringLiteral("select count(*) from sqlite_master where type='table' and name=:t")
                            : QStringLiteral("select count(*) from information_schema.tables where "
                                             "table_schema=current_schema() and table_name=:t"),
                        {{QStringLiteral("t"), table}}) > 0;
}

bool HasColumn(Connection& conn, const QString& table, const QString& column) {
    return CatalogCount(conn,
                        QStringLiteral("select count(*) from (") + ColumnsSql(conn.dialect()) +
                            QStringLiteral(") x where x.") +
                            (conn.dialect() == Dialect::SQLite ? QStringLiteral("name")
                                                               : QStringLiteral("column_name")) +
                            QStringLiteral("=:c"),
                        {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}}) > 0;
}

// PostgreSQL lacks a few functions the statements call as SQLite has them:
// round of a double to n places, instr. Defined once per database.
const char* const kPostgresFunctions = R"sql(
create or replace function round(double precision, integer) returns double precision
  language sql immutable strict as 'select cast(round(cast($1 as numeric), $2) as double precision)';
create or replace function instr(text, text) returns integer
  language sql immutable strict as 'select strpos($1, $2)';
)sql";

bool HasFunction(Connection& conn, const QString& name) {
    return CatalogCount(conn,
                        QStringLiteral("select count(*) from pg_proc p join pg_namespace n on n.oid=p.pronamespace "
                                       "where n.nspname=current_schema() and p.proname=:f"),
                        {{QStringLiteral("f"), name}}) > 0;
}

bool HasGoodsTrigramIndex(Connection& conn) {
    return CatalogCount(conn, QStringLiteral("select count(*) from pg_indexes where schemaname=current_schema() "
                                             "and indexname='goods_trgm'")) > 0;
}

// The goods search on the server: the plain "like" over the five columns, which
// a trigram index answers without reading every item (texts of three characters
// and more; the results are those of the plain scan). Needs the pg_trgm
// extension: where the server lacks it, or the user may not create it, the
// search still works, reading the table. Inside the caller's transaction.
bool TrigramsAvailable(Connection& conn) {
    return CatalogCount(conn, QStringLiteral("select count(*) from pg_available_extensions where name='pg_trgm'")) >
           0;
}

void EnsureGoodsTrigramIndex(Connection& conn) {
    if (!TrigramsAvailable(conn))
        return;
    conn.executeScript(QStringLiteral("savepoint goods_trgm"));
    try {
        conn.executeScript(QStringLiteral(
            "create extension if not exists pg_trgm;"
            "create index if not exists goods_trgm on goods using gin (spno gin_trgm_ops, spname gin_trgm_ops, "
            "spmodal gin_trgm_ops, barcode gin_trgm_ops, hlpcode gin_trgm_ops);"
            "release savepoint goods_trgm"));
    } catch (const SqlError&) {
        conn.executeScript(QStringLiteral("rollback to savepoint goods_trgm; release savepoint goods_trgm"));
    }
}

// On the server a row that changes gets a new version, which goes on the same
// page when there is room: then no index is touched. The month costing rewrites
// the cost columns of a month's bill lines and of the goods at once, so those
// tables keep room on every page for a new version of each row.
const char* const kPostgresStorage =
    "alter table djd set (fillfactor=50);"
    "alter table goods set (fillfactor=50);";

bool HasCostingStorage(Connection& conn) {
    return CatalogCount(conn, QStringLiteral("select count(*) from pg_class c join pg_namespace n on "
                                             "n.oid=c.relnamespace where n.nspname=current_schema() and "
                                             "c.relname='djd' and 'fillfactor=50'=any(c.reloptions)")) > 0;
}

// The goods search on the server looks a typed or scanned code of digits up by
// equality: the lengths of the item and bar codes, indexed, give the few longer
// codes that may hold it (FindGoods). Inside the caller's transaction.
bool HasGoodsCodeLengthIndexes(Connection& conn) {
    return CatalogCount(conn, QStringLiteral("select count(*) from pg_indexes where schemaname=current_schema() "
                                             "and indexname in ('goods_spno_len', 'goods_barcode_len')")) == 2;
}

void EnsureGoodsCodeLengthIndexes(Connection& conn) {
    conn.execute(QStringLiteral("create index if not exists goods_spno_len on goods(length(spno))"));
    conn.execute(QStringLiteral("create index if not exists goods_barcode_len on goods(length(barcode))"));
}

// Builds the delivered schema and rows inside the caller's transaction.
void CreateSchema(Connection& conn) {
    if (conn.dialect() == Dialect::PostgreSQL)
        conn.executeScript(QString::fromLatin1(kPostgresFunctions));
    conn.executeScript(SchemaSql());
    conn.executeScript(SearchTextSql());
    conn.executeScript(SeedSql());
    if (conn.dialect() == Dialect::PostgreSQL) {
        EnsureGoodsTrigramIndex(conn);
        conn.executeScript(QString::fromLatin1(kPostgresStorage));
        EnsureGoodsCodeLengthIndexes(conn);
    }
}

// A server database of tallo-admin init: it must exist (the server's
// administrator creates it) and hold none of our tables, unless overwrite, which
// drops them first.
void CreateServerDatabase(const QString& uri, bool overwrite) {
    Connection conn;
    conn.open(uri);
    QStringList ours;
    {
        Connection reference;
        reference.create(QStringLiteral(":memory:"));
        reference.executeScript(SchemaSql());
        ours = tableColumns(reference).keys();
    }
    QStringList present;
    for (const QString& table : std::as_const(ours))
        if (HasTable(conn, table))
            present << table;
    if (!present.isEmpty() && !overwrite)
        throw FileError(QStringLiteral("数据库中已有数据表：%1（使用 --force 覆盖）").arg(conn.path()));
    Transaction t(conn);
    for (const QString& table : std::as_const(present))
        conn.executeScript(QStringLiteral("drop table ") + table + QStringLiteral(" cascade"));
    CreateSchema(conn);
    t.commit();
}

} // namespace

void UpdateDatabase(Connection& conn) {
    if (conn.dialect() == Dialect::PostgreSQL && !HasFunction(conn, QStringLiteral("instr"))) {
        Transaction t(conn);
        conn.executeScript(QString::fromLatin1(kPostgresFunctions));
        t.commit();
    }
    if (conn.dialect() == Dialect::PostgreSQL && !HasGoodsTrigramIndex(conn) && TrigramsAvailable(conn)) {
        Transaction t(conn);
        EnsureGoodsTrigramIndex(conn);
        t.commit();
    }
    if (conn.dialect() == Dialect::PostgreSQL && !HasCostingStorage(conn)) {
        Transaction t(conn);
        conn.executeScript(QString::fromLatin1(kPostgresStorage));
        t.commit();
    }
    if (conn.dialect() == Dialect::PostgreSQL && !HasGoodsCodeLengthIndexes(conn)) {
        Transaction t(conn);
        EnsureGoodsCodeLengthIndexes(conn);
        t.commit();
    }
    // Each step checks for itself whether the file still needs it. The goods
    // search copy is SQLite's own (the server searches the goods table).
    if (conn.dialect() == Dialect::SQLite && !HasTable(conn, QStringLiteral("goods_fts_text"))) {
        Transaction t(conn);
        conn.executeScript(SearchTextSql());
        RebuildGoodsSearchIndex(conn);
        t.commit();
    }
    // The reversal links of bills.
    QStringList missing;
    for (const QString& table : {QStringLiteral("djm"), QStringLiteral("djm2")})
        for (const QString& column : {QStringLiteral("hcpid"), QStringLiteral("hcfrom")})
            if (!HasColumn(conn, table, column))
                missing << QStringLiteral("alter table ") + table + QStringLiteral(" add column ") + column +
                               QStringLiteral(" integer;");
    if (!missing.isEmpty()) {
        Transaction t(conn);
        conn.executeScript(missing.join(u'\n'));
        t.commit();
    }
    // Shift hand-overs: their two tables and the till's function button.
    if (!HasTable(conn, QStringLiteral("jbjl"))) {
        Transaction t(conn);
        conn.executeScript(QString::fromLatin1(kHandOverTables));
        t.commit();
    }
    Query jb(conn);
    jb.setSql(QStringLiteral("select count(*) from menus2 where menuid=1102 and funccode='JB'"));
    jb.open();
    if (jb.field(0).toInt() == 0) {
        Transaction t(conn);
        // Its own id after whatever buttons the shop's file holds.
        jb.setSql(QStringLiteral("insert into menus2(menuid, funcid, funcname, funccode, hotkey, flag) "
                                 "select 1102, iif(isnull(max(funcid)),0,max(funcid))+1, :funcname, 'JB', "
                                 ":hotkey, 0 from menus2 where menuid=1102"));
        // F11 unless the shop gave it to another button.
        Query used(conn);
        used.setSql(QStringLiteral("select count(*) from menus2 where menuid=1102 and hotkey='F11'"));
        used.open();
        const bool free = used.field(0).toInt() == 0;
        jb.bind(QStringLiteral("funcname"), free ? QStringLiteral("交班(F11)") : QStringLiteral("交班"));
        jb.bind(QStringLiteral("hotkey"), free ? QStringLiteral("F11") : QStringLiteral(""));
        jb.exec();
        t.commit();
    }
}

void CreateDeliveredDatabase(const QString& path, bool overwrite) {
    if (Connection::isServerUri(path)) {
        CreateServerDatabase(path, overwrite);
        return;
    }
    const QFileInfo fi(path);
    if (fi.exists() && !overwrite)
        throw FileError(QStringLiteral("数据库文件已存在：%1（使用 --force 覆盖）").arg(fi.absoluteFilePath()));
    if (!QDir().mkpath(fi.absolutePath()))
        throw FileError(QStringLiteral("无法创建目录 %1").arg(fi.absolutePath()));
    const QString tmp = fi.absoluteFilePath() + QStringLiteral(".new");
    for (const QString& f : {tmp, tmp + QStringLiteral("-wal"), tmp + QStringLiteral("-shm")})
        QFile::remove(f);
    {
        Connection conn;
        conn.create(tmp);
        try {
            Transaction t(conn);
            CreateSchema(conn);
            t.commit();
            // One self-contained file: fold the write-ahead log back in.
            conn.executeScript(QStringLiteral("pragma wal_checkpoint(TRUNCATE); pragma journal_mode=DELETE;"));
        } catch (...) {
            conn.close();
            QFile::remove(tmp);
            throw;
        }
        conn.close();
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(fi.absoluteFilePath() + suffix);
    if (!QFile::rename(tmp, fi.absoluteFilePath())) {
        QFile::remove(tmp);
        throw FileError(QStringLiteral("无法写入数据库文件 %1").arg(fi.absoluteFilePath()));
    }
}

QList<SchemaProblem> VerifySchema(Connection& conn) {
    Connection reference;
    reference.create(QStringLiteral(":memory:"));
    reference.executeScript(SchemaSql());
    reference.executeScript(SearchTextSql());
    auto want = tableColumns(reference);
    if (conn.dialect() != Dialect::SQLite)
        want.remove(QStringLiteral("goods_fts_text")); // SQLite's own search copy
    const auto have = tableColumns(conn);
    QList<SchemaProblem> problems;
    for (auto it = want.constBegin(); it != want.constEnd(); ++it) {
        if (!have.contains(it.key())) {
            problems.append({it.key(), {}});
            continue;
        }
        const QStringList& cols = have[it.key()];
        for (const QString& c : it.value())
            if (!cols.contains(c))
                problems.append({it.key(), c});
    }
    return problems;
}

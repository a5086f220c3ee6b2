/*
 * Gives each TestDb test its own database, plus helpers that run statements through the program's
 * Query layer. On SQLite, every test copies one template file that is built lazily once per
 * process. On PostgreSQL, SetUp asks the shared PgServer for a fresh database, and TearDown drops
 * it. SetUp must run before any helper, because each helper goes through dm->conn. The engine set
 * by SetTestEngine in main() decides which branch SetUp, failWrites and hasColumn take.
 */
#include "support/TestDb.h"

#include "app/Database.h"
#include "db/Query.h"
#include "support/PgServer.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

QString TemplateDatabasePath() {
    static QTemporaryDir templateDir;
    // The lambda runs only on the first call, and later calls return the same path. templateDir is
    // constructed first, so it is destroyed after path and removes the file when the process ends.
    static const QString path = [] {
        const QString p = QDir(templateDir.path()).filePath(QStringLiteral("template.db"));
        CreateDeliveredDatabase(p, true);
        return p;
    }();
    return path;
}

namespace {
// Stays SQLite unless main() switches it before RUN_ALL_TESTS.
TestEngine g_engine = TestEngine::SQLite;
}

TestEngine CurrentTestEngine() { return g_engine; }
void SetTestEngine(TestEngine engine) { g_engine = engine; }

void TestDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    if (g_engine == TestEngine::PostgreSQL) {
        PgServer* server = PgServer::instance();
        // instance() is null when the server did not start. A fatal assertion here ends SetUp
        // early, and gtest then skips the test body, so no test runs without a database.
        ASSERT_NE(server, nullptr) << "the PostgreSQL test server did not start: "
                                   << PgServerStartError().toStdString();
        serverUri = server->freshDatabase();
    } else {
        // Each test gets its own copy, so its writes stay out of the template that later tests
        // copy.
        ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), dbPath()));
        // Makes the copy writable by its owner, whatever permissions it took over from the
        // template file.
        QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    dm = std::make_unique<TdmMain>();
    // On PostgreSQL serverUri is already set at this point, so dbPath() passes the URI instead of
    // a file path.
    dm->Connect(dbPath());
    dmMain = dm.get();
    CurOperNo = QStringLiteral("001");
    CurOperName = QStringLiteral("admin");
}

void TestDb::TearDown() {
    // The global is cleared before the data module it points to is destroyed. reset() closes the
    // connection before the drop, because PostgreSQL refuses to drop a database that still has
    // connections.
    dmMain = nullptr;
    dm.reset();
    if (!serverUri.isEmpty() && PgServer::instance())
        PgServer::instance()->dropDatabase(serverUri);
}

QString TestDb::dbPath() const {
    if (!serverUri.isEmpty())
        return serverUri;
    return QDir(dir.path()).filePath(QStringLiteral("vendra.db"));
}

void TestDb::exec(const QString& jetSql, Binds binds) {
    Query q(dm->conn);
    q.setSql(jetSql);
    // Bind names arrive as Latin-1 C strings: {"t", table} binds :t.
    for (const auto& [name, value] : binds)
        q.bind(QString::fromLatin1(name), value);
    q.exec();
}

QVariant TestDb::scalar(const QString& jetSql, Binds binds) {
    Query q(dm->conn);
    q.setSql(jetSql);
    for (const auto& [name, value] : binds)
        q.bind(QString::fromLatin1(name), value);
    q.open();
    // No row gives an invalid QVariant, which count() and hasColumn() turn into 0.
    if (q.isEmpty())
        return {};
    return q.field(0);
}

QString TestDb::rowsText(const QString& jetSql, const QString& separator) {
    Query q(dm->conn);
    q.setSql(jetSql);
    q.open();
    QStringList rows;
    for (const QVector<QVariant>& r : q.rows()) {
        QStringList cells;
        for (const QVariant& v : r) {
            const int type = v.typeId();
            // Doubles use 'g' with 15 significant digits, so 9.0 reads "9" and 1.125 reads "1.125"
            // whichever engine returned them. Other values use toString, and an invalid Null gives
            // an empty cell.
            if (type == QMetaType::Double || type == QMetaType::Float)
                cells << QString::number(v.toDouble(), 'g', 15);
            else
                cells << v.toString();
        }
        rows << cells.join(u':');
    }
    return rows.join(separator);
}

int TestDb::count(const QString& table) {
    // The table name is pasted into the SQL as it is, not bound.
    return scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

void TestDb::failInserts(const QString& table, const QString& condition, const QString& message,
                         const QString& sqlstate) {
    failWrites(QStringLiteral("insert"), table, condition, message, sqlstate);
}

void TestDb::failUpdates(const QString& table, const QString& message) {
    failWrites(QStringLiteral("update"), table, QStringLiteral("1=1"), message, {});
}

void TestDb::failWrites(const QString& event, const QString& table, const QString& condition,
                        const QString& message, const QString& sqlstate) {
    QString quoted = message;
    // Doubles apostrophes so the message stays one SQL string literal: it's becomes it''s.
    quoted.replace(u'\'', QLatin1String("''"));
    if (dm->conn.dialect() == Dialect::SQLite) {
        // arg() with several arguments fills %1 to %4 in one pass, so a % inside the message or
        // condition is not expanded again. The trigger is named after the table, so a table
        // carries one such trigger at a time.
        dm->conn.executeScript(QStringLiteral("create trigger test_fail_%1 before %4 on %1 when %2 "
                                              "begin select raise(abort, '%3'); end;")
                                   .arg(table, condition, quoted, event));
        return;
    }
    // PostgreSQL needs a trigger function: it raises when the condition holds and otherwise
    // returns new, so the write goes ahead.
    QSqlQuery q(dm->conn.database());
    for (const QString& sql :
         {QStringLiteral("create function test_fail_%1() returns trigger language plpgsql as $$ begin if %2 then "
                         "raise exception '%3'%4; end if; return new; end $$")
              .arg(table, condition, quoted,
                   sqlstate.isEmpty() ? QString() : QStringLiteral(" using errcode = '%1'").arg(sqlstate)),
          QStringLiteral("create trigger test_fail_%1 before %2 on %1 for each row execute function test_fail_%1()")
              .arg(table, event)})
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

void TestDb::stopFailingInserts(const QString& table) {
    if (dm->conn.dialect() == Dialect::SQLite) {
        dm->conn.executeScript(QStringLiteral("drop trigger test_fail_%1;").arg(table));
        return;
    }
    QSqlQuery q(dm->conn.database());
    // cascade also removes the trigger that depends on the function, so this undoes failUpdates as
    // well as failInserts.
    ASSERT_TRUE(q.exec(QStringLiteral("drop function test_fail_%1() cascade").arg(table)))
        << q.lastError().text().toStdString();
}

bool TestDb::hasColumn(const QString& table, const QString& column) {
    if (dm->conn.dialect() == Dialect::SQLite)
        return scalar(QStringLiteral("select count(*) from pragma_table_info(:t) where name=:c"),
                      {{"t", table}, {"c", column}})
                   .toInt() > 0;
    // Restricted to current_schema(), so a same-named table in another schema does not count.
    return scalar(QStringLiteral("select count(*) from information_schema.columns where "
                                 "table_schema=current_schema() and table_name=:t and column_name=:c"),
                  {{"t", table}, {"c", column}})
               .toInt() > 0;
}

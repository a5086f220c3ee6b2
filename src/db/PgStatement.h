#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QVariant>
#include <memory>

struct pg_conn;
struct pg_result;

// The data layer's own statements on PostgreSQL, through libpq on the
// connection QtSql's driver opened: prepared once per connection, their values
// sent as text parameters, their rows read from the server's result in place.

struct PgResultFree {
    void operator()(pg_result* r) const;
};
using PgResult = std::unique_ptr<pg_result, PgResultFree>;

// Names of prepared statements no longer used, for the connection to deallocate
// when no transaction is open (a failed DEALLOCATE would spoil the transaction).
using PgUnused = std::shared_ptr<QByteArrayList>;

// One statement on the server. A prepared one has a name of its own, listed in
// unused when this object goes; a direct one (the server will not prepare it:
// alter sequence ...) is sent as text on every run and has no name.
class PgStatement final {
public:
    PgStatement(pg_conn* conn, QByteArray name, QByteArray sql, PgUnused unused = {});
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // The session's end frees it: not listed as unused.
    void forget() { m_unused.reset(); }

    pg_conn* conn() const { return m_conn; }
    bool isDirect() const { return m_name.isEmpty(); }
    const QByteArray& name() const { return m_name; }
    const QByteArray& sql() const { return m_sql; }

    // Runs the statement with the values (nullptr: Null). The result is never
    // null; its status tells success (see PgSucceeded).
    PgResult run(int count, const char* const* values) const;

private:
    pg_conn* m_conn;
    QByteArray m_name;
    QByteArray m_sql;
    PgUnused m_unused;
};

// The statement's "?" placeholders (outside literals, quoted names and
// comments) numbered as the server wants them: $1, $2, ... Sets *count to the
// number replaced.
QByteArray PgNumberedParameters(const QString& positionalSql, int* count);

// The text a bound value is sent as; *isNull for Null.
QByteArray PgParameterText(const QVariant& v, bool* isNull);

// A result that is not an error (rows, or a command done).
bool PgSucceeded(const pg_result* r);

// Runs a statement without parameters on the server; throws SqlError.
void PgExec(pg_conn* conn, const char* sql);

// One cell as QtSql's driver gives it: int2/int4 int, int8 qlonglong,
// numeric/float double, bool, date QDate, time QTime, timestamp QDateTime
// (UTC), bytea QByteArray, any other type text. Null: an invalid QVariant.
QVariant PgValue(const pg_result* r, int row, int column);

// Whether PgValue gives the column's values as text (the server's own bytes).
bool PgTextColumn(const pg_result* r, int column);

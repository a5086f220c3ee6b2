#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

#include "db/PgStatement.h"

class Connection;
struct sqlite3_stmt;

// A statement in the engine's own SQL (not translated), read row by row with
// no value object per cell, for bulk work over millions of rows. On SQLite a
// prepared statement stepped as it is read (no copy of the result); on
// PostgreSQL the statement runs at the first next() with its ":name"
// parameters sent as text ($1, $2 ... in the order of their first use) and the
// rows come back in the server's binary form (no number printed by the server
// and parsed again here), read from the result in place. Columns of the types
// the engine reads: integers, floating point, numeric, boolean and text;
// another type is refused when read.
class RowStream final {
public:
    RowStream(Connection& conn, const char* sql);
    // A statement whose text differs on the server.
    RowStream(Connection& conn, const char* sql, const char* serverSql);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    void bind(const char* name, const QString& v);
    // Next row; false at the end. Throws SqlError.
    bool next();
    void exec();

    // On the server, where the whole result is at hand: the current row's
    // number, and going back to a row read before (for rows the caller orders
    // itself).
    int row() const { return m_row; }
    void seek(int row);

    bool isNull(int c) const;
    // A number column; Null reads 0.
    double real(int c) const;
    qint64 integer(int c) const;
    // A number column reads as its text; the view holds until the next row.
    std::string_view text(int c) const;

private:
    void run();
    int index(const char* name) const;
    [[noreturn]] void noParameter(const char* name) const;
    [[noreturn]] void fail() const;
    enum class Kind : unsigned char;
    static Kind KindOf(unsigned type);
    const char* cell(int c) const;
    std::string_view printed(int c) const;

    Connection& m_conn;
    const char* m_sql;
    sqlite3_stmt* m_st = nullptr;
    // On the server:
    std::string m_pgSql;
    std::vector<std::string> m_names;
    std::vector<QByteArray> m_values;
    PgResult m_result;
    std::vector<Kind> m_kinds;
    mutable std::vector<std::string> m_printed;
    int m_row = -1;
    int m_rows = 0;
};

// Rows sent to a PostgreSQL server with COPY ... FROM STDIN in the binary
// format, a megabyte at a time; each value must have the column's type exactly
// (number(double): double precision, number(qint64): bigint, text: text or
// varchar). Left by an exception, the copy is ended so the
// connection stays usable (and the caller's transaction fails).
class PgCopyIn final {
public:
    PgCopyIn(pg_conn* pg, const char* copySql);
    ~PgCopyIn();
    PgCopyIn(const PgCopyIn&) = delete;
    PgCopyIn& operator=(const PgCopyIn&) = delete;

    void number(double v);
    void number(qint64 v);
    void null();
    void text(std::string_view v);
    void endRow();
    void finish();

private:
    void field(const void* bigEndian, int size);
    void flush();

    pg_conn* m_pg;
    const char* m_sql;
    std::string m_buf;
    std::size_t m_rowStart = std::string::npos; // where the row's field count goes
    short m_fields = 0;
};

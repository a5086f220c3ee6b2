#pragma once

#include "db/PgStatement.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class Connection;
struct sqlite3_stmt;

// Text form in which every date and time is stored and bound.
inline constexpr const char* kDbDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString DateTimeToDb(const QDateTime& dt);
QString DateToDb(const QDate& d);             // the day at 00:00:00
QString DateEndToDb(const QDate& d);          // the day at 23:59:59
QDateTime DbToDateTime(const QVariant& v);    // invalid for Null or unreadable text

// One row of Query::scan(), read in place: valid only inside the call that
// hands it over.
class RowView {
public:
    virtual ~RowView() = default;
    virtual bool isNull(int column) const = 0;
    virtual double real(int column) const = 0;          // Null: 0
    virtual QByteArrayView text(int column) const = 0;  // UTF-8; Null: empty
};

// The general query of the data layer: a Jet-dialect text, named parameters,
// and a static (in-memory) result with a current row.
class Query final {
public:
    explicit Query(Connection& conn);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Closes the query and sets a new text. Bindings are cleared.
    void setSql(const QString& jetSql);
    QString sql() const { return m_jetSql; }

    // Binds a named parameter (with or without the leading ":"). Throws when
    // the statement has no such parameter. QDateTime/QDate are bound as the
    // stored text; an invalid QVariant binds Null.
    void bind(const QString& name, const QVariant& value);

    // Runs a statement that returns rows and loads them all, or with a fetch
    // limit set only the first rows: the rest are read by fetchMore().
    void open();
    // Runs a statement that returns no rows.
    void exec();
    void close();
    bool isOpen() const { return m_open; }

    bool isEmpty() const { return rowTotal() == 0; }
    int recordCount() const { return int(rowTotal()); }
    bool eof() const { return m_pos >= rowTotal(); }
    void first() { m_pos = 0; }
    void next() { ++m_pos; }
    int recNo() const { return int(m_pos); }
    void seek(int row) { m_pos = row; }

    int fieldCount() const { return int(m_fields.size()); }
    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    // Value of the current row; Null gives an invalid QVariant. An unknown
    // field name throws.
    QVariant field(const QString& name) const;
    QVariant field(int index) const;
    QString fieldText(const QString& name) const { return field(name).toString(); }
    double fieldFloat(const QString& name) const { return field(name).toDouble(); }

    // Reading a long result a little at a time (a report's first screen, an
    // export written while the statement steps). With a limit above 0, open()
    // reads at most that many rows and keeps the statement open, on a
    // statement of its own, until every row is read, the query is closed or
    // a new text is set. 0 (the default): open() reads every row. Engines
    // other than SQLite read every row at open() whatever the limit.
    void setFetchLimit(int limit) { m_fetchLimit = limit; }
    int fetchLimit() const { return m_fetchLimit; }
    // Appends up to n further rows (n <= 0: all that remain). Returns whether
    // rows remain after them. An engine error closes the statement and throws.
    bool fetchMore(int n = 0);
    bool hasMore() const { return bool(m_cursor); }
    // Forgets the rows read so far (once used); fetchMore() goes on after them.
    void dropRows();

    // Runs a statement that returns rows and hands each to onRow as it is read,
    // keeping none: a pass over a great many rows without a value object for
    // each cell. The query is closed afterwards.
    void scan(const std::function<void(const RowView& row)>& onRow);

    const QVector<QVector<QVariant>>& rows() const;
    int numRowsAffected() const { return m_affected; }
    // SQLite only (invalid on PostgreSQL: use "insert ... returning" there).
    QVariant lastInsertId() const { return m_lastInsertId; }

private:
    friend class Connection;
    void prepare();
    void run(bool wantRows);
    void runNative(bool wantRows);
    void release();
    int stepRows(sqlite3_stmt* st, int limit);
    void bindNativeTo(sqlite3_stmt* st); // every value bound, or SqlError
    // PostgreSQL: runs the statement with the bound values; an error throws.
    void runPg(bool wantRows);
    PgResult execPg();
    qsizetype rowTotal() const { return m_result ? m_resultRows : m_rows.size(); }

    Connection* m_conn;
    QString m_jetSql;
    QString m_sql;
    QStringList m_params;       // distinct names, lower case
    QStringList m_occurrences;  // name of each "?" in order
    QVector<int> m_slots;       // index into m_params of each "?"
    QVector<QVariant> m_values; // bound value per name
    QVector<bool> m_bound;
    // Shared with the connection's statement cache (one of the two is set).
    std::shared_ptr<sqlite3_stmt> m_native;
    std::shared_ptr<PgStatement> m_pg;
    int m_fetchLimit = 0;
    std::shared_ptr<sqlite3_stmt> m_cursor; // the statement a limited open() left reading
    bool m_prepared = false;
    bool m_open = false;
    QStringList m_fields;
    // The rows read: values in m_rows, or on PostgreSQL the server's result,
    // read in place until rows() asks for them all as values.
    mutable QVector<QVector<QVariant>> m_rows;
    mutable PgResult m_result;
    qsizetype m_resultRows = 0;
    qsizetype m_pos = 0;
    int m_affected = 0;
    QVariant m_lastInsertId;
};

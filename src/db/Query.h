#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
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

    // Runs a statement that returns rows and loads them all.
    void open();
    // Runs a statement that returns no rows.
    void exec();
    void close();
    bool isOpen() const { return m_open; }

    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    bool eof() const { return m_pos >= m_rows.size(); }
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

    const QVector<QVector<QVariant>>& rows() const { return m_rows; }
    int numRowsAffected() const { return m_affected; }
    // SQLite only (invalid on PostgreSQL: use "insert ... returning" there).
    QVariant lastInsertId() const { return m_lastInsertId; }

private:
    friend class Connection;
    void prepare();
    void run(bool wantRows);
    void runNative(bool wantRows);
    void release();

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
    std::shared_ptr<QSqlQuery> m_q;
    bool m_prepared = false;
    bool m_direct = false; // run as text, not prepared (see Connection::Statement)
    bool m_open = false;
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_pos = 0;
    int m_affected = 0;
    QVariant m_lastInsertId;
};

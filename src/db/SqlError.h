#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;
struct pg_conn;
struct pg_result;

// Every failed prepare or exec of the data layer throws this. what() is the
// database's own message (what the user sees after "保存失败(" and the like);
// sql() keeps the statement for logs and support.
class SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message, const QString& sql = {}, const QString& code = {});
    // From a QtSql error: the server's own message, without PostgreSQL's
    // severity word ("ERROR:") and the lines of context after it.
    static SqlError fromQt(const QSqlError& e, const QString& sql = {});
    // From a libpq result (the same message and state code as fromQt gives);
    // without a result, or one without a message, the connection's message.
    static SqlError fromPg(const pg_result* r, pg_conn* conn, const QString& sql = {});
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // The engine's state code when it gives one (PostgreSQL's SQLSTATE).
    QString code() const { return m_code; }
    // PostgreSQL gave up the transaction for a concurrent one (serialisation
    // failure or deadlock), or SQLite found the file's write lock taken for
    // longer than its wait: running the transaction again may succeed.
    bool isConflict() const;

private:
    QString m_message;
    QString m_sql;
    QString m_code;
};

// A text that cannot be read as a number (TrimStrToInt and friends).
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A settings or data file that cannot be read or written.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The text a user sees for any exception: the message of our own types, what() otherwise.
QString ErrorText(const std::exception& e);

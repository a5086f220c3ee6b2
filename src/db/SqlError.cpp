#include "db/SqlError.h"

#include <QRegularExpression>
#include <QSqlError>

#include <libpq-fe.h>

SqlError::SqlError(const QString& message, const QString& sql, const QString& code)
    : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_code(code) {}

namespace {

// The server's text without its severity word and the lines after the first.
QString serverMessage(QString t) {
    static const QRegularExpression severity(QStringLiteral(R"(^\s*(ERROR|FATAL|PANIC|错误|致命错误):\s*)"));
    const auto m = severity.match(t);
    if (m.hasMatch()) {
        // A statement's error: its first line is the message; LINE, HINT and
        // the state code follow on lines of their own.
        t = t.mid(m.capturedLength());
        t = t.left(t.indexOf(u'\n')).trimmed();
    } else {
        static const QRegularExpression stateLine(QStringLiteral(R"(\n\(\w{5}\)\s*$)"));
        t.remove(stateLine);
        t = t.simplified();
    }
    return t;
}

} // namespace

SqlError SqlError::fromQt(const QSqlError& e, const QString& sql) {
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return SqlError(serverMessage(t), sql, e.nativeErrorCode());
}

SqlError SqlError::fromPg(const pg_result* r, pg_conn* conn, const QString& sql) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = state ? QString::fromLatin1(state) : QString();
    if (primary && *primary) {
        const QString t = QString::fromUtf8(primary);
        return SqlError(t.left(t.indexOf(u'\n')).trimmed(), sql, code);
    }
    const char* text = r ? PQresultErrorMessage(r) : "";
    if (!text || !*text)
        text = PQerrorMessage(conn);
    return SqlError(serverMessage(QString::fromUtf8(text)), sql, code);
}

bool SqlError::isConflict() const {
    // The server's serialisation failure and deadlock; SQLite's "busy" (5): the
    // file's write lock stayed with another program beyond the wait.
    return m_code == QLatin1String("40001") || m_code == QLatin1String("40P01") || m_code == QLatin1String("5");
}

ConvertError::ConvertError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

FileError::FileError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

QString ErrorText(const std::exception& e) {
    if (auto* s = dynamic_cast<const SqlError*>(&e))
        return s->message();
    if (auto* c = dynamic_cast<const ConvertError*>(&e))
        return c->message();
    if (auto* f = dynamic_cast<const FileError*>(&e))
        return f->message();
    return QString::fromUtf8(e.what());
}

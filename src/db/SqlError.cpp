#include "db/SqlError.h"

#include <QRegularExpression>
#include <QSqlError>

SqlError::SqlError(const QString& message, const QString& sql, const QString& code)
    : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_code(code) {}

SqlError SqlError::fromQt(const QSqlError& e, const QString& sql) {
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    const QString code = e.nativeErrorCode();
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
    return SqlError(t, sql, code);
}

bool SqlError::isConflict() const {
    return m_code == QLatin1String("40001") || m_code == QLatin1String("40P01");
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

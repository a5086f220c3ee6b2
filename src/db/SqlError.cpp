#include "db/SqlError.h"

SqlError::SqlError(const QString& message, const QString& sql)
    : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql) {}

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

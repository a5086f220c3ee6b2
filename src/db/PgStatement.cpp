/*
 * Runs statements on PostgreSQL through libpq and converts values between Qt and the server's text
 * format. PgNumberedParameters rewrites the "?" placeholders as $n, and PgParameterText turns each
 * bound QVariant into the text sent for it. PgStatement::run sends those texts as a prepared
 * execution by name or, for a direct statement, sends the statement itself as text. PgSucceeded
 * and PgExec judge the result, and PgValue, through ValueKindOf, maps each result cell back to a
 * QVariant by its column type. When a prepared statement is destroyed, its name goes to the shared
 * unused list, unless forget() cleared that list first.
 */
#include "db/PgStatement.h"

#include "db/PgTypes.h"
#include "db/SqlError.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <libpq-fe.h>

using namespace pgtype;

void PgResultFree::operator()(pg_result* r) const { PQclear(r); }

PgStatement::PgStatement(pg_conn* conn, QByteArray name, QByteArray sql, PgUnused unused)
    : m_conn(conn), m_name(std::move(name)), m_sql(std::move(sql)), m_unused(std::move(unused)) {}

// Only a named (prepared) statement is listed. When m_unused is null, because forget() reset it or
// none was given, nothing is listed.
PgStatement::~PgStatement() {
    if (m_unused && !isDirect())
        m_unused->append(m_name);
}

// A direct statement ignores count and values, because PQexec sends m_sql alone. A prepared one
// passes its values as text: null lengths and formats mean text parameters, and result format 0
// asks for text rows, which PgValue parses.
PgResult PgStatement::run(int count, const char* const* values) const {
    pg_result* r = isDirect() ? PQexec(m_conn, m_sql.constData())
                              : PQexecPrepared(m_conn, m_name.constData(), count, values, nullptr, nullptr, 0);
    if (!r) // not even sent (out of memory, connection gone): the connection's message
        r = PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
    return PgResult(r);
}

// Scans the UTF-8 bytes once. Quoted sections and comments are copied unchanged, and each
// remaining "?" is numbered in order. Example: "select ? where a = '?' and b = ?" becomes "select
// $1 where a = '?' and b = $2" with *count set to 2.
QByteArray PgNumberedParameters(const QString& positionalSql, int* count) {
    const QByteArray in = positionalSql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    const qsizetype size = in.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = in[i];
        if (c == '\'' || c == '"') {
            // A literal or a quoted name; a doubled quote stays inside it.
            qsizetype j = i + 1;
            // Stops at a quote that is not followed by the same quote; a doubled quote is skipped
            // as a pair. Example: in 'it''s' the inner '' advances j by 2, and the last ' closes
            // the literal. An unterminated quote runs to the end of the text.
            while (j < size && !(in[j] == c && (j + 1 >= size || in[j + 1] != c)))
                j += in[j] == c ? 2 : 1;
            out.append(in.constData() + i, qMin(j + 1, size) - i);
            i = j;
        } else if (c == '-' && i + 1 < size && in[i + 1] == '-') {
            // A line comment is copied through its newline; without one it takes the rest of the
            // text.
            qsizetype j = in.indexOf('\n', i);
            if (j < 0)
                j = size - 1;
            out.append(in.constData() + i, j + 1 - i);
            i = j;
        } else if (c == '/' && i + 1 < size && in[i + 1] == '*') {
            // Block comments nest on the server.
            int depth = 0;
            qsizetype j = i;
            while (j < size) {
                if (in[j] == '/' && j + 1 < size && in[j + 1] == '*') {
                    ++depth;
                    j += 2;
                } else if (in[j] == '*' && j + 1 < size && in[j + 1] == '/') {
                    j += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            out.append(in.constData() + i, qMin(j, size) - i);
            i = qMin(j, size) - 1;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    *count = n;
    return out;
}

// Integers use plain decimal, floats the shortest round-trip form (0.1 stays "0.1"), and bytes the
// bytea hex input form (bytes 0x01 0xFF -> \x01ff). Anything else is sent as QVariant's string in
// UTF-8. An invalid or null QVariant sets *isNull and yields empty text.
QByteArray PgParameterText(const QVariant& v, bool* isNull) {
    *isNull = !v.isValid() || v.isNull();
    if (*isNull)
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // NaN and the infinities are written with the spellings the server's float input reads.
        if (std::isnan(d))
            return QByteArrayLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray:
        return "\\x" + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
}

// PGRES_EMPTY_QUERY, from an empty statement, also counts as success; every other status counts as
// failure.
bool PgSucceeded(const pg_result* r) {
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
}

void PgExec(pg_conn* conn, const char* sql) {
    const PgResult r(PQexec(conn, sql));
    // A null result from PQexec also throws.
    if (!r || !PgSucceeded(r.get()))
        throw SqlError::fromPg(r.get(), conn, QString::fromUtf8(sql));
}

namespace {

// What a column's text becomes for the caller.
enum class ValueKind { Text, Bool, Int8, Int, Real, Date, Time, Timestamp, Bytes };

// Maps a column's type oid to a conversion. Types not listed here, such as text, varchar, name or
// unknown, fall to Text.
ValueKind ValueKindOf(Oid type) {
    switch (type) {
    case kBool: return ValueKind::Bool;
    case kInt8: return ValueKind::Int8;
    case kInt2:
    case kInt4:
    case kOid:
    case kRegproc:
    case kXid:
    case kCid: return ValueKind::Int;
    case kNumeric:
    case kFloat4:
    case kFloat8: return ValueKind::Real;
    case kAbstime:
    case kReltime:
    case kDate: return ValueKind::Date;
    case kTime:
    case kTimeTz: return ValueKind::Time;
    case kTimestamp:
    case kTimestampTz: return ValueKind::Timestamp;
    case kBytea: return ValueKind::Bytes;
    default: return ValueKind::Text;
    }
}

} // namespace

bool PgTextColumn(const pg_result* r, int column) {
    return ValueKindOf(PQftype(r, column)) == ValueKind::Text;
}

QVariant PgValue(const pg_result* r, int row, int column) {
    if (PQgetisnull(r, row, column))
        return {};
    const char* val = PQgetvalue(r, row, column);
    const QByteArrayView text(val, PQgetlength(r, row, column));
    switch (ValueKindOf(PQftype(r, column))) {
    case ValueKind::Bool:
        // The server sends booleans in text form as 't' or 'f'.
        return QVariant(val[0] == 't');
    case ValueKind::Int8:
        return QVariant(text.toLongLong());
    case ValueKind::Int:
        return QVariant(text.toInt());
    case ValueKind::Real: {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return QVariant(d);
        if (text.compare("NaN", Qt::CaseInsensitive) == 0)
            return QVariant(std::nan(""));
        if (text.compare("Infinity", Qt::CaseInsensitive) == 0)
            return QVariant(HUGE_VAL);
        if (text.compare("-Infinity", Qt::CaseInsensitive) == 0)
            return QVariant(-HUGE_VAL);
        return {};
    }
    case ValueKind::Date:
        return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    case ValueKind::Time:
        return QVariant(QTime::fromString(QString::fromLatin1(text), Qt::ISODate));
    case ValueKind::Timestamp: {
        // QtSql's driver sets the session to UTC: a time without a zone is UTC.
        const QString s = QString::fromLatin1(text);
        // Skips the date and its separator, so the date's "-" is not taken for a zone offset. A
        // time such as "hh:mm:ss+08" keeps its offset, and a bare "hh:mm:ss" gets "Z" appended.
        const QStringView time = QStringView(s).mid(11);
        if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z'))
            return QVariant(QDateTime::fromString(s, Qt::ISODate));
        return QVariant(QDateTime::fromString(s + u'Z', Qt::ISODate));
    }
    case ValueKind::Bytes: {
        size_t len = 0;
        // PQunescapeBytea decodes the server's text form into raw bytes in memory that libpq owns.
        // The bytes are copied into the QByteArray before PQfreemem releases them.
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(val), &len);
        QByteArray b(reinterpret_cast<const char*>(data), qsizetype(len));
        PQfreemem(data);
        return QVariant(b);
    }
    case ValueKind::Text:
        break;
    }
    return QVariant(QString::fromUtf8(text));
}

/*
 * Runs one SQL statement and reads its result row by row on SQLite or PostgreSQL, and streams rows
 * into PostgreSQL with binary COPY. On SQLite, RowStream wraps a prepared statement that next()
 * steps. On PostgreSQL the constructor rewrites ":name" parameters to $n, bind keeps their UTF-8
 * text, and the first next() sends everything and asks for binary results. The column kinds found
 * then steer real, integer and text, which decode big-endian cells in place or print them into a
 * per-column buffer. PgCopyIn assembles rows in a buffer: fields append length-prefixed values,
 * endRow patches the row's field count, and finish writes the trailer and ends the copy.
 */
#include "db/RowStream.h"

#include "db/Connection.h"
#include "db/PgTypes.h"
#include "db/SqlError.h"

#include <QtEndian>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <utility>

namespace {

// ":name" parameters as $n, the names in order of their first use.
std::string ServerText(const char* sql, std::vector<std::string>& names) {
    std::string out;
    for (const char* p = sql; *p;) {
        // A colon followed by a letter starts a name, which runs over letters, digits and
        // underscores.
        if (*p == ':' && std::isalpha(static_cast<unsigned char>(p[1])) != 0) {
            const char* e = p + 1;
            while (std::isalnum(static_cast<unsigned char>(*e)) != 0 || *e == '_')
                ++e;
            const std::string name(p, e);
            auto it = std::find(names.begin(), names.end(), name);
            // A repeated name reuses its first number, so "a = :x OR b = :x AND c = :y" becomes
            // "$1 … $1 … $2" with two entries in names.
            if (it == names.end())
                it = names.insert(names.end(), name);
            out += '$' + std::to_string(it - names.begin() + 1);
            p = e;
        } else {
            out += *p++;
        }
    }
    return out;
}

// The result, unless the server reported an error.
PgResult Checked(pg_conn* pg, PGresult* r, const char* sql, std::initializer_list<ExecStatusType> ok) {
    PgResult res(r);
    // A null result is treated as a fatal status instead of being read.
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    for (const ExecStatusType k : ok)
        if (st == k)
            return res;
    throw SqlError::fromPg(r, pg, QString::fromUtf8(sql));
}

// endRow flushes once the buffer reaches this size, so the buffer holds about this much plus one
// row.
constexpr std::size_t kCopyChunk = 1 << 20;

// Text that from_chars cannot parse leaves 0, and parsing stops at the first unusable character,
// so "12abc" gives 12.
template <class T> T Parsed(std::string_view t) {
    T v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// A numeric value in the server's binary form (base-10000 digits) as decimal
// text: "-12.50" for a numeric(8,2) -12.5.
std::string NumericText(const char* p, int length) {
    // The header is four 16-bit fields: digit count, weight (the power of 10000 of the first
    // digit), sign and display scale.
    if (length < 8)
        return "NaN";
    const int count = qFromBigEndian<quint16>(p);
    const int weight = qFromBigEndian<qint16>(p + 2);
    const quint16 sign = qFromBigEndian<quint16>(p + 4);
    const int scale = qFromBigEndian<quint16>(p + 6);
    if (sign == 0xC000 || length < 8 + 2 * count)
        return "NaN";
    if (sign == 0xD000)
        return "Infinity";
    if (sign == 0xF000)
        return "-Infinity";
    // Digits outside 0..count-1 read as 0, which supplies the zeros the server leaves out before
    // and after the stored digits.
    auto digit = [&](int i) { return i >= 0 && i < count ? int(qFromBigEndian<quint16>(p + 8 + 2 * i)) : 0; };
    std::string out = sign == 0x4000 ? "-" : "";
    // For -12.5 as numeric(8,2): digits 12 and 5000, weight 0, scale 2; the integer part gives
    // "12", the fraction "5000" cut to "50".
    if (weight < 0) {
        out += '0';
    } else {
        out += std::to_string(digit(0));
        // Groups after the first are padded to four digits: 10001 is digits 1 and 1 with weight 1,
        // giving "1" + "0001".
        for (int i = 1; i <= weight; ++i) {
            const std::string d = std::to_string(digit(i));
            out += std::string(4 - d.size(), '0') + d;
        }
    }
    if (scale > 0) {
        out += '.';
        std::string fraction;
        // Whole groups are read from weight+1 until there are scale digits, then cut: 0.00001 is
        // digit 1000 at weight -2, read as "0000" + "1000" and cut to "00001".
        for (int i = weight + 1; int(fraction.size()) < scale; ++i) {
            const std::string d = std::to_string(digit(i));
            fraction += std::string(4 - d.size(), '0') + d;
        }
        out += fraction.substr(0, std::size_t(scale));
    }
    return out;
}

template <class T> std::string Printed(T v) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

} // namespace

// How a column of the server's binary result reads.
enum class RowStream::Kind : unsigned char { Text, Bool, Int2, Int4, UInt4, Int8, Float4, Float8, Numeric, Other };

// A type not listed becomes Other, which printed() refuses whenever such a column is read.
RowStream::Kind RowStream::KindOf(unsigned type) {
    using namespace pgtype;
    switch (type) {
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
    case kUnknown: return Kind::Text;
    case kBool: return Kind::Bool;
    case kInt2: return Kind::Int2;
    case kInt4: return Kind::Int4;
    case kInt8: return Kind::Int8;
    case kOid: return Kind::UInt4;
    case kFloat4: return Kind::Float4;
    case kFloat8: return Kind::Float8;
    case kNumeric: return Kind::Numeric;
    default: return Kind::Other;
    }
}

// ---- RowStream ----------------------------------------------------------------------

RowStream::RowStream(Connection& conn, const char* sql) : m_conn(conn), m_sql(sql) {
    // Nothing is sent yet: only the text is rewritten and one value slot reserved per distinct
    // name, so binds may come in any order before the first next().
    if (conn.dialect() == Dialect::PostgreSQL) {
        if (!conn.pgConn())
            throw SqlError(QStringLiteral("数据库没有打开"), QString::fromUtf8(sql));
        m_pgSql = ServerText(sql, m_names);
        m_values.resize(m_names.size());
        return;
    }
    sqlite3* db = conn.sqliteConn();
    if (!db)
        throw SqlError(QStringLiteral("数据库没有打开"), QString::fromUtf8(sql));
    // m_st is set only on SQLite; the other methods test it, or m_result, to choose the engine.
    if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
        fail();
}

RowStream::RowStream(Connection& conn, const char* sql, const char* serverSql)
    : RowStream(conn, conn.dialect() == Dialect::PostgreSQL ? serverSql : sql) {}

// sqlite3_finalize accepts a null statement, so on PostgreSQL this does nothing.
RowStream::~RowStream() { sqlite3_finalize(m_st); }

// On PostgreSQL the bytes wait for run(); a bind after the first next() changes nothing already
// sent.
void RowStream::bind(const char* name, const QString& v) {
    const QByteArray b = v.toUtf8();
    if (!m_st) {
        const auto it = std::find(m_names.begin(), m_names.end(), std::string(name));
        if (it == m_names.end())
            noParameter(name);
        m_values[std::size_t(it - m_names.begin())] = b;
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since b ends when this method returns.
    if (sqlite3_bind_text(m_st, index(name), b.constData(), int(b.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
}

bool RowStream::next() {
    if (!m_st) {
        if (!m_result)
            run();
        // m_row moves from -1 up to m_rows-1; a statement returning no rows gives false at once.
        return ++m_row < m_rows;
    }
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail();
}

void RowStream::seek(int row) {
    // Only a PostgreSQL result that already exists can be sought; the error shows the row numbered
    // from 1.
    if (!m_result || row < 0 || row >= m_rows)
        throw SqlError(QStringLiteral("结果中没有第 %1 行").arg(row + 1), QString::fromUtf8(m_sql));
    m_row = row;
}

void RowStream::exec() {
    // On PostgreSQL the first next() runs the statement and the rest only walk the rows.
    while (next()) {
    }
}

bool RowStream::isNull(int c) const {
    return m_result ? PQgetisnull(m_result.get(), m_row, c) != 0 : sqlite3_column_type(m_st, c) == SQLITE_NULL;
}

const char* RowStream::cell(int c) const {
    return PQgetvalue(m_result.get(), m_row, c);
}

double RowStream::real(int c) const {
    if (!m_result)
        return sqlite3_column_double(m_st, c);
    // Null reads 0 on the server; SQLite converts its own values.
    if (isNull(c))
        return 0;
    switch (m_kinds[std::size_t(c)]) {
    case Kind::Float8: return qFromBigEndian<double>(cell(c));
    case Kind::Float4: return qFromBigEndian<float>(cell(c));
    case Kind::Int2:
    case Kind::Int4:
    case Kind::UInt4:
    case Kind::Int8:
    case Kind::Bool: return double(integer(c));
    case Kind::Text:
    case Kind::Numeric:
    case Kind::Other: break;
    }
    // Numeric columns are printed to decimal text first and parsed back; Other makes printed()
    // throw.
    return Parsed<double>(text(c));
}

qint64 RowStream::integer(int c) const {
    if (!m_result)
        return sqlite3_column_int64(m_st, c);
    if (isNull(c))
        return 0;
    switch (m_kinds[std::size_t(c)]) {
    case Kind::Int8: return qFromBigEndian<qint64>(cell(c));
    case Kind::Int4: return qFromBigEndian<qint32>(cell(c));
    case Kind::UInt4: return qFromBigEndian<quint32>(cell(c));
    case Kind::Int2: return qFromBigEndian<qint16>(cell(c));
    // A binary boolean is one byte, nonzero for true.
    case Kind::Bool: return *cell(c) != 0 ? 1 : 0;
    case Kind::Float8:
    case Kind::Float4:
    // Floating and numeric values truncate toward zero, so 2.7 gives 2.
    case Kind::Numeric: return qint64(real(c));
    case Kind::Text:
    case Kind::Other: break;
    }
    // Text is parsed from its leading digits, so "abc" reads 0.
    return Parsed<qint64>(text(c));
}

std::string_view RowStream::text(int c) const {
    if (m_result)
        return m_kinds[std::size_t(c)] == Kind::Text
                   ? std::string_view(cell(c), std::size_t(PQgetlength(m_result.get(), m_row, c)))
                   : printed(c);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(m_st, c))) : std::string_view();
}

// A server value not held as text, printed as the server prints it.
std::string_view RowStream::printed(int c) const {
    // One buffer per column lets views of different columns be held together; reading the same
    // column again overwrites it.
    std::string& out = m_printed[std::size_t(c)];
    if (isNull(c)) {
        out.clear();
        return out;
    }
    switch (m_kinds[std::size_t(c)]) {
    // Booleans print as 't' or 'f', as the server prints them as text.
    case Kind::Bool: out.assign(1, integer(c) != 0 ? 't' : 'f'); break;
    case Kind::Int2:
    case Kind::Int4:
    case Kind::UInt4:
    case Kind::Int8: out = Printed(integer(c)); break;
    // Printed from the float itself rather than via real(), so 0.1f gives "0.1" and not the longer
    // double expansion.
    case Kind::Float4: out = Printed(qFromBigEndian<float>(cell(c))); break;
    case Kind::Float8: out = Printed(real(c)); break;
    case Kind::Numeric: out = NumericText(cell(c), PQgetlength(m_result.get(), m_row, c)); break;
    case Kind::Text:
    case Kind::Other:
        throw SqlError(QStringLiteral("语句结果的第 %1 列是程序不能读取的类型（%2）")
                           .arg(c + 1)
                           .arg(PQftype(m_result.get(), c)),
                       QString::fromUtf8(m_sql));
    }
    return out;
}

// Values go in m_values order, which is the $n order; all are sent as text with server-chosen
// types, and the last argument asks for binary results.
void RowStream::run() {
    std::vector<const char*> values;
    for (const QByteArray& v : m_values)
        values.push_back(v.constData());
    pg_conn* pg = m_conn.pgConn();
    m_result = Checked(pg,
                       PQexecParams(pg, m_pgSql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                    nullptr, 1),
                       m_sql, {PGRES_TUPLES_OK, PGRES_COMMAND_OK});
    m_rows = PQntuples(m_result.get());
    const int columns = PQnfields(m_result.get());
    // Kinds are found once per result, and m_printed gets one empty buffer per column.
    m_kinds.resize(std::size_t(columns));
    m_printed.assign(std::size_t(columns), std::string());
    for (int c = 0; c < columns; ++c)
        m_kinds[std::size_t(c)] = KindOf(PQftype(m_result.get(), c));
}

int RowStream::index(const char* name) const {
    const int i = sqlite3_bind_parameter_index(m_st, name);
    // SQLite returns 0 for an unknown name; the name must include its ":" prefix.
    if (i == 0)
        noParameter(name);
    return i;
}

void RowStream::noParameter(const char* name) const {
    throw SqlError(QStringLiteral("语句中没有参数 %1").arg(QLatin1String(name)), QString::fromUtf8(m_sql));
}

void RowStream::fail() const {
    throw SqlError(QString::fromUtf8(sqlite3_errmsg(m_conn.sqliteConn())), QString::fromUtf8(m_sql));
}

// ---- PgCopyIn -----------------------------------------------------------------------

PgCopyIn::PgCopyIn(pg_conn* pg, const char* copySql) : m_pg(pg), m_sql(copySql) {
    // Any status but COPY_IN throws; once it passes, the connection stays in copy mode until the
    // copy is ended.
    Checked(pg, PQexec(pg, copySql), copySql, {PGRES_COPY_IN});
    m_buf.reserve(kCopyChunk + 4096);
    // The binary format's signature, no flags, no header extension.
    static const char header[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";
    // Subtracting one drops the literal's terminator, leaving 19 bytes: an 11-byte signature, 4
    // bytes of flags and 4 of extension length.
    m_buf.append(header, sizeof header - 1);
}

PgCopyIn::~PgCopyIn() {
    // m_pg is null after finish(), so only an unfinished copy is ended here, with an error
    // message, and its results discarded.
    if (!m_pg)
        return;
    PQputCopyEnd(m_pg, "cancelled");
    while (PGresult* r = PQgetResult(m_pg))
        PQclear(r);
}

void PgCopyIn::field(const void* bigEndian, int size) {
    if (m_rowStart == std::string::npos) {
        // The first field of a row reserves a 16-bit slot for the field count, filled in by
        // endRow().
        m_rowStart = m_buf.size();
        m_buf.append(2, '\0');
    }
    ++m_fields;
    char length[4];
    // A size of -1 marks NULL, with no bytes following.
    qToBigEndian<qint32>(size, length);
    m_buf.append(length, 4);
    if (size > 0)
        m_buf.append(static_cast<const char*>(bigEndian), std::size_t(size));
}

void PgCopyIn::number(double v) {
    char b[8];
    qToBigEndian<double>(v, b);
    field(b, 8);
}

void PgCopyIn::number(qint64 v) {
    char b[8];
    qToBigEndian<qint64>(v, b);
    field(b, 8);
}

void PgCopyIn::null() {
    field(nullptr, -1);
}

void PgCopyIn::text(std::string_view v) {
    field(v.data(), int(v.size()));
}

void PgCopyIn::endRow() {
    if (m_rowStart == std::string::npos)
        m_buf.append(2, '\0'); // a row of no columns
    else
        qToBigEndian<qint16>(m_fields, m_buf.data() + m_rowStart);
    m_rowStart = std::string::npos;
    m_fields = 0;
    // Flushing only after a whole row keeps m_rowStart pointing into the current buffer.
    if (m_buf.size() >= kCopyChunk)
        flush();
}

void PgCopyIn::finish() {
    // The trailer is a field count of -1.
    m_buf.append("\xff\xff", 2); // the trailer
    flush();
    // m_pg is cleared before anything can throw, so the destructor does not end a copy that is
    // already ending.
    pg_conn* pg = std::exchange(m_pg, nullptr);
    if (PQputCopyEnd(pg, nullptr) != 1)
        throw SqlError::fromPg(nullptr, pg, QString::fromUtf8(m_sql));
    // Errors in the sent rows come back here, when the copy's final result is read.
    const PgResult last = Checked(pg, PQgetResult(pg), m_sql, {PGRES_COMMAND_OK});
    while (PGresult* r = PQgetResult(pg))
        PQclear(r);
}

void PgCopyIn::flush() {
    // An empty buffer is not sent; PQputCopyData returns 1 when the data is queued.
    if (!m_buf.empty() && PQputCopyData(m_pg, m_buf.data(), int(m_buf.size())) != 1)
        throw SqlError::fromPg(nullptr, m_pg, QString::fromUtf8(m_sql));
    m_buf.clear();
}

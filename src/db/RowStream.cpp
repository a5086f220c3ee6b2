#include "db/RowStream.h"

#include "db/Connection.h"
#include "db/SqlError.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace {

// ":name" parameters as $n, the names in order of their first use.
std::string ServerText(const char* sql, std::vector<std::string>& names) {
    std::string out;
    for (const char* p = sql; *p;) {
        if (*p == ':' && std::isalpha(static_cast<unsigned char>(p[1])) != 0) {
            const char* e = p + 1;
            while (std::isalnum(static_cast<unsigned char>(*e)) != 0 || *e == '_')
                ++e;
            const std::string name(p, e);
            auto it = std::find(names.begin(), names.end(), name);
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
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    for (const ExecStatusType k : ok)
        if (st == k)
            return res;
    throw SqlError::fromPg(r, pg, QString::fromUtf8(sql));
}

constexpr std::size_t kCopyChunk = 1 << 20;

} // namespace

// ---- RowStream ----------------------------------------------------------------------

RowStream::RowStream(Connection& conn, const char* sql) : m_conn(conn), m_sql(sql) {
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
    if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
        fail();
}

RowStream::RowStream(Connection& conn, const char* sql, const char* serverSql)
    : RowStream(conn, conn.dialect() == Dialect::PostgreSQL ? serverSql : sql) {}

RowStream::~RowStream() { sqlite3_finalize(m_st); }

void RowStream::bind(const char* name, const QString& v) {
    const QByteArray b = v.toUtf8();
    if (!m_st) {
        const auto it = std::find(m_names.begin(), m_names.end(), std::string(name));
        if (it == m_names.end())
            noParameter(name);
        m_values[std::size_t(it - m_names.begin())] = b;
        return;
    }
    if (sqlite3_bind_text(m_st, index(name), b.constData(), int(b.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
}

bool RowStream::next() {
    if (!m_st) {
        if (!m_result)
            run();
        return ++m_row < m_rows;
    }
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail();
}

void RowStream::exec() {
    while (next()) {
    }
}

bool RowStream::isNull(int c) const {
    return m_result ? PQgetisnull(m_result.get(), m_row, c) != 0 : sqlite3_column_type(m_st, c) == SQLITE_NULL;
}

double RowStream::real(int c) const {
    if (!m_result)
        return sqlite3_column_double(m_st, c);
    double v = 0;
    const std::string_view t = text(c);
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

qint64 RowStream::integer(int c) const {
    if (!m_result)
        return sqlite3_column_int64(m_st, c);
    qint64 v = 0;
    const std::string_view t = text(c);
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

std::string_view RowStream::text(int c) const {
    if (m_result)
        return std::string_view(PQgetvalue(m_result.get(), m_row, c),
                                std::size_t(PQgetlength(m_result.get(), m_row, c)));
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(m_st, c))) : std::string_view();
}

void RowStream::run() {
    std::vector<const char*> values;
    for (const QByteArray& v : m_values)
        values.push_back(v.constData());
    pg_conn* pg = m_conn.pgConn();
    m_result = Checked(pg,
                       PQexecParams(pg, m_pgSql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                    nullptr, 0),
                       m_sql, {PGRES_TUPLES_OK, PGRES_COMMAND_OK});
    m_rows = PQntuples(m_result.get());
}

int RowStream::index(const char* name) const {
    const int i = sqlite3_bind_parameter_index(m_st, name);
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
    Checked(pg, PQexec(pg, copySql), copySql, {PGRES_COPY_IN});
    m_buf.reserve(kCopyChunk + 4096);
}

PgCopyIn::~PgCopyIn() {
    if (!m_pg)
        return;
    PQputCopyEnd(m_pg, "cancelled");
    while (PGresult* r = PQgetResult(m_pg))
        PQclear(r);
}

void PgCopyIn::number(double v) {
    separate();
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    m_buf.append(b, r.ptr);
}

void PgCopyIn::number(qint64 v) {
    separate();
    m_buf += std::to_string(v);
}

void PgCopyIn::null() {
    separate();
    m_buf += "\\N";
}

void PgCopyIn::text(std::string_view v) {
    separate();
    for (const char c : v) {
        switch (c) {
        case '\\': m_buf += "\\\\"; break;
        case '\t': m_buf += "\\t"; break;
        case '\n': m_buf += "\\n"; break;
        case '\r': m_buf += "\\r"; break;
        default: m_buf += c;
        }
    }
}

void PgCopyIn::endRow() {
    m_buf += '\n';
    m_first = true;
    if (m_buf.size() >= kCopyChunk)
        flush();
}

void PgCopyIn::finish() {
    flush();
    pg_conn* pg = std::exchange(m_pg, nullptr);
    if (PQputCopyEnd(pg, nullptr) != 1)
        throw SqlError::fromPg(nullptr, pg, QString::fromUtf8(m_sql));
    const PgResult last = Checked(pg, PQgetResult(pg), m_sql, {PGRES_COMMAND_OK});
    while (PGresult* r = PQgetResult(pg))
        PQclear(r);
}

void PgCopyIn::separate() {
    if (!m_first)
        m_buf += '\t';
    m_first = false;
}

void PgCopyIn::flush() {
    if (!m_buf.empty() && PQputCopyData(m_pg, m_buf.data(), int(m_buf.size())) != 1)
        throw SqlError::fromPg(nullptr, m_pg, QString::fromUtf8(m_sql));
    m_buf.clear();
}

/*
 * Runs the data layer's statements through a Query tied to a Connection, on SQLite through the
 * sqlite3 API or on PostgreSQL through PgStatement. setSql keeps the Jet text, and prepare fetches
 * the connection's translated statement together with its parameter names and placeholder slots.
 * bind stores one converted value per name, then open or exec runs the statement. SQLite rows are
 * stepped into m_rows, all of them or only the first m_fetchLimit, with fetchMore reading the rest
 * from a private cursor; a PostgreSQL result is kept whole, and its cells are converted when read.
 * scan streams rows through a RowView without storing them, and close or setSql marks every
 * parameter unbound.
 */
#include "db/Query.h"

#include "db/Connection.h"
#include "db/JetSql.h"
#include "db/PgTypes.h"
#include "db/SqlError.h"

#include <QVarLengthArray>

#include <libpq-fe.h>
#include <sqlite3.h>

QString DateTimeToDb(const QDateTime& dt) { return dt.toString(QLatin1String(kDbDateTimeFormat)); }
// Gives midnight and 23:59:59 of the day in the stored text form.
QString DateToDb(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); }
QString DateEndToDb(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd 23:59:59")); }

// Returns a QDateTime as it is (PostgreSQL timestamps arrive so). Otherwise it parses text in
// kDbDateTimeFormat, falling back to the first ten characters as yyyy-MM-dd at midnight. Null or
// unparsable text gives an invalid QDateTime.
QDateTime DbToDateTime(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    QDateTime dt = QDateTime::fromString(s, QLatin1String(kDbDateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt.isValid() ? dt : QDateTime();
}

namespace {


// Normalises a value before binding. An invalid QVariant or an invalid date becomes a null QString
// QVariant, which both binders treat as Null. Valid dates become text in the stored formats, and a
// bool becomes the text "T" or "F".
QVariant toDb(const QVariant& v) {
    if (!v.isValid())
        return QVariant(QMetaType::fromType<QString>());
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(DateTimeToDb(v.toDateTime()))
                                        : QVariant(QMetaType::fromType<QString>());
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(DateToDb(v.toDate())) : QVariant(QMetaType::fromType<QString>());
    case QMetaType::QString:
        // A null QString is an empty text, not Null: only an invalid QVariant binds Null.
        return v.toString().isNull() ? QVariant(QString(QLatin1String(""))) : v;
    case QMetaType::Bool:
        return QVariant(v.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
    default:
        return v;
    }
}

} // namespace

// The destructor first drops every statement handle through release, then detaches from the
// connection.
Query::Query(Connection& conn) : m_conn(&conn) { m_conn->attach(this); }

Query::~Query() {
    release();
    m_conn->detach(this);
}

// Drops the cursor, the result and the shared PostgreSQL and SQLite statements, and clears
// m_prepared so the next prepare fetches them again.
void Query::release() {
    m_cursor.reset();
    m_result.reset();
    m_resultRows = 0;
    m_rows.clear();
    m_pg.reset();
    m_native.reset();
    m_prepared = false;
    m_open = false;
}

void Query::setSql(const QString& jetSql) {
    close();
    // The same text with a translation already present keeps the prepared statement. Its values
    // stay stored, but close has already marked them unbound.
    if (jetSql == m_jetSql && !m_sql.isEmpty())
        return;
    m_pg.reset();
    m_native.reset();
    m_prepared = false;
    m_jetSql = jetSql;
    m_sql.clear();
    m_params.clear();
}

// Finds the name case-insensitively among the statement's distinct parameters, with or without the
// leading colon, so bind(":Id", 5) and bind("id", 5) fill the same slot. A name the statement
// lacks throws SqlError. The value is converted once by toDb and used for every occurrence.
void Query::bind(const QString& name, const QVariant& value) {
    prepare();
    const QStringView n = name.startsWith(u':') ? QStringView(name).mid(1) : QStringView(name);
    qsizetype i = 0;
    while (i < m_params.size() && m_params[i].compare(n, Qt::CaseInsensitive) != 0)
        ++i;
    if (i == m_params.size())
        throw SqlError(QStringLiteral("语句中没有参数 :%1").arg(n.toString().toLower()), m_jetSql);
    m_values[i] = toDb(value);
    m_bound[i] = true;
}

// m_params lists the distinct names, m_slots gives each placeholder's index into m_params, and
// m_occurrences names each placeholder. Value storage is rebuilt only when the parameter count
// changes.
void Query::prepare() {
    if (m_prepared)
        return;
    const Connection::Statement& st = m_conn->statement(m_jetSql);
    m_sql = st.sql;
    m_occurrences = st.occurrences;
    m_params = st.params;
    m_slots = st.paramOf;
    if (m_values.size() != m_params.size()) {
        m_values = QVector<QVariant>(m_params.size());
        m_bound = QVector<bool>(m_params.size(), false);
    }
    m_pg = st.pg;
    m_native = st.native;
    m_prepared = true;
}

namespace {

// Integers bind as int64, with unsigned 64-bit values cast to signed; doubles bind as real, byte
// arrays as blob and anything else as UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the bytes,
// since b and t are destroyed on return.
int bindNative(sqlite3_stmt* st, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return sqlite3_bind_int64(st, index, qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(st, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

// Converts by the cell's stored type: INTEGER to qlonglong, FLOAT to double, TEXT to QString from
// its UTF-8 bytes and BLOB to QByteArray. NULL gives an invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                   sqlite3_column_bytes(st, c)));
    default:
        return QVariant();
    }
}

} // namespace

// Binds placeholder i at index i + 1, because SQLite counts from 1, using the value of the name
// that placeholder belongs to. A name used twice is therefore bound twice, and any unbound name
// throws before the statement runs.
void Query::bindNativeTo(sqlite3_stmt* st) {
    for (int i = 0; i < m_slots.size(); ++i) {
        const int k = m_slots[i];
        if (!m_bound[k])
            throw SqlError(QStringLiteral("参数 :%1 没有赋值").arg(m_occurrences[i]), m_jetSql);
        if (bindNative(st, i + 1, m_values[k]) != SQLITE_OK)
            throw SqlError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))), m_jetSql);
    }
}

// Steps up to limit rows into m_rows, or every row when limit is 0 or less. It returns the last
// step's code: SQLITE_ROW means more may follow. Example: a limit of 100 over 250 rows stores 100
// rows and returns SQLITE_ROW.
int Query::stepRows(sqlite3_stmt* st, int limit) {
    const int n = int(m_fields.size());
    int rc = SQLITE_DONE;
    for (int read = 0; limit <= 0 || read < limit; ++read) {
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW)
            break;
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c)
            row[c] = columnValue(st, c);
        m_rows.push_back(std::move(row));
    }
    return rc;
}

// Clears earlier results, binds, and then either reads rows or steps the statement to its end and
// records the change count and the last rowid. On error the cursor and rows are dropped before
// SqlError is thrown.
void Query::runNative(bool wantRows) {
    m_cursor.reset();
    sqlite3_stmt* st = m_native.get();
    sqlite3* db = sqlite3_db_handle(st);
    // A partial read needs rows wanted, a positive m_fetchLimit and a statement that has result
    // columns.
    const bool partial = wantRows && m_fetchLimit > 0 && sqlite3_column_count(st) > 0;
    if (partial) {
        // A statement of its own: the shared one is reset by every other run.
        sqlite3_stmt* own = nullptr;
        const QByteArray text = m_sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &own, nullptr) != SQLITE_OK) {
            // A failed prepare leaves own null, and finalising a null statement does nothing.
            sqlite3_finalize(own);
            throw SqlError(QString::fromUtf8(sqlite3_errmsg(db)), m_jetSql);
        }
        m_cursor.reset(own, sqlite3_finalize);
        st = own;
    }
    // The shared statement is reset on every way out, so it never holds a read lock.
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() { sqlite3_reset(st); }
    } reset{m_native.get()};
    // The statement about to run, shared or private, is reset and its old bindings cleared before
    // new values are bound.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    try {
        bindNativeTo(st);
    } catch (...) {
        // A failed bind drops the private cursor, so fetchMore cannot step a half-bound statement.
        m_cursor.reset();
        throw;
    }
    m_rows.clear();
    m_fields.clear();
    m_pos = 0;
    m_affected = 0;
    m_lastInsertId = QVariant();
    const int n = sqlite3_column_count(st);
    const bool rows = wantRows && n > 0;
    if (rows) {
        m_fields.reserve(n);
        for (int c = 0; c < n; ++c)
            m_fields << QString::fromUtf8(sqlite3_column_name(st, c));
    }
    int rc;
    if (rows) {
        rc = stepRows(st, partial ? m_fetchLimit : 0);
    } else {
        // When rows are not wanted, any rows are stepped past and discarded until the statement
        // completes.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        m_cursor.reset();
        m_rows.clear();
        throw SqlError(msg, m_jetSql);
    }
    // A cursor that reached the end is dropped at once, so fetchMore then returns false without
    // stepping.
    if (rc == SQLITE_DONE)
        m_cursor.reset();
    if (!rows) {
        m_affected = sqlite3_changes(db);
        // sqlite3_last_insert_rowid belongs to the connection, so after a statement that inserts
        // nothing it still holds an earlier insert's rowid.
        m_lastInsertId = QVariant(qlonglong(sqlite3_last_insert_rowid(db)));
    }
    m_open = true;
}

// Appends up to n more rows from the partial cursor to m_rows and returns true while more may
// remain. At the end, or on an error, the cursor is dropped; an error then throws SqlError.
bool Query::fetchMore(int n) {
    if (!m_cursor)
        return false;
    sqlite3_stmt* st = m_cursor.get();
    const int rc = stepRows(st, n);
    if (rc == SQLITE_ROW)
        return true;
    const QString msg = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
    m_cursor.reset();
    if (rc != SQLITE_DONE)
        throw SqlError(msg, m_jetSql);
    return false;
}

// Converts each distinct bound value to text once, then fills one pointer per placeholder in $n
// order, with nullptr for Null. Example: "a = :x or b = :x" has slots [0, 0], so $1 and $2 point
// to x's single text. An unbound name or a failed result throws SqlError.
PgResult Query::execPg() {
    // Each name's text once, however often the statement uses it.
    QVarLengthArray<QByteArray, 16> texts(m_params.size());
    QVarLengthArray<bool, 16> nulls(m_params.size());
    for (int k = 0; k < m_params.size(); ++k)
        if (m_bound[k])
            texts[k] = PgParameterText(m_values[k], &nulls[k]);
    QVarLengthArray<const char*, 16> values(m_slots.size());
    for (int i = 0; i < m_slots.size(); ++i) {
        const int k = m_slots[i];
        if (!m_bound[k])
            throw SqlError(QStringLiteral("参数 :%1 没有赋值").arg(m_occurrences[i]), m_jetSql);
        values[i] = nulls[k] ? nullptr : texts[k].constData();
    }
    PgResult r = m_pg->run(int(values.size()), values.data());
    if (!PgSucceeded(r.get()))
        throw SqlError::fromPg(r.get(), m_pg->conn(), m_jetSql);
    return r;
}

// A PGRES_TUPLES_OK result is kept whole in m_result with its row count and column names, and its
// cells are converted only when read. Otherwise the affected count comes from PQcmdTuples, whose
// empty text for commands without a count gives 0. m_lastInsertId stays invalid on this path.
void Query::runPg(bool wantRows) {
    m_rows.clear();
    m_result.reset();
    m_resultRows = 0;
    m_fields.clear();
    m_pos = 0;
    m_affected = 0;
    m_lastInsertId = QVariant();
    PgResult r = execPg();
    if (wantRows && PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
        const int n = PQnfields(r.get());
        m_fields.reserve(n);
        for (int c = 0; c < n; ++c)
            m_fields << QString::fromUtf8(PQfname(r.get(), c));
        m_resultRows = PQntuples(r.get());
        m_result = std::move(r);
    } else {
        m_affected = QByteArrayView(PQcmdTuples(r.get())).toInt();
    }
    m_open = true;
}

namespace {

// Reads cells of the statement's current row, so it is valid only during the scan callback. The
// bytes text returns belong to SQLite and change with the next step.
class NativeRow final : public RowView {
  public:
    explicit NativeRow(sqlite3_stmt* st) : m_st(st) {}
    bool isNull(int c) const override { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
    double real(int c) const override { return sqlite3_column_double(m_st, c); }
    QByteArrayView text(int c) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_st, c)) : QByteArrayView();
    }

  private:
    sqlite3_stmt* m_st;
};

// A row of the server's result, read in place: text as the server sent it,
// other types (numbers, dates, bool) as their values' text.
class PgRow final : public RowView {
  public:
    // m_asValue is worked out once per result. m_text and m_read cache each converted cell of the
    // current row, and at() clears the cache when moving to another row.
    explicit PgRow(const pg_result* r) : m_r(r), m_asValue(PQnfields(r)), m_text(PQnfields(r)), m_read(PQnfields(r)) {
        for (int c = 0; c < m_asValue.size(); ++c)
            m_asValue[c] = !PgTextColumn(r, c);
    }
    void at(int row) {
        m_row = row;
        m_read.fill(false);
    }
    bool isNull(int c) const override { return PQgetisnull(m_r, m_row, c); }
    double real(int c) const override {
        if (PQgetisnull(m_r, m_row, c))
            return 0.0;
        if (PQftype(m_r, c) == pgtype::kBool)
            return PQgetvalue(m_r, m_row, c)[0] == 't' ? 1.0 : 0.0;
        return raw(c).toDouble();
    }
    QByteArrayView text(int c) const override {
        if (PQgetisnull(m_r, m_row, c))
            return {};
        if (!m_asValue[c])
            return raw(c);
        // The converted text is kept in m_text, so the returned view stays valid until that cell
        // is converted again on a later row.
        if (!m_read[c]) {
            m_text[c] = PgValue(m_r, m_row, c).toString().toUtf8();
            m_read[c] = true;
        }
        return m_text[c];
    }

  private:
    QByteArrayView raw(int c) const { return {PQgetvalue(m_r, m_row, c), PQgetlength(m_r, m_row, c)}; }

    const pg_result* m_r;
    int m_row = 0;
    QVector<bool> m_asValue;
    mutable QVector<QByteArray> m_text;
    mutable QVector<bool> m_read;
};

} // namespace

// Clears earlier results, runs the statement and hands each row to onRow without storing it; the
// query is then not open. On SQLite the shared statement is stepped and is reset on every exit. On
// PostgreSQL the whole result is fetched and one PgRow moves across it. A PostgreSQL result
// without rows calls onRow zero times.
void Query::scan(const std::function<void(const RowView& row)>& onRow) {
    prepare();
    m_cursor.reset();
    m_rows.clear();
    m_fields.clear();
    m_pos = 0;
    m_open = false;
    if (m_native) {
        sqlite3_stmt* st = m_native.get();
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() { sqlite3_reset(st); }
        } reset{st};
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        bindNativeTo(st);
        const NativeRow row(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            onRow(row);
        if (rc != SQLITE_DONE)
            throw SqlError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))), m_jetSql);
        return;
    }
    const PgResult r = execPg();
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return;
    PgRow row(r.get());
    for (int i = 0, n = PQntuples(r.get()); i < n; ++i) {
        row.at(i);
        onRow(row);
    }
}

void Query::run(bool wantRows) {
    prepare();
    if (m_native) {
        runNative(wantRows);
        return;
    }
    runPg(wantRows);
}

void Query::open() { run(true); }

void Query::exec() {
    run(false);
    // exec leaves the query closed, so field() and fetching do not apply to it.
    m_open = false;
}

// Drops results and marks every parameter unbound, but keeps the prepared statement and the value
// storage, so the statement can be bound and run again.
void Query::close() {
    m_cursor.reset();
    m_open = false;
    m_rows.clear();
    m_result.reset();
    m_resultRows = 0;
    m_fields.clear();
    m_pos = 0;
    m_bound.fill(false);
}

int Query::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Query::field(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw SqlError(QStringLiteral("字段 %1 不存在").arg(name), m_jetSql);
    return field(i);
}

// Throws when m_pos is outside rowTotal() or the index is outside the field list. On PostgreSQL
// the cell is converted from the kept result on each call; on SQLite it is taken from m_rows.
QVariant Query::field(int index) const {
    if (m_pos < 0 || m_pos >= rowTotal())
        throw SqlError(QStringLiteral("没有当前记录"), m_jetSql);
    if (index < 0 || index >= m_fields.size())
        throw SqlError(QStringLiteral("字段序号 %1 超出范围").arg(index), m_jetSql);
    if (m_result)
        return PgValue(m_result.get(), int(m_pos), index);
    return m_rows[m_pos][index];
}

const QVector<QVector<QVariant>>& Query::rows() const {
    if (m_result) {
        // Every value once, for callers that keep the rows.
        const int n = int(m_fields.size());
        m_rows.clear();
        m_rows.reserve(m_resultRows);
        for (int r = 0; r < int(m_resultRows); ++r) {
            QVector<QVariant> row(n);
            for (int c = 0; c < n; ++c)
                row[c] = PgValue(m_result.get(), r, c);
            m_rows.push_back(std::move(row));
        }
        // With the result released, later field() calls read from m_rows instead.
        m_result.reset();
    }
    return m_rows;
}

// Frees rows and result but keeps the field names and the prepared statement.
void Query::dropRows() {
    m_rows.clear();
    m_result.reset();
    m_resultRows = 0;
    m_pos = 0;
}

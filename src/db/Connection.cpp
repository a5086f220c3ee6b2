#include "db/Connection.h"

#include "db/PgStatement.h"
#include "db/Query.h"
#include "db/SqlError.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Numbers each Connection so its QtSql connection name is unique ("tallo-0", "tallo-1", ...),
// since QtSql registers connections globally by name.
QAtomicInt g_connectionSerial;

QString argText(sqlite3_value* v) {
    // A NULL value gives a null QString. The length comes from sqlite3_value_bytes, read after
    // sqlite3_value_text has made the value text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because b is destroyed when this returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

QDateTime parseDateTime(const QString& s) {
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss",
                                          "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss.zzz",
                                          "yyyy-MM-dd HH:mm"};
    // The formats are tried in order and the first valid parse wins. Text matching none gives an
    // invalid QDateTime, which the callers test for.
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// Jet/VB date pattern -> Qt pattern. "mm" right after an hour means minutes.
QString qtDatePattern(const QString& p) {
    // Example: "yyyy-mm-dd hh:nn" becomes yyyy'-'MM'-'dd' 'HH':'mm. The first "mm" is months
    // because no hour came before it, and "nn" is minutes. In "hh:mm" the literal ":" leaves
    // afterHour set, so that "mm" is minutes.
    QString out;
    QString literal;
    // Writes the collected run of literal characters in single quotes, doubling any quote inside,
    // so Qt prints it as text. Letters with no meaning here, such as "a", become literal as well.
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            QString l = literal;
            l.replace(QLatin1String("'"), QLatin1String("''"));
            out += u'\'' + l + u'\'';
            literal.clear();
        }
    };
    bool afterHour = false;
    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p[i];
        qsizetype j = i;
        while (j < p.size() && p[j] == c)
            ++j;
        const qsizetype n = j - i;
        const QChar lc = c.toLower();
        QString piece;
        if (lc == u'y') {
            // Four or more y give yyyy and fewer give yy, so "yyy" becomes yy. Days are capped at
            // four letters, and runs of the other letters at two.
            piece = n >= 4 ? QStringLiteral("yyyy") : QStringLiteral("yy");
            afterHour = false;
        } else if (c == u'M' || (c == u'm' && !afterHour)) {
            piece = QString(n >= 2 ? 2 : 1, u'M');
        } else if (c == u'm' || lc == u'n') {
            piece = QString(n >= 2 ? 2 : 1, u'm');
            afterHour = false;
        } else if (lc == u'd') {
            piece = QString(qMin<qsizetype>(n, 4), u'd');
            afterHour = false;
        } else if (lc == u'h') {
            piece = QString(n >= 2 ? 2 : 1, u'H');
            afterHour = true;
        } else if (lc == u's') {
            piece = QString(n >= 2 ? 2 : 1, u's');
        } else {
            literal += p.mid(i, n);
        }
        if (!piece.isEmpty()) {
            flush();
            out += piece;
        }
        i = j;
    }
    flush();
    return out;
}

void jetFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A wrong argument count or a NULL value gives NULL.
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = argText(argv[1]);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        // A number takes as many decimals as the pattern has characters after its first dot:
        // "0.00" gives 2, so 3.14159 prints as "3.14"; a pattern with no dot gives 0 decimals.
        const qsizetype dot = pattern.indexOf(u'.');
        const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
        resultText(ctx, QString::number(sqlite3_value_double(argv[0]), 'f', decimals));
        return;
    }
    const QString value = argText(argv[0]);
    const QDateTime dt = parseDateTime(value);
    // Text that is not a date in one of the known formats is returned unchanged.
    if (!dt.isValid()) {
        resultText(ctx, value);
        return;
    }
    resultText(ctx, dt.toString(qtDatePattern(pattern)));
}

void jetNow(sqlite3_context* ctx, int, sqlite3_value**) {
    // The local current time as text in the database's date-time format. jetDate returns today's
    // date with a zero time.
    resultText(ctx, QDateTime::currentDateTime().toString(QLatin1String(kDbDateTimeFormat)));
}

void jetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
}

// Part picks the result: 0 is the year, 1 the month, 2 the day. NULL or unparseable text gives
// NULL.
template <int Part> void datePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime dt = parseDateTime(argText(argv[0]));
    if (!dt.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate d = dt.date();
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

sqlite3* sqliteHandle(QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    // The type name is checked before the cast, so a handle from another driver gives nullptr.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

} // namespace

// m_pgUnused is a shared list that is also handed to each prepared PgStatement; deallocateUnused
// sends DEALLOCATE for the names it holds.
Connection::Connection()
    : m_name(QStringLiteral("tallo-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1))),
      m_pgUnused(std::make_shared<QByteArrayList>()) {}

Connection::~Connection() {
    // close first rolls back and releases queries. The member handle is then dropped before
    // removeDatabase, since QtSql warns when a connection is removed while a QSqlDatabase still
    // refers to it.
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

sqlite3* Connection::sqliteConn() {
    return m_dialect == Dialect::SQLite && m_db.isOpen() ? sqliteHandle(m_db) : nullptr;
}

pg_conn* Connection::pgConn() {
    if (m_dialect != Dialect::PostgreSQL || !m_db.isOpen())
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    // The driver declares the type as "PGconn*"; Qt 6 may name it by the
    // struct behind that typedef.
    if (v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0))
        return *static_cast<pg_conn* const*>(v.constData());
    return nullptr;
}

bool Connection::isServerUri(const QString& target) {
    // The scheme is tested case-insensitively. Any other target, ":memory:" included, is taken as
    // an SQLite path.
    return target.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Connection::uriForDisplay(const QString& uri) {
    // Text operations only: also an address that is not a valid URL loses its password.
    static const QRegularExpression userPassword(QStringLiteral(R"(^(\w+://[^:@/?]*):[^@/?]*@)"));
    static const QRegularExpression passwordItem(QStringLiteral(R"(([?&])password=[^&]*(&|$))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString s = uri;
    s.replace(userPassword, QStringLiteral("\\1@"));
    s.replace(passwordItem, QStringLiteral("\\1"));
    while (s.endsWith(u'&') || s.endsWith(u'?'))
        s.chop(1);
    return s;
}

void Connection::open(const QString& target) {
    // open needs the SQLite file to exist, while create (521) may make a new one. For a server URI
    // both do the same.
    if (isServerUri(target))
        openServer(target);
    else
        openInternal(target, true);
}

void Connection::create(const QString& target) {
    if (isServerUri(target))
        openServer(target);
    else
        openInternal(target, false);
}

void Connection::useDriver(const QString& driver) {
    // The registered connection is reused when its driver matches. Otherwise it is dropped and
    // removed so the name can be added again with the other driver. A missing driver plugin throws
    // SqlError.
    if (m_db.isValid() && m_db.driverName() == driver)
        return;
    if (m_db.isValid()) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw SqlError(driver == QLatin1String("QPSQL")
                           ? QStringLiteral("缺少 PostgreSQL 数据库驱动（libqt6sql6-psql）")
                           : QStringLiteral("缺少数据库驱动 %1").arg(driver));
    m_db = QSqlDatabase::addDatabase(driver, m_name);
}

namespace {

// A libpq option value as a conninfo value: quoted, backslash and quote escaped.
QString connInfoValue(const QString& v) {
    QString e = v;
    e.replace(u'\\', QLatin1String("\\\\"));
    e.replace(u'\'', QLatin1String("\\'"));
    // Example: O'k becomes 'O\'k'.
    return u'\'' + e + u'\'';
}

} // namespace

void Connection::openServer(const QString& uri) {
    close();
    // libpq also takes a socket directory as the host, percent-encoded
    // ("postgresql://user@%2Frun%2Fx:5433/shop"), which a URL may not hold.
    static const QRegularExpression socketHost(QStringLiteral(R"(^(\w+://(?:[^@/?]*@)?)(%2F[^:/?]*))"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString socketDir;
    QString text = uri;
    if (const auto m = socketHost.match(uri); m.hasMatch()) {
        socketDir = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
        text = m.captured(1) + uri.mid(m.capturedEnd(2));
    }
    const QUrl url(text, QUrl::StrictMode);
    // StrictMode rejects malformed addresses, and the message shows the address with its password
    // removed.
    if (!url.isValid())
        throw SqlError(QStringLiteral("数据库地址无效：%1").arg(uriForDisplay(uri)));
    QString host = socketDir.isEmpty() ? url.host() : socketDir;
    int port = url.port(-1);
    QString user = url.userName();
    QString password = url.password();
    QString name = url.path();
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    QStringList options;
    // Query items override the matching URL parts. Other keys pass on as libpq options, and a
    // value holding ";" is refused because the options are joined with ";" (601).
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("port"))
            port = value.toInt();
        else if (key == QLatin1String("user"))
            user = value;
        else if (key == QLatin1String("password"))
            password = value;
        else if (key == QLatin1String("dbname"))
            name = value;
        else if (!value.contains(u';'))
            options << key + u'=' + connInfoValue(value);
        else
            throw SqlError(QStringLiteral("数据库地址中的参数 %1 无效").arg(key));
    }
    useDriver(QStringLiteral("QPSQL"));
    m_db.setHostName(host);
    m_db.setPort(port);
    m_db.setUserName(user);
    m_db.setPassword(password);
    m_db.setDatabaseName(name);
    // A server that does not answer is reported after ten seconds, not minutes.
    options << QStringLiteral("connect_timeout=10");
    m_db.setConnectOptions(options.join(u';'));
    if (!m_db.open()) {
        // The error is taken before the password is cleared. The password is cleared whether open
        // succeeds or fails, so m_db keeps no copy.
        const SqlError e = SqlError::fromQt(m_db.lastError());
        m_db.setPassword(QString());
        throw e;
    }
    m_db.setPassword(QString());
    // m_path holds the address without its password, for display.
    m_path = uriForDisplay(uri);
    m_dialect = Dialect::PostgreSQL;
    QSqlQuery q(m_db);
    // Statements compare text byte for byte and take "\\" in literals as written, as on SQLite.
    for (const char* sql : {"set standard_conforming_strings = on", "set client_min_messages = warning"})
        if (!q.exec(QString::fromLatin1(sql))) {
            // A failing setting closes the session and clears m_path, so the connection reads as
            // not open.
            const SqlError e = SqlError::fromQt(q.lastError(), QString::fromLatin1(sql));
            m_db.close();
            m_path.clear();
            throw e;
        }
}

void Connection::openInternal(const QString& path, bool mustExist) {
    close();
    // ":memory:" skips the file checks and is kept as it is instead of being made an absolute
    // path. mustExist is false for create, so a missing file is then made.
    const bool memory = path == QLatin1String(":memory:");
    const QFileInfo fi(path);
    if (mustExist && !memory) {
        if (!fi.exists())
            throw SqlError(QStringLiteral("找不到数据库文件 %1").arg(fi.absoluteFilePath()));
        if (!fi.isFile() || !fi.isReadable())
            throw SqlError(QStringLiteral("无法读取数据库文件 %1").arg(fi.absoluteFilePath()));
    }
    useDriver(QStringLiteral("QSQLITE"));
    m_db.setDatabaseName(memory ? path : fi.absoluteFilePath());
    // A second writer waits up to 5000 ms for the file's lock before failing.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open())
        throw SqlError::fromQt(m_db.lastError());
    m_path = memory ? path : fi.absoluteFilePath();
    m_dialect = Dialect::SQLite;
    try {
        // Reading the catalogue fails for a file that is not a database.
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master")))
            throw SqlError::fromQt(q.lastError());
        q.exec(QStringLiteral("pragma journal_mode=WAL"));
        q.exec(QStringLiteral("pragma synchronous=FULL"));
        q.exec(QStringLiteral("pragma foreign_keys=OFF"));
        // Searches and reports read much of the file: a 64 MB page cache instead of 2 MB.
        q.exec(QStringLiteral("pragma cache_size=-65536"));
        registerFunctions();
    } catch (...) {
        // Any failure after the open closes the database and clears m_path before rethrowing.
        m_db.close();
        m_path.clear();
        throw;
    }
}

void Connection::registerFunctions() {
    sqlite3* h = sqliteHandle(m_db);
    if (!h)
        throw SqlError(QStringLiteral("无法取得 SQLite 句柄"));
    // jet_now and jet_date are registered without SQLITE_DETERMINISTIC because they return the
    // current time. The others give the same output for the same input.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(h, "jet_format", 2, flags, nullptr, jetFormat, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "jet_now", 0, SQLITE_UTF8, nullptr, jetNow, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "jet_date", 0, SQLITE_UTF8, nullptr, jetDate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "year", 1, flags, nullptr, datePart<0>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "month", 1, flags, nullptr, datePart<1>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "day", 1, flags, nullptr, datePart<2>, nullptr, nullptr, nullptr);
}

void Connection::close() {
    // Attached queries are released first, while their statements still exist. After close,
    // m_inTrans is false and m_path is empty.
    for (Query* q : std::as_const(m_queries))
        q->release();
    // The session's end frees the server's prepared statements.
    for (const Statement& st : std::as_const(m_statements))
        if (st.pg)
            st.pg->forget();
    m_statements.clear();
    m_pgUnused->clear();
    m_translated.clear(); // the next open may speak the other dialect
    if (m_db.isValid() && m_db.isOpen()) {
        // An open transaction is rolled back before the database closes.
        if (m_inTrans) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        m_db.close();
    }
    m_inTrans = false;
    m_path.clear();
}

bool Connection::isOpen() const { return m_db.isValid() && m_db.isOpen(); }

void Connection::pgExec(const char* sql) {
    pg_conn* pg = pgConn();
    // Throws unless this is an open PostgreSQL connection.
    if (!pg)
        throw SqlError(QStringLiteral("数据库没有打开"), QString::fromLatin1(sql));
    PgExec(pg, sql);
}

void Connection::beginTrans() {
    // Transactions do not nest, so a second begin throws.
    if (m_inTrans)
        throw SqlError(QStringLiteral("事务已经开始"));
    if (m_dialect == Dialect::PostgreSQL) {
        // One fixed key for the whole database: the write lock of the tills.
        // Both in one round trip; the lock waits inside the transaction.
        try {
            pgExec("BEGIN; select pg_advisory_xact_lock(20141201)");
        } catch (const SqlError&) {
            // If BEGIN ran but the lock failed, the session's transaction is rolled back, so the
            // session does not stay inside a transaction.
            pg_conn* pg = pgConn();
            if (pg && PQtransactionStatus(pg) != PQTRANS_IDLE)
                PQclear(PQexec(pg, "ROLLBACK"));
            throw;
        }
        m_inTrans = true;
        return;
    }
    QSqlQuery q(m_db);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so a second writer waits here, within the
    // busy timeout, not partway through its work.
    const QString sql = QStringLiteral("BEGIN IMMEDIATE");
    if (!q.exec(sql))
        throw SqlError::fromQt(q.lastError(), sql);
    m_inTrans = true;
}

void Connection::commitTrans() {
    if (!m_inTrans)
        throw SqlError(QStringLiteral("没有进行中的事务"));
    if (m_dialect == Dialect::PostgreSQL) {
        // If COMMIT throws, m_inTrans stays true and rollbackTrans can still run.
        pgExec("COMMIT");
        m_inTrans = false;
        return;
    }
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        throw SqlError::fromQt(q.lastError(), QStringLiteral("COMMIT"));
    m_inTrans = false;
}

void Connection::rollbackTrans() {
    if (!m_inTrans)
        return;
    // The flag is cleared before ROLLBACK runs, so after a failed rollback a further call does
    // nothing. Without a transaction this is a no-op.
    m_inTrans = false;
    if (m_dialect == Dialect::PostgreSQL) {
        pgExec("ROLLBACK");
        return;
    }
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK")))
        throw SqlError::fromQt(q.lastError(), QStringLiteral("ROLLBACK"));
}

QString Connection::forUpdate() const {
    // Adds " for update" only on PostgreSQL inside a transaction; on SQLite it is empty.
    return m_dialect == Dialect::PostgreSQL && m_inTrans ? QStringLiteral(" for update") : QString();
}

void Connection::execute(const QString& jetSql) {
    Query q(*this);
    q.setSql(jetSql);
    // The translated text decides whether the statement returns rows, and so whether it is opened
    // or executed.
    if (JetSql::returnsRows(translate(jetSql)))
        q.open();
    else
        q.exec();
}

void Connection::executeScript(const QString& sqliteScript) {
    if (m_dialect != Dialect::SQLite) {
        if (!isOpen())
            throw SqlError(QStringLiteral("数据库没有打开"));
        QSqlQuery q(m_db);
        // Statements run one at a time. The first failure throws and the earlier ones stay
        // applied.
        for (const QString& sql : JetSql::scriptStatements(sqliteScript, m_dialect))
            if (!q.exec(sql))
                throw SqlError::fromQt(q.lastError(), sql);
        return;
    }
    sqlite3* h = sqliteHandle(m_db);
    if (!h)
        throw SqlError(QStringLiteral("无法取得 SQLite 句柄"));
    char* err = nullptr;
    const QByteArray script = sqliteScript.toUtf8();
    // sqlite3_exec runs the whole script at once, and its error text is freed with sqlite3_free
    // after being copied.
    if (sqlite3_exec(h, script.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "SQL 脚本执行失败");
        sqlite3_free(err);
        throw SqlError(msg);
    }
}

QString Connection::translate(const QString& jetSql) {
    auto it = m_translated.constFind(jetSql);
    if (it != m_translated.constEnd())
        return *it;
    const QString t = JetSql::translate(jetSql, m_dialect);
    // The cache is emptied whole once it passes 4096 entries, which bounds its size.
    if (m_translated.size() > 4096)
        m_translated.clear();
    m_translated.insert(jetSql, t);
    return t;
}

const Connection::Statement& Connection::statement(const QString& jetSql) {
    auto it = m_statements.find(jetSql);
    // A cached entry is reused only when it holds a prepared statement.
    if (it != m_statements.end() && (it->native || it->pg))
        return *it;
    if (jetSql.trimmed().isEmpty())
        throw SqlError(QStringLiteral("SQL 语句为空"));
    if (!isOpen())
        throw SqlError(QStringLiteral("数据库没有打开"), jetSql);
    Statement st;
    st.sql = JetSql::toPositional(translate(jetSql), &st.occurrences);
    // Maps each placeholder to a distinct name: occurrences a, b, a give params [a, b] and paramOf
    // [0, 1, 0].
    for (const QString& n : std::as_const(st.occurrences)) {
        qsizetype i = st.params.indexOf(n);
        if (i < 0) {
            st.params << n;
            i = st.params.size() - 1;
        }
        st.paramOf << int(i);
    }
    if (m_dialect == Dialect::SQLite) {
        // SQLite statements run on the engine directly: QtSql's per-statement
        // bookkeeping costs several times the work of a small insert.
        sqlite3* h = sqliteHandle(m_db);
        if (!h)
            throw SqlError(QStringLiteral("无法取得 SQLite 句柄"), jetSql);
        const QByteArray utf8 = st.sql.toUtf8();
        sqlite3_stmt* raw = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused. A text
        // with no statement yields a null raw, which is refused below.
        if (sqlite3_prepare_v3(h, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                               nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(raw);
            throw SqlError(msg, jetSql);
        }
        if (!raw)
            throw SqlError(QStringLiteral("SQL 语句为空"), jetSql);
        st.native = std::shared_ptr<sqlite3_stmt>(raw, [](sqlite3_stmt* p) { sqlite3_finalize(p); });
    } else {
        pg_conn* pg = pgConn();
        if (!pg)
            throw SqlError(QStringLiteral("数据库没有打开"), jetSql);
        // The server prepares only select, insert, update, delete and values;
        // others (alter sequence ...) run as they are.
        static const QRegularExpression dml(QStringLiteral(R"(^\s*\(*\s*(select|insert|update|delete|with|values)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
        // Statements that are not DML run directly and may not have parameters.
        st.direct = !dml.match(st.sql).hasMatch();
        if (st.direct && !st.occurrences.isEmpty())
            throw SqlError(QStringLiteral("此语句不能带参数"), jetSql);
        if (st.direct) {
            st.pg = std::make_shared<PgStatement>(pg, QByteArray(), st.sql.toUtf8());
        } else {
            int count = 0;
            QByteArray sql = PgNumberedParameters(st.sql, &count);
            // The numbered parameters must match the named occurrences one for one.
            if (count != st.occurrences.size())
                throw SqlError(QStringLiteral("语句中的参数无法识别"), jetSql);
            // Names dropped earlier are freed before a new one is prepared. Names run "tallo_1",
            // "tallo_2", ... for the life of the connection.
            deallocateUnused();
            QByteArray name = "tallo_" + QByteArray::number(++m_pgStatements);
            const PgResult r(PQprepare(pg, name.constData(), sql.constData(), 0, nullptr));
            if (!r || !PgSucceeded(r.get()))
                throw SqlError::fromPg(r.get(), pg, jetSql);
            st.pg = std::make_shared<PgStatement>(pg, std::move(name), std::move(sql), m_pgUnused);
        }
    }
    // Statements built from typed values would grow the cache without end.
    // Queries keep their own reference, so dropping the cache is safe.
    if (m_statements.size() >= 512)
        m_statements.clear();
    return *m_statements.insert(jetSql, std::move(st));
}

void Connection::deallocateUnused() {
    pg_conn* pg = pgConn();
    // Skipped inside a transaction, so a failing DEALLOCATE cannot abort the caller's work there.
    if (!pg || m_pgUnused->isEmpty() || PQtransactionStatus(pg) != PQTRANS_IDLE)
        return;
    QByteArray sql;
    for (const QByteArray& name : std::as_const(*m_pgUnused))
        sql += "DEALLOCATE " + name + ';';
    // All names go in one round trip. The list is cleared first and the result is discarded, so a
    // failed DEALLOCATE is not retried.
    m_pgUnused->clear();
    PQclear(PQexec(pg, sql.constData()));
}

// attach and detach keep the list of live queries that close releases.
void Connection::attach(Query* q) { m_queries.append(q); }

void Connection::detach(Query* q) { m_queries.removeOne(q); }

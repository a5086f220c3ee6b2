#include "db/Query.h"

#include "db/Connection.h"
#include "db/JetSql.h"
#include "db/SqlError.h"

#include <QSqlError>
#include <QSqlRecord>

QString DateTimeToDb(const QDateTime& dt) { return dt.toString(QLatin1String(kDbDateTimeFormat)); }
QString DateToDb(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); }
QString DateEndToDb(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd 23:59:59")); }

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

QString errorText(const QSqlError& e) {
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t;
}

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

Query::Query(Connection& conn) : m_conn(&conn) { m_conn->attach(this); }

Query::~Query() {
    release();
    m_conn->detach(this);
}

void Query::release() {
    m_q.reset();
    m_prepared = false;
    m_open = false;
}

void Query::setSql(const QString& jetSql) {
    close();
    if (jetSql == m_jetSql && !m_sql.isEmpty())
        return;
    m_q.reset();
    m_prepared = false;
    m_jetSql = jetSql;
    m_sql.clear();
    m_params.clear();
}

void Query::bind(const QString& name, const QVariant& value) {
    prepare();
    QString n = name.startsWith(u':') ? name.mid(1) : name;
    n = n.toLower();
    if (!m_params.contains(n))
        throw SqlError(QStringLiteral("语句中没有参数 :%1").arg(n), m_jetSql);
    m_bindings.insert(n, toDb(value));
}

void Query::prepare() {
    if (m_sql.isEmpty()) {
        if (m_jetSql.trimmed().isEmpty())
            throw SqlError(QStringLiteral("SQL 语句为空"));
        const QString translated = m_conn->translate(m_jetSql);
        m_occurrences.clear();
        m_sql = JetSql::toPositional(translated, &m_occurrences);
        m_params.clear();
        for (const QString& n : std::as_const(m_occurrences))
            if (!m_params.contains(n))
                m_params << n;
    }
    if (!m_prepared) {
        if (!m_conn->isOpen())
            throw SqlError(QStringLiteral("数据库没有打开"), m_jetSql);
        m_q = std::make_unique<QSqlQuery>(m_conn->database());
        m_q->setForwardOnly(true);
        if (!m_q->prepare(m_sql)) {
            const QString msg = errorText(m_q->lastError());
            m_q.reset();
            throw SqlError(msg, m_jetSql);
        }
        m_prepared = true;
    }
}

void Query::run(bool wantRows) {
    prepare();
    for (int i = 0; i < m_occurrences.size(); ++i) {
        auto it = m_bindings.constFind(m_occurrences[i]);
        if (it == m_bindings.constEnd())
            throw SqlError(QStringLiteral("参数 :%1 没有赋值").arg(m_occurrences[i]), m_jetSql);
        m_q->bindValue(i, *it);
    }
    m_rows.clear();
    m_fields.clear();
    m_pos = 0;
    m_affected = 0;
    m_lastInsertId = QVariant();
    if (!m_q->exec()) {
        const QString msg = errorText(m_q->lastError());
        m_q->finish();
        throw SqlError(msg, m_jetSql);
    }
    if (wantRows && m_q->isSelect()) {
        const QSqlRecord rec = m_q->record();
        const int n = rec.count();
        m_fields.reserve(n);
        for (int c = 0; c < n; ++c)
            m_fields << rec.fieldName(c);
        while (m_q->next()) {
            QVector<QVariant> row(n);
            for (int c = 0; c < n; ++c) {
                QVariant v = m_q->value(c);
                if (!v.isNull())
                    row[c] = std::move(v);
            }
            m_rows.push_back(std::move(row));
        }
        if (m_q->lastError().isValid()) {
            const QString msg = errorText(m_q->lastError());
            m_q->finish();
            throw SqlError(msg, m_jetSql);
        }
    } else {
        m_affected = m_q->numRowsAffected();
        m_lastInsertId = m_q->lastInsertId();
    }
    m_q->finish();
    m_open = true;
}

void Query::open() { run(true); }

void Query::exec() {
    run(false);
    m_open = false;
}

void Query::close() {
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_pos = 0;
    m_bindings.clear();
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

QVariant Query::field(int index) const {
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw SqlError(QStringLiteral("没有当前记录"), m_jetSql);
    if (index < 0 || index >= m_fields.size())
        throw SqlError(QStringLiteral("字段序号 %1 超出范围").arg(index), m_jetSql);
    return m_rows[m_pos][index];
}

#include "app/MainDM.h"

#include "app/Database.h"
#include "db/SqlError.h"
#include "lib/MyFun.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <QUrlQuery>

TdmMain* dmMain = nullptr;
QString CurOperNo;
QString CurOperName;

// The three queries are bound to conn, which the class declares before them, so conn is already
// constructed.
TdmMain::TdmMain() : qryExec(conn), qryExec2(conn), qryExec3(conn) {}

TdmMain::~TdmMain() {
    // Clears the global only if it still points at this instance.
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::Connect(const QString& target) {
    conn.close();
    conn.open(target);
    // Runs on every connect, so a database made by an earlier version is upgraded before any
    // window reads it.
    UpdateDatabase(conn);
}

QString AppDir() { return QCoreApplication::applicationDirPath(); }

QString DefaultDatabasePath() { return QDir(AppDir()).filePath(QStringLiteral("data/vendra.db")); }

QString ConnectFailedText(const QString& message) {
    return QStringLiteral("连接数据库库失败(") + message + QStringLiteral(")");
}

QString DatabaseTarget() {
    const QString section = QStringLiteral("Database");
    const auto read = [&section](const char* key) {
        return ReadIniString(section, QString::fromLatin1(key), QString()).trimmed();
    };
    const QString engine = read("Engine");
    // The comparison ignores case. An empty Engine or "sqlite" both choose the file beside the
    // executable, and no other key is read.
    if (engine.isEmpty() || engine.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return DefaultDatabasePath();
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
        throw SqlError(QStringLiteral("设置文件 jxct.ini 中 [Database] 的 Engine 只能是 SQLite 或 PostgreSQL：%1")
                           .arg(engine));
    // Read without trimming, so a Password key holding only spaces is refused too.
    if (!ReadIniString(section, QStringLiteral("Password"), QString()).isEmpty())
        throw SqlError(QStringLiteral("设置文件 jxct.ini 中不能保存数据库密码，请删去 [Database] 的 Password，"
                                      "改用 PostgreSQL 的密码文件（.pgpass）或服务文件"));
    QString authority;
    QString path;
    QUrlQuery query;
    const QString service = read("Service");
    if (!service.isEmpty())
        query.addQueryItem(QStringLiteral("service"), service);
    const QString host = read("Host");
    // A Host starting with '/' is a socket directory. It goes into the query string, because a
    // path cannot stand in the URI authority.
    if (host.startsWith(u'/'))
        query.addQueryItem(QStringLiteral("host"), host); // a socket directory
    else if (!host.isEmpty())
        authority = QString::fromLatin1(QUrl::toPercentEncoding(host, "[]:"));
    const QString port = read("Port");
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        // Port=0, 65536 or non-numeric text is refused. A valid value is rewritten through
        // QString::number, so "05432" becomes 5432.
        if (!ok || p <= 0 || p > 65535)
            throw SqlError(QStringLiteral("设置文件 jxct.ini 中 [Database] 的 Port 无效：%1").arg(port));
        query.addQueryItem(QStringLiteral("port"), QString::number(p));
    }
    const QString user = read("User");
    if (!user.isEmpty())
        query.addQueryItem(QStringLiteral("user"), user);
    const QString name = read("Name");
    if (!name.isEmpty())
        path = QString::fromLatin1(QUrl::toPercentEncoding(name));
    if (service.isEmpty() && name.isEmpty())
        throw SqlError(QStringLiteral("设置文件 jxct.ini 的 [Database] 需要 Service 或 Name"));
    QString uri = QStringLiteral("postgresql://") + authority + u'/' + path;
    const QString q = query.toString(QUrl::FullyEncoded);
    if (!q.isEmpty())
        uri += u'?' + q;
    return uri;
}

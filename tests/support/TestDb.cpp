#include "support/TestDb.h"

#include "app/Database.h"
#include "db/Query.h"
#include "support/PgServer.h"

#include <QDir>
#include <QFile>

QString TemplateDatabasePath() {
    static QTemporaryDir templateDir;
    static const QString path = [] {
        const QString p = QDir(templateDir.path()).filePath(QStringLiteral("template.db"));
        CreateDeliveredDatabase(p, true);
        return p;
    }();
    return path;
}

namespace {
TestEngine g_engine = TestEngine::SQLite;
}

TestEngine CurrentTestEngine() { return g_engine; }
void SetTestEngine(TestEngine engine) { g_engine = engine; }

void TestDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    if (g_engine == TestEngine::PostgreSQL) {
        PgServer* server = PgServer::instance();
        ASSERT_NE(server, nullptr) << "the PostgreSQL test server did not start: "
                                   << PgServerStartError().toStdString();
        serverUri = server->freshDatabase();
    } else {
        ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), dbPath()));
        QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    dm = std::make_unique<TdmMain>();
    dm->Connect(dbPath());
    dmMain = dm.get();
    CurOperNo = QStringLiteral("001");
    CurOperName = QStringLiteral("admin");
}

void TestDb::TearDown() {
    dmMain = nullptr;
    dm.reset();
    if (!serverUri.isEmpty() && PgServer::instance())
        PgServer::instance()->dropDatabase(serverUri);
}

QString TestDb::dbPath() const {
    if (!serverUri.isEmpty())
        return serverUri;
    return QDir(dir.path()).filePath(QStringLiteral("vendra.db"));
}

void TestDb::exec(const QString& jetSql, Binds binds) {
    Query q(dm->conn);
    q.setSql(jetSql);
    for (const auto& [name, value] : binds)
        q.bind(QString::fromLatin1(name), value);
    q.exec();
}

QVariant TestDb::scalar(const QString& jetSql, Binds binds) {
    Query q(dm->conn);
    q.setSql(jetSql);
    for (const auto& [name, value] : binds)
        q.bind(QString::fromLatin1(name), value);
    q.open();
    if (q.isEmpty())
        return {};
    return q.field(0);
}

int TestDb::count(const QString& table) {
    return scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

/*
 * Starts a throwaway PostgreSQL cluster for the test program and hands out databases on it.
 * PgEnvironment::SetUp makes the one PgServer, whose start finds the server programs, runs initdb
 * in a temporary directory, starts the server on a socket in that directory and builds a template
 * database; instance() then gives that server to tests. freshDatabase copies the template under a
 * new name on each call, while dropDatabase and recreateEmpty cut the database name out of a uri.
 * All their SQL goes through admin on one named connection to the postgres database, which
 * TearDown closes and removes before deleting the server, whose destructor stops the cluster and
 * removes the directory.
 */
#include "support/PgServer.h"

#include "app/Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVersionNumber>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Null until SetUp has started a server, and null again after TearDown; g_startError keeps the
// reason start gave, for PgServerStartError.
PgServer* g_server = nullptr;
QString g_startError;

const char* const kUser = "tallo";
const char* const kTemplate = "tallo_template";

// The newest /usr/lib/postgresql/<version>/bin holding initdb and pg_ctl, or
// TALLO_PG_BINDIR, or the directory of initdb on the PATH.
QString FindBinDir() {
    // The variable wins outright: its directory is not checked for initdb or pg_ctl.
    const QString env = qEnvironmentVariable("TALLO_PG_BINDIR");
    if (!env.isEmpty())
        return env;
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QVersionNumber best;
    QString bestDir;
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        // Versions compare as numbers, so a "16" directory beats a "9" one where a string
        // comparison would not.
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")) &&
            (bestDir.isEmpty() || n > best)) {
            best = n;
            bestDir = bin;
        }
    }
    if (!bestDir.isEmpty())
        return bestDir;
    // Last resort: the first PATH directory that holds both programs.
    for (const QString& dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
        if (QFile::exists(dir + QStringLiteral("/initdb")) && QFile::exists(dir + QStringLiteral("/pg_ctl")))
            return dir;
    return {};
}

// A port nobody listens on now (it also names the server's socket file).
int FreePort() {
    // The zeroed address has port 0, so bind lets the kernel choose a free loopback port, which
    // getsockname reads back; if socket, bind or getsockname fails, 54329 is returned. The port is
    // only known to be free at this moment, since the server binds it later.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 54329;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

} // namespace

PgServer* PgServer::instance() { return g_server; }

PgServer::~PgServer() { stop(); }

QString PgServer::binary(const QString& name) const { return m_binDir + u'/' + name; }

bool PgServer::run(const QString& program, const QStringList& args, QString* error, int timeoutMs) {
    QProcess p;
    // Merged channels put the program's stdout and stderr into the one error text; removing PGDATA
    // leaves only the -D argument to name the cluster.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.remove(QStringLiteral("PGDATA"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir->path());
    // As root the program runs as the postgres user through runuser, with the same arguments.
    if (m_asPostgres)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                       QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
    // A timeout, a crash and a nonzero exit all fail alike; a still-running process is killed
    // first, and the program and its output go into *error.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        *error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool PgServer::start(QString* error, const QStringList& settings) {
    m_binDir = FindBinDir();
    if (m_binDir.isEmpty()) {
        *error = QStringLiteral("PostgreSQL server programs (initdb, pg_ctl) not found under "
                                "/usr/lib/postgresql/<version>/bin or on the PATH: run scripts/install-deps "
                                "(or point TALLO_PG_BINDIR at them)");
        return false;
    }
    // QTemporaryDir replaces the XXXXXX; the directory, with the cluster in it, is removed when
    // m_dir is reset in stop.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tallo-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        *error = QStringLiteral("cannot make a temporary directory");
        return false;
    }
    if (geteuid() == 0) {
        // initdb refuses root: the cluster belongs to the postgres system user.
        const passwd* pw = getpwnam("postgres");
        if (!pw) {
            *error = QStringLiteral("running as root, but there is no \"postgres\" user to run the server as");
            return false;
        }
        m_asPostgres = true;
        if (chown(QFile::encodeName(m_dir->path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            *error = QStringLiteral("cannot hand %1 to the postgres user").arg(m_dir->path());
            return false;
        }
    }
    const QString data = m_dir->path() + QStringLiteral("/data");
    // Trust authentication lets the tests connect as kUser with no password; --no-sync skips
    // flushing the new cluster to disk.
    if (!run(binary(QStringLiteral("initdb")),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
              QStringLiteral("--no-sync")},
             error))
        return false;
    // With listen_addresses empty the port opens no TCP socket; it only fixes the name of the
    // socket file in m_dir.
    m_port = FreePort();
    // Only the socket in our directory; durability is not wanted from a test server.
    QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off -c synchronous_commit=off "
                                     "-c full_page_writes=off -c max_connections=60")
                          .arg(m_dir->path())
                          .arg(m_port);
    for (const QString& s : settings)
        options += QStringLiteral(" -c ") + s;
    // -w waits up to 60 seconds for the server to accept connections; on failure the server log is
    // added to the error, since pg_ctl's own output rarely says why.
    if (!run(binary(QStringLiteral("pg_ctl")),
             {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir->path() + QStringLiteral("/server.log"),
              QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
              QStringLiteral("start")},
             error)) {
        QFile log(m_dir->path() + QStringLiteral("/server.log"));
        if (log.open(QIODevice::ReadOnly))
            *error += u'\n' + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    // Set before the template is built, so that if the template fails the destructor's stop still
    // shuts the running server down.
    m_running = true;
    try {
        admin(QStringLiteral("create database ") + QString::fromLatin1(kTemplate));
        CreateDeliveredDatabase(uri(QString::fromLatin1(kTemplate)), false);
        m_template = true;
    } catch (const std::exception& e) {
        *error = QStringLiteral("cannot build the template database: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void PgServer::stop() {
    if (m_running) {
        QString error;
        run(binary(QStringLiteral("pg_ctl")),
            {QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            &error);
        m_running = false;
    }
    m_dir.reset();
}

QString PgServer::uri(const QString& database) const {
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
        .arg(QString::fromLatin1(kUser), database, m_dir->path())
        .arg(m_port);
}

void PgServer::admin(const QString& sql) {
    const QString name = QStringLiteral("tallo-pg-admin");
    {
        // The connection is reused while open; the enclosing block makes sure db and q are
        // destroyed before TearDown calls removeDatabase, which Qt expects.
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!db.isOpen()) {
            db.setHostName(m_dir->path());
            db.setPort(m_port);
            db.setUserName(QString::fromLatin1(kUser));
            db.setDatabaseName(QStringLiteral("postgres"));
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
        }
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    }
}

QString PgServer::freshDatabase() {
    // Names run t1, t2, … per server; each copy starts with the schema CreateDeliveredDatabase put
    // into the template.
    const QString name = QStringLiteral("t%1").arg(++m_serial);
    admin(QStringLiteral("create database %1 template %2").arg(name, QString::fromLatin1(kTemplate)));
    return uri(name);
}

namespace {
QString DatabaseName(const QString& uri) {
    const qsizetype slash = uri.indexOf(u'/', QStringLiteral("postgresql://").size());
    const qsizetype query = uri.indexOf(u'?');
    return uri.mid(slash + 1, query - slash - 1);
}
} // namespace

void PgServer::dropDatabase(const QString& uri) {
    // WITH (FORCE) ends any sessions still connected to the database, so a test's open connection
    // does not block the drop.
    admin(QStringLiteral("drop database if exists %1 with (force)").arg(DatabaseName(uri)));
}

void PgServer::recreateEmpty(const QString& uri) {
    dropDatabase(uri);
    // Created without a template, so the database comes back empty, without the delivered schema.
    admin(QStringLiteral("create database %1").arg(DatabaseName(uri)));
}

void PgEnvironment::SetUp() {
    auto* server = new PgServer;
    // On failure the half-started server is deleted, its destructor stopping whatever did start,
    // and g_server stays null.
    if (!server->start(&g_startError)) {
        delete server;
        // A fatal failure here fails the program without running its tests.
        FAIL() << "the PostgreSQL test server did not start: " << g_startError.toStdString();
    }
    g_server = server;
}

void PgEnvironment::TearDown() {
    // The admin connection is closed and removed before the server stops under it and the
    // directory disappears.
    if (QSqlDatabase::contains(QStringLiteral("tallo-pg-admin"))) {
        QSqlDatabase::database(QStringLiteral("tallo-pg-admin"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("tallo-pg-admin"));
    }
    delete g_server;
    g_server = nullptr;
}

QString PgServerStartError() { return g_startError; }

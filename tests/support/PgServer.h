#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A throwaway PostgreSQL cluster for the tests of one test program: initdb and
// pg_ctl in a temporary directory, a free port, its Unix socket in that
// directory (no TCP), removed again when the program ends. Running as root (CI),
// the server runs as the unprivileged "postgres" user through runuser, since
// initdb refuses root.
class PgServer final {
public:
    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Starts the cluster; false with a readable reason when it cannot (the
    // server's programs are missing, initdb or the start failed). settings:
    // more of the server's settings, "name=value" each.
    bool start(QString* error, const QStringList& settings = {});
    void stop();
    bool running() const { return m_running; }

    // libpq URI of a database on this server.
    QString uri(const QString& database) const;
    // Where the program's settings file finds the server: the directory of
    // its socket (Host) and its port.
    QString socketDir() const { return m_dir ? m_dir->path() : QString(); }
    int port() const { return m_port; }
    // Runs one statement on the "postgres" database (CREATE/DROP DATABASE ...).
    void admin(const QString& sql);
    // A new database copied from the template holding the delivered schema and
    // rows; its URI.
    QString freshDatabase();
    void dropDatabase(const QString& uri);
    // Drops the database of uri and creates it again without our tables, as a
    // server's administrator hands one over for "tallo-admin init".
    void recreateEmpty(const QString& uri);

    // The one server of this test program (set by the global environment).
    static PgServer* instance();

private:
    bool run(const QString& program, const QStringList& args, QString* error, int timeoutMs = 120000);
    QString binary(const QString& name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_binDir;
    int m_port = 0;
    bool m_running = false;
    bool m_asPostgres = false;
    bool m_template = false;
    int m_serial = 0;
};

// Installed by the PostgreSQL test programs' main(): starts the server before
// the first test, stops it after the last. Without the server's programs every
// test fails with the reason (CI installs them with scripts/install-deps).
class PgEnvironment final : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// Why the server of this program did not start (empty when it did).
QString PgServerStartError();

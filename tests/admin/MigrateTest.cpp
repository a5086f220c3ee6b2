// "tallo-admin migrate": a shop of a database file moved onto a throwaway
// PostgreSQL server, then the same reports read from both.

#include "support/PgServer.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result Admin(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TALLO_ADMIN_PATH), args);
    EXPECT_TRUE(p.waitForFinished(300000)) << "tallo-admin did not finish: " << args.join(u' ').toStdString();
    Result r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

std::string Show(const Result& r) {
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(r.code).arg(r.out, r.err).toStdString();
}

TEST(Migrate, TheDemoShopMovesToTheServerWithItsReportsAndCounters) {
    PgServer* server = PgServer::instance();
    ASSERT_TRUE(server && server->running()) << PgServerStartError().toStdString();
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("shop.db");
    for (const QStringList& args : {QStringList{"init", "--db", file}, QStringList{"demo", "--db", file}}) {
        const Result r = Admin(args);
        ASSERT_EQ(r.code, 0) << Show(r);
    }
    server->admin("create database migrate_demo");
    const QString uri = server->uri("migrate_demo");

    const Result moved = Admin({"migrate", "--db", file, "--to", uri});
    ASSERT_EQ(moved.code, 0) << Show(moved);
    EXPECT_TRUE(moved.out.contains("检查通过")) << Show(moved);
    EXPECT_TRUE(moved.out.contains("迁移完成")) << Show(moved);

    // Every report of the last four weeks reads the same on both.
    const QDate to = QDate::currentDate();
    const QString from = to.addDays(-27).toString(Qt::ISODate);
    for (const QString report : {"sales", "payments", "payments-sum", "goods-sales", "goods-sales-sum", "purchase-sum"}) {
        SCOPED_TRACE(report.toStdString());
        const QStringList args = {"report", report, "--from", from, "--to", to.toString(Qt::ISODate), "--format", "csv"};
        const Result a = Admin(args + QStringList{"--db", file});
        const Result b = Admin(args + QStringList{"--db", uri});
        ASSERT_EQ(a.code, 0) << Show(a);
        ASSERT_EQ(b.code, 0) << Show(b);
        EXPECT_GT(a.out.count("\r\n"), 1);
        EXPECT_EQ(a.out, b.out);
    }

    // Counters go on where the file's stood: the next bill numbers and ids are the same on both.
    const QString next = "select max(pid) as p, (select count(*) from djm) as n, (select count(*) from djd) as d from djm";
    const Result na = Admin({"sql", next, "--db", file});
    const Result nb = Admin({"sql", next, "--db", uri});
    ASSERT_EQ(na.code, 0) << Show(na);
    ASSERT_EQ(nb.code, 0) << Show(nb);
    EXPECT_EQ(na.out, nb.out);

    // A second migration onto the same database is refused and leaves it as it is.
    const Result again = Admin({"migrate", "--db", file, "--to", uri});
    EXPECT_NE(again.code, 0) << Show(again);
    EXPECT_TRUE(again.err.contains("已有数据表")) << Show(again);
    const Result after = Admin({"sql", next, "--db", uri});
    EXPECT_EQ(after.out, nb.out);

    // Wrong calls.
    EXPECT_EQ(Admin({"migrate", "--db", file}).code, 2) << "no --to";
    EXPECT_EQ(Admin({"migrate", "--db", uri, "--to", uri}).code, 2) << "the source must be a file";
    EXPECT_EQ(Admin({"migrate", "--db", QDir(dir.path()).filePath("none.db"), "--to", uri}).code, 1);
}

} // namespace

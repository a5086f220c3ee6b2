// Starts the real program, headless (offscreen platform), against a
// temporary copy of it with or without a database beside it. Modal windows
// are answered through the program's test-only auto-answer setting
// (TALLO_TEST_AUTO_ANSWER): the boxes are really shown and then answered
// with Esc, and each is reported on standard error.

#include "app/Database.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool crashed = false;
    QString stderrText;
};

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        appDir = QDir(root.path()).filePath("shop");
        otherDir = QDir(root.path()).filePath("elsewhere");
        ASSERT_TRUE(QDir().mkpath(appDir));
        ASSERT_TRUE(QDir().mkpath(otherDir));
        exe = QDir(appDir).filePath("tallo");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TALLO_EXE), exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs the copied program with the working directory elsewhere.
    ProgramRun run() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TALLO_TEST_AUTO_ANSWER", "1");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(otherDir);
        p.start(exe, {});
        ProgramRun r;
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return r;
        }
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        r.crashed = p.exitStatus() != QProcess::NormalExit;
        r.exitCode = p.exitCode();
        r.stderrText = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QStringList modalLines(const ProgramRun& r) {
        QStringList out;
        for (const QString& line : r.stderrText.split('\n'))
            if (line.startsWith("tallo-test: modal "))
                out << line.mid(int(qstrlen("tallo-test: modal ")));
        return out;
    }

    QString dumpOperators(const QString& dbPath) {
        Connection c;
        c.open(dbPath);
        Query q(c);
        q.setSql("select operno, opername, pwd from operator order by operno");
        q.open();
        QString out;
        for (q.first(); !q.eof(); q.next())
            out += q.field(0).toString() + '|' + q.field(1).toString() + '|' + q.field(2).toString() + '\n';
        return out;
    }

    QTemporaryDir root;
    QString appDir, otherDir, exe;
};

} // namespace

TEST_F(EndToEnd, WithoutADatabaseBesideItTheProgramShowsTheMessageAndEndsWithAnError) {
    // A database in the working directory is not the one the program uses.
    CreateDeliveredDatabase(QDir(otherDir).filePath("data/vendra.db"), true);

    const ProgramRun r = run();
    EXPECT_FALSE(r.crashed);
    EXPECT_NE(r.exitCode, 0);
    const QStringList modals = modalLines(r);
    ASSERT_EQ(modals.size(), 1) << r.stderrText.toStdString();
    EXPECT_TRUE(modals[0].startsWith(QStringLiteral("QMessageBox [提示] 连接数据库库失败(")))
        << modals[0].toStdString();
    EXPECT_TRUE(modals[0].endsWith(')'));
    EXPECT_FALSE(QFile::exists(QDir(appDir).filePath("data/vendra.db"))); // nothing created
}

TEST_F(EndToEnd, FromAnotherWorkingDirectoryItOpensTheDatabaseBesideItAndCancelledLoginWritesNothing) {
    const QString db = QDir(appDir).filePath("data/vendra.db");
    CreateDeliveredDatabase(db, true);
    const QString before = dumpOperators(db);

    const ProgramRun r = run();
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    EXPECT_EQ(modalLines(r), QStringList{QStringLiteral("TfrmLogin [系统登陆] ")})
        << r.stderrText.toStdString();
    EXPECT_EQ(dumpOperators(db), before);
    EXPECT_FALSE(QFile::exists(QDir(appDir).filePath("jxct.ini"))); // the main window never came
    EXPECT_FALSE(QFile::exists(QDir(otherDir).filePath("jxct.ini")));
}

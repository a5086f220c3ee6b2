// Backup archives: a standard ZIP holding the database under its bare name, a
// consistent snapshot of what was committed (also what still sits in the
// write-ahead log), the directory joined properly, and every failure reported.

#include "MaintenanceFixture.h"

#include "lib/Backup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class BackupTest : public MaintenanceTest {
  protected:
    QTemporaryDir out;
    const QDateTime when{QDate(2024, 3, 5), QTime(9, 30, 5)};
};

QStringList Unzip(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(BackupTest, ArchiveHoldsEveryCommittedRowUnderTheDatabaseName) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    addShop();
    // What was just committed still lies in the write-ahead log, not in the file.
    ASSERT_GT(QFileInfo(dbPath() + "-wal").size(), 0);
    const QString before = DumpDatabase(dm->conn);

    std::vector<int> percents;
    // The directory with a trailing separator or without: the same archive path.
    const QString archive = BackupDatabase(dbPath(), out.path() + "/", when, [&](int p) { percents.push_back(p); });
    EXPECT_EQ(archive, QDir(out.path()).filePath("jxc_ls_20240305_093005.bak"));
    ASSERT_TRUE(QFileInfo(archive).isFile());
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    // A common archiver lists one entry and extracts it to a database with the same rows.
    EXPECT_EQ(Unzip({"-Z1", archive}), QStringList{"vendra.db"});
    QTemporaryDir x;
    Unzip({"-q", archive, "-d", x.path()});
    EXPECT_EQ(DumpDatabase(QDir(x.path()).filePath("vendra.db")), before);
    // The program went on working on its database meanwhile; no scratch file is left.
    exec("update params set pvalue='after' where pcode='DW'");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"jxc_ls_20240305_093005.bak"});
    for (const QString& f : files())
        EXPECT_FALSE(f.contains("snapshot")) << f.toStdString();
}

TEST_F(BackupTest, RefusalsAndFailuresWriteNoArchive) {
    const QString aFile = QDir(out.path()).filePath("plain.txt");
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString dir;
        QString text;
    } refused[] = {{"", kNoBackupDirText},
                   {"   ", kNoBackupDirText},
                   {QDir(out.path()).filePath("missing"), kBadBackupDirText},
                   {aFile, kBadBackupDirText}};
    for (const auto& c : refused) {
        EXPECT_EQ(BackupDirRefusal(c.dir), c.text) << c.dir.toStdString();
        try {
            BackupDatabase(dbPath(), c.dir, when);
            ADD_FAILURE() << "no refusal for " << c.dir.toStdString();
        } catch (const BackupError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }

    // An archive of that name already there stays as it is.
    const QString archive = BackupDatabase(dbPath(), out.path(), when);
    const QByteArray first = FileHash(archive);
    EXPECT_THROW(BackupDatabase(dbPath(), out.path(), when), BackupError);
    EXPECT_EQ(FileHash(archive), first);

    // A database that is not there: a failure, and nothing written.
    EXPECT_THROW(BackupDatabase(QDir(dir.path()).filePath("gone.db"), out.path(), when.addSecs(1)), BackupError);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // plain.txt and the first archive
}

TEST_F(BackupTest, AdminBackupWritesIntoTheDirectoryAndReportsRefusals) {
    addShop();
    dm.reset(); // tallo-admin alone
    AdminRun r = RunAdmin({"backup", "--dir", out.path(), "--db", dbPath()});
    ASSERT_EQ(r.code, 0) << Show(r);
    const QStringList made = QDir(out.path()).entryList({"jxc_ls_*.bak"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.first().contains(QRegularExpression("^jxc_ls_\\d{8}_\\d{6}\\.bak$"))) << made.first().toStdString();
    EXPECT_EQ(r.out.trimmed(), "备份成功，文件名为：" + QDir(out.path()).filePath(made.first()));
    EXPECT_EQ(r.err, QString()) << "no progress text when not on a terminal";

    r = RunAdmin({"backup", "--dir", QDir(out.path()).filePath("nowhere"), "--db", dbPath()});
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(r.err.startsWith(kBadBackupDirText)) << Show(r);
    r = RunAdmin({"backup", "--dir", out.path(), "--db", QDir(dir.path()).filePath("gone.db")});
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(r.err.startsWith("备份失败(")) << Show(r);
    r = RunAdmin({"backup", "--to", out.path(), "--db", dbPath()});
    EXPECT_EQ(r.code, 2) << Show(r);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 1);
}

} // namespace

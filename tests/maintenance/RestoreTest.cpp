// Restoring: a good archive gives back exactly what was backed up; an archive
// from outside is refused, whatever it holds, with a clear message and the
// current data untouched (the file byte for byte, and no file left behind).

#include "MaintenanceFixture.h"

#include "app/Database.h"
#include "lib/Backup.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The delivered database, as bytes.
QByteArray GoodDatabase() { return FileBytes(TemplateDatabasePath()); }

class RestoreTest : public MaintenanceTest {
  protected:
    QTemporaryDir out;
    const QDateTime when{QDate(2024, 3, 5), QTime(9, 30, 5)};

    AdminRun restore(const QString& archive) {
        return RunAdmin({"restore", archive, "--yes", "--db", dbPath()});
    }
};

TEST_F(RestoreTest, GoodArchiveRestoresExactlyWhatWasBackedUp) {
    addShop();
    const auto permissions = QFileInfo(dbPath()).permissions();
    const QString backedUp = DumpDatabase(dm->conn);
    const QString archive = BackupDatabase(dbPath(), out.path(), when);

    // Work goes on after the backup: a sale, an item gone, a new name.
    exec("insert into djm(pid, djtype, djno, djdate, psn_dj, hjje) values(9, '203', 'LS00000009', "
         "'2024-03-06 10:00:00', 'admin', 3)");
    exec("delete from goods where spno='2001'");
    exec("update params set pvalue='新名字' where pcode='DW'");
    ASSERT_NE(DumpDatabase(dm->conn), backedUp);

    // While the program still has the database open, it is refused and nothing changes.
    const QByteArray busyHash = FileHash(dbPath());
    AdminRun r = restore(archive);
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(r.err.contains("数据库正被其他程序使用")) << Show(r);
    EXPECT_EQ(FileHash(dbPath()), busyHash);
    const QString changed = DumpDatabase(dm->conn);
    EXPECT_NE(changed, backedUp);

    dm.reset();
    r = restore(archive);
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_TRUE(r.out.startsWith(kRestoreDoneText)) << Show(r);
    EXPECT_EQ(DumpDatabase(dbPath()), backedUp);
    // The safety copy and the scratch files are gone; the file opens and checks sound.
    EXPECT_EQ(files(), QStringList{"vendra.db"});
    r = RunAdmin({"check", "--db", dbPath()});
    EXPECT_EQ(r.code, 0) << Show(r);
    // The restored file keeps the permissions of the one it replaced.
    EXPECT_EQ(QFileInfo(dbPath()).permissions(), permissions);
}

TEST_F(RestoreTest, RestoreOverAMissingDatabaseAndOfAnOlderOne) {
    // An older database: without the search text and the reversal links.
    const QString old = QDir(out.path()).filePath("old.db");
    ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), old));
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    {
        Connection c;
        c.open(old);
        c.executeScript("drop trigger goods_fts_text_ai; drop trigger goods_fts_text_ad; drop trigger goods_fts_text_au;"
                        "drop table goods_fts_text; alter table djm drop column hcpid; "
                        "alter table djm2 drop column hcfrom; insert into goods(spno, spname) values('X1', '旧商品');"
                        "pragma journal_mode=DELETE;");
    }
    const QString archive = QDir(out.path()).filePath("old.bak");
    MakeZip(archive, {{"vendra.db", FileBytes(old)}});

    dm.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dbPath() + suffix);
    const AdminRun r = restore(archive);
    ASSERT_EQ(r.code, 0) << Show(r);
    Connection c;
    c.open(dbPath());
    EXPECT_TRUE(VerifySchema(c).isEmpty());
    Query q(c);
    q.setSql("select count(*) from goods_fts_text where spno='X1'");
    q.open();
    EXPECT_EQ(q.field(0).toInt(), 1);
}

struct Refusal {
    const char* name;
    std::function<void(const QString& archive, const QString& goodArchive)> make;
    const char* message; // a piece of what the user is told
};

QByteArray Truncated(const QByteArray& b) { return b.left(b.size() / 2); }

QByteArray Damaged(QByteArray b) {
    // Page 3 onwards overwritten: the file still opens, its tables do not read back.
    for (qsizetype i = 2 * 4096 + 100; i < std::min<qsizetype>(b.size(), 5 * 4096); i += 7)
        b[i] = char(0x5A);
    return b;
}

QByteArray OtherProgramsDatabase(const QString& scratch) {
    {
        Connection c;
        c.create(scratch);
        c.executeScript("create table accounts(id integer primary key, name text); "
                        "insert into accounts(name) values('x'); pragma journal_mode=DELETE;");
    }
    return FileBytes(scratch);
}

// A database whose every page is sound but one index no longer matches its table:
// SQLite's quick check passes it, only the full integrity check finds it.
QByteArray IndexOutOfStep(const QString& scratch) {
    QFile::remove(scratch);
    QFile::copy(TemplateDatabasePath(), scratch);
    QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner);
    {
        Connection c;
        c.open(scratch);
        c.executeScript("insert into goods(spno, spname, barcode) values('A1', '苹果', '6900001'), ('B2', '香蕉', '6900002');"
                        "pragma writable_schema=on;"
                        "update sqlite_master set sql='create index goods_barcode on goods(spname)' "
                        "where name='goods_barcode';"
                        "pragma writable_schema=off; pragma journal_mode=DELETE;");
    }
    {
        Connection c;
        c.open(scratch);
        Query q(c);
        q.setSql("pragma quick_check");
        q.open();
        EXPECT_EQ(q.field(0).toString(), "ok") << "the fault is one only the full check finds";
    }
    const QByteArray bytes = FileBytes(scratch);
    QFile::remove(scratch);
    return bytes;
}

class RestoreRefusalTest : public RestoreTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RestoreRefusalTest, IsRefusedAndTheCurrentDataStaysAsItWas) {
    addShop();
    const QString goodArchive = BackupDatabase(dbPath(), out.path(), when);
    dm.reset();
    const QByteArray hash = FileHash(dbPath());
    const QString dump = DumpDatabase(dbPath());
    const QStringList listing = files();
    // What stands beside the test's folder already (a folder named x may be there) is not the archive's doing.
    const bool xBefore = QFileInfo::exists(QDir(dir.path()).filePath("../x"));

    const QString archive = QDir(out.path()).filePath("in.bak");
    GetParam().make(archive, goodArchive);
    const AdminRun r = restore(archive);
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(r.err.startsWith("恢复失败(")) << Show(r);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << Show(r);
    EXPECT_TRUE(r.err.trimmed().endsWith("当前数据没有改变")) << Show(r);
    EXPECT_EQ(FileHash(dbPath()), hash);
    EXPECT_EQ(DumpDatabase(dbPath()), dump);
    EXPECT_EQ(files(), listing) << "nothing extracted or set aside is left behind";
    // No path from the archive was used: nothing appeared around the data directory.
    EXPECT_EQ(QFileInfo::exists(QDir(dir.path()).filePath("../x")), xBefore);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("data")));
}

const QByteArray kNotBackup = "这个文件不是本系统的备份文件";

INSTANTIATE_TEST_SUITE_P(
    Archives, RestoreRefusalTest,
    ::testing::Values(
        Refusal{"CorruptZip",
                [](const QString& a, const QString&) {
                    QFile f(a);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(QByteArray(5000, 'z'));
                },
                "无法作为 ZIP 压缩文件读取"},
        Refusal{"TruncatedArchive",
                [](const QString& a, const QString& good) {
                    QFile f(a);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(Truncated(FileBytes(good)));
                },
                "无法作为 ZIP 压缩文件读取"},
        Refusal{"EntryIsNoDatabase", [](const QString& a, const QString&) { MakeZip(a, {{"vendra.db", "备份说明"}}); },
                "不是 SQLite 数据库文件"},
        Refusal{"AnotherProgramsDatabase",
                [](const QString& a, const QString&) {
                    MakeZip(a, {{"vendra.db", OtherProgramsDatabase(a + ".other")}});
                    QFile::remove(a + ".other");
                },
                "不是本系统的数据库"},
        Refusal{"ParentPath", [](const QString& a, const QString&) { MakeZip(a, {{"../x", "x"}}); }, "“../x”不是 vendra.db"},
        Refusal{"ParentPathWithTheRightName",
                [](const QString& a, const QString&) { MakeZip(a, {{"../vendra.db", GoodDatabase()}}); },
                "“../vendra.db”不是"},
        Refusal{"AbsolutePath", [](const QString& a, const QString&) { MakeZip(a, {{"/etc/x", "x"}}); }, "“/etc/x”不是"},
        Refusal{"InsideAFolder",
                [](const QString& a, const QString&) { MakeZip(a, {{"data/vendra.db", GoodDatabase()}}); },
                "“data/vendra.db”不是"},
        Refusal{"AFolderOfTheName",
                [](const QString& a, const QString&) { MakeZip(a, {{"vendra.db/", "", S_IFDIR | 0755}}); },
                "“vendra.db/”不是"},
        Refusal{"TwoEntries",
                [](const QString& a, const QString&) {
                    MakeZip(a, {{"vendra.db", GoodDatabase()}, {"readme.txt", "hi"}});
                },
                "却有 2 个"},
        Refusal{"SymbolicLink",
                [](const QString& a, const QString&) { MakeZip(a, {{"vendra.db", "/etc/passwd", S_IFLNK | 0777}}); },
                "是一个链接"},
        Refusal{"TruncatedDatabase",
                [](const QString& a, const QString&) {
                    MakeZip(a, {{"vendra.db", Truncated(GoodDatabase())}});
                },
                "不是本系统的数据库"},
        Refusal{"IndexOutOfStepWithItsTable",
                [](const QString& a, const QString&) { MakeZip(a, {{"vendra.db", IndexOutOfStep(a + ".db")}}); },
                "备份文件中的数据库已损坏"},
        Refusal{"DamagedDatabase",
                [](const QString& a, const QString&) { MakeZip(a, {{"vendra.db", Damaged(GoodDatabase())}}); },
                "备份文件中的"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

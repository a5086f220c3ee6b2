// The PostgreSQL side of the data layer against the test server: opening by
// URI and by jxct.ini, building a new shop database, the update-on-open steps,
// and the locks that keep ids and numbers unique when several tills save.

#include "support/PgServer.h"
#include "support/TestDb.h"

#include "app/Database.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/Backup.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class PostgresDb : public TestDb {
protected:
    PgServer& server() { return *PgServer::instance(); }
    // The URI of this test's database with another database name.
    QString uriOf(const QString& name) const {
        QString u = dbPath();
        const qsizetype slash = u.indexOf(u'/', QStringLiteral("postgresql://").size());
        return u.left(slash + 1) + name + u.mid(u.indexOf(u'?'));
    }
    // A second till on the same database.
    std::unique_ptr<Connection> secondTill() {
        auto c = std::make_unique<Connection>();
        c->open(dbPath());
        c->execute(QStringLiteral("set lock_timeout = '300ms'"));
        return c;
    }
};

TEST_F(PostgresDb, OpensByUriAsThePostgresDialectWithTheDeliveredSchema) {
    EXPECT_EQ(dm->conn.dialect(), Dialect::PostgreSQL);
    EXPECT_EQ(dm->conn.path(), dbPath());
    EXPECT_EQ(scalar(QStringLiteral("select pvalue from params where pcode='CBTYPE'")).toString(), "0");
    EXPECT_TRUE(VerifySchema(dm->conn).isEmpty());
    // The goods search of SQLite (its own index tables) is not built on the server.
    EXPECT_FALSE(hasColumn(QStringLiteral("goods_fts_doc"), QStringLiteral("spno")));
}

TEST_F(PostgresDb, PasswordsStayOutOfTheShownAddressAndRefusalsAreReadable) {
    EXPECT_EQ(Connection::uriForDisplay(QStringLiteral("postgresql://kasse:geheim@db.example:5433/shop?password=x"
                                                       "&sslmode=require"))
                  .toStdString(),
              "postgresql://kasse@db.example:5433/shop?sslmode=require");
    EXPECT_EQ(Connection::uriForDisplay(QStringLiteral("postgres://kasse:ge%40heim@%2Frun%2Fpg/shop?password=x"))
                  .toStdString(),
              "postgres://kasse@%2Frun%2Fpg/shop");
    EXPECT_EQ(Connection::uriForDisplay(QStringLiteral("postgresql:///shop?user=k&password=x&port=5")).toStdString(),
              "postgresql:///shop?user=k&port=5");
    Connection c;
    try {
        c.open(uriOf(QStringLiteral("no_such_shop")));
        FAIL() << "opened a database that does not exist";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_shop"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(u'\n'));
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.open(QStringLiteral("postgresql://[bad")), SqlError);
    EXPECT_FALSE(c.isOpen());

    // The same database through the other forms of address libpq takes.
    const QString uri = dbPath();
    const QString host = uri.mid(uri.indexOf(QStringLiteral("host=")) + 5).section(u'&', 0, 0);
    const QString port = uri.mid(uri.indexOf(QStringLiteral("port=")) + 5).section(u'&', 0, 0);
    const QString name = uri.section(u'/', 3).section(u'?', 0, 0);
    for (const QString& other :
         {QStringLiteral("postgres://tallo@%1:%2/%3")
              .arg(QString::fromLatin1(QUrl::toPercentEncoding(host)), port, name),
          QStringLiteral("postgresql:///%3?host=%1&port=%2&user=tallo&application_name=till%201").arg(host, port, name),
          QStringLiteral("postgresql://?dbname=%3&host=%1&port=%2&user=tallo").arg(host, port, name)}) {
        Connection ok;
        EXPECT_NO_THROW(ok.open(other)) << other.toStdString();
        EXPECT_EQ(ok.dialect(), Dialect::PostgreSQL);
    }
}

TEST_F(PostgresDb, ServerErrorsCarryTheirStateCodeWithoutTheSeverityWord) {
    try {
        exec(QStringLiteral("insert into params(pcode, pvalue) values('DW', 'x')"));
        FAIL() << "a second DW row was stored";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.code(), "23505");
        EXPECT_FALSE(e.isConflict());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("duplicate key value"))) << e.message().toStdString();
    }
}

// jxct.ini chooses the database; the address built from it opens this server.
TEST_F(PostgresDb, JxctIniChoosesTheFileOrTheServer) {
    QTemporaryDir iniDir;
    const QString ini = iniDir.filePath(QStringLiteral("jxct.ini"));
    SetIniFilePathForTesting(ini);
    struct Reset {
        ~Reset() { SetIniFilePathForTesting(QString()); }
    } reset;
    const auto write = [&ini](const QByteArray& text) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    EXPECT_EQ(DatabaseTarget(), DefaultDatabasePath()) << "no file";
    write("[System]\nGroupIndex=1\n[Database]\nEngine=SQLite\n");
    EXPECT_EQ(DatabaseTarget(), DefaultDatabasePath());
    write("[Database]\nEngine=PostgreSQL\nService=shop\n");
    EXPECT_EQ(DatabaseTarget().toStdString(), "postgresql:///?service=shop");
    write("[Database]\nEngine=postgresql\nHost=db.example\nPort=5433\nName=shop\nUser=kasse\n");
    EXPECT_EQ(DatabaseTarget().toStdString(), "postgresql://db.example/shop?port=5433&user=kasse");
    for (const char* refused : {"[Database]\nEngine=PostgreSQL\nName=shop\nPassword=secret\n",
                                "[Database]\nEngine=Oracle\nName=shop\n",
                                "[Database]\nEngine=PostgreSQL\nName=shop\nPort=abc\n",
                                "[Database]\nEngine=PostgreSQL\nHost=db.example\n"}) {
        write(refused);
        EXPECT_THROW(DatabaseTarget(), SqlError) << refused;
    }
    // This test's own database through Host (the socket directory), Port, Name and User.
    const QString uri = dbPath();
    const QString host = uri.mid(uri.indexOf(QStringLiteral("host=")) + 5).section(u'&', 0, 0);
    const QString port = uri.mid(uri.indexOf(QStringLiteral("port=")) + 5).section(u'&', 0, 0);
    const QString name = uri.section(u'/', 3).section(u'?', 0, 0);
    write(QStringLiteral("[Database]\nEngine=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=tallo\n")
              .arg(host, port, name)
              .toUtf8());
    TdmMain other;
    other.Connect(DatabaseTarget());
    EXPECT_EQ(other.conn.dialect(), Dialect::PostgreSQL);
    Query q(other.conn);
    q.setSql(QStringLiteral("select count(*) from operator where operno='001'"));
    q.open();
    EXPECT_EQ(q.field(0).toInt(), 1);
}

TEST_F(PostgresDb, InitBuildsAnEmptyDatabaseAndRefusesOneWithTablesUnlessForced) {
    server().admin(QStringLiteral("create database init_target"));
    const QString target = uriOf(QStringLiteral("init_target"));
    CreateDeliveredDatabase(target, false);
    {
        Connection c;
        c.open(target);
        EXPECT_TRUE(VerifySchema(c).isEmpty());
        Query q(c);
        q.setSql(QStringLiteral("select count(*) from menus2 where menuid=1102"));
        q.open();
        EXPECT_EQ(q.field(0).toInt(), 13);
        c.execute(QStringLiteral("insert into goods(spno, spname) values('G1', 'x')"));
    }
    EXPECT_THROW(CreateDeliveredDatabase(target, false), FileError);
    {
        Connection c;
        c.open(target);
        Query q(c);
        q.setSql(QStringLiteral("select count(*) from goods"));
        q.open();
        EXPECT_EQ(q.field(0).toInt(), 1) << "a refused init leaves the shop alone";
    }
    CreateDeliveredDatabase(target, true);
    {
        Connection c;
        c.open(target);
        Query q(c);
        q.setSql(QStringLiteral("select count(*) from goods"));
        q.open();
        EXPECT_EQ(q.field(0).toInt(), 0);
        EXPECT_TRUE(VerifySchema(c).isEmpty());
    }
    server().dropDatabase(target);
}

TEST_F(PostgresDb, OpeningBringsAnOlderDatabaseUpToDate) {
    exec(QStringLiteral("drop table jbjl"));
    exec(QStringLiteral("drop table jbsk"));
    exec(QStringLiteral("alter table djm drop column hcpid"));
    exec(QStringLiteral("delete from menus2 where funccode='JB'"));
    exec(QStringLiteral("drop function instr(text, text)"));
    exec(QStringLiteral("drop index goods_barcode_len"));
    ASSERT_FALSE(VerifySchema(dm->conn).isEmpty());
    dm->Connect(dbPath());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_indexes where indexname in "
                                    "('goods_spno_len', 'goods_barcode_len')"))
                  .toInt(),
              2)
        << "the code-length indexes of the goods search";
    EXPECT_TRUE(VerifySchema(dm->conn).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select hotkey from menus2 where funccode='JB'")).toString(), "F11");
    EXPECT_EQ(scalar(QStringLiteral("select instr('abc', 'c')")).toInt(), 3);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select round(sum(x), 2) from (select cast(2.345678 as real) as x) v"))
                         .toDouble(),
                     2.35);
}

// The goods search on the server is the plain five-column "like" (ASCII case
// ignored, as SQLite's), answered through the trigram index: the same items as
// reading the whole table, also for texts too short for trigrams.
TEST_F(PostgresDb, GoodsSearchThroughTheTrigramIndexFindsWhatTheScanFinds) {
    exec(QStringLiteral("insert into goods(spno, spname, spmodal, barcode, hlpcode) values "
                        "('0001', '矿泉水', '550ml', '6901285991219', 'KQS'), "
                        "('0002', '毛巾', '大号', '6920000000022', 'MJ'), "
                        "('0003', '购物袋', '中号 50%', '6920000000039', 'GWD'), "
                        "('1001', '矿泉水', '1.5L', '6901285991226', 'KQSD'), "
                        "('10010', '礼盒', '', '16901285991219', ''), "
                        "('0004', '标签', '', '', '6920000000039')"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_indexes where indexname='goods_trgm'")).toInt(), 1);
    struct Case {
        const char* text;
        int count;
        const char* first; // the code FindGoods hands back ("" when nothing matched)
    };
    const Case cases[] = {{"kqs", 2, "0001"},        {"KQSD", 1, "1001"}, {"6901285991", 3, "0001"},
                          {"矿泉", 2, "0001"},       {"水", 2, "0001"},   {"000002", 1, "0002"},
                          {"50%", 1, "0003"},        {"0_0", 0, ""},      {"巾", 1, "0002"},
                          {"nothing here", 0, ""},
                          // Codes of digits: the code itself, inside longer codes, in other columns.
                          {"6901285991219", 2, "0001"}, {"1001", 2, "1001"},  {"6920000000039", 2, "0003"},
                          {"16901285991219", 1, "10010"}, {"690128599121", 2, "0001"}, {"550", 1, "0001"},
                          {"0004", 1, "0004"},           {"169012859912190", 0, ""}};
    for (bool index : {false, true}) {
        exec(index ? QStringLiteral("set enable_seqscan = off") : QStringLiteral("set enable_seqscan = on"));
        for (const Case& c : cases) {
            QString spno;
            const int n = FindGoods(QString::fromUtf8(c.text), spno);
            EXPECT_EQ(n, c.count) << c.text << (index ? " (index)" : " (scan)");
            EXPECT_EQ(spno, QString::fromUtf8(c.first)) << c.text;
            if (c.count > 0) {
                Query q(dm->conn);
                q.setSql(QStringLiteral("select spno from goods where spno=:s"));
                q.bind(QStringLiteral("s"), spno);
                q.open();
                EXPECT_EQ(q.recordCount(), 1) << c.text;
            } else {
                EXPECT_TRUE(spno.isEmpty()) << c.text;
            }
        }
    }
    Query plan(dm->conn);
    plan.setSql(QStringLiteral("explain select * from goods where spname like '%kqs%' or hlpcode like '%kqs%'"));
    plan.open();
    QString text;
    for (const auto& row : plan.rows())
        text += row[0].toString() + u'\n';
    EXPECT_TRUE(text.contains(QStringLiteral("goods_trgm"))) << text.toStdString();
    exec(QStringLiteral("set enable_seqscan = on"));
}

// The program itself, started as a shop would start it, with jxct.ini beside
// it naming this server: it connects and shows the login; a password in
// jxct.ini or a server that is not there ends it with the connection message.
TEST_F(PostgresDb, TheProgramStartsOnTheServerJxctIniNames) {
    QTemporaryDir appDir;
    const QString exe = appDir.filePath(QStringLiteral("tallo"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TALLO_EXE), exe));
    const QString uri = dbPath();
    const QString host = uri.mid(uri.indexOf(QStringLiteral("host=")) + 5).section(u'&', 0, 0);
    const QString port = uri.mid(uri.indexOf(QStringLiteral("port=")) + 5).section(u'&', 0, 0);
    const QString name = uri.section(u'/', 3).section(u'?', 0, 0);
    const auto run = [&](const QString& ini) {
        QFile f(appDir.filePath(QStringLiteral("jxct.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini.toUtf8());
        f.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALLO_TEST_AUTO_ANSWER"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QDir::tempPath()); // never the program's folder
        p.start(exe, {});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardError());
    };
    const QString section = QStringLiteral("[Database]\nEngine=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=tallo\n");
    QString out = run(section.arg(host, port, name));
    EXPECT_TRUE(out.contains(QStringLiteral("tallo-test: modal TfrmLogin"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("连接数据库库失败"))) << out.toStdString();

    out = run(section.arg(host, port, name) + QStringLiteral("Password=secret\n"));
    EXPECT_TRUE(out.contains(QStringLiteral("连接数据库库失败(设置文件 jxct.ini 中不能保存数据库密码"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("TfrmLogin")));

    out = run(section.arg(host, port, QStringLiteral("no_such_shop")));
    EXPECT_TRUE(out.contains(QStringLiteral("连接数据库库失败("))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("no_such_shop"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("TfrmLogin")));
}

// tallo-admin takes the URI where it takes a file.
TEST_F(PostgresDb, TalloAdminWorksOnAUri) {
    server().admin(QStringLiteral("create database admin_target"));
    const QString target = uriOf(QStringLiteral("admin_target"));
    const auto admin = [](const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(TALLO_ADMIN_PATH), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString text;
    EXPECT_EQ(admin({QStringLiteral("init"), QStringLiteral("--db"), target}, &text), 0) << text.toStdString();
    EXPECT_EQ(admin({QStringLiteral("init"), QStringLiteral("--db=") + target}, &text), 1) << "tables exist";
    EXPECT_TRUE(text.contains(QStringLiteral("--force"))) << text.toStdString();
    EXPECT_EQ(admin({QStringLiteral("demo"), QStringLiteral("--db"), target}, &text), 0) << text.toStdString();
    EXPECT_EQ(admin({QStringLiteral("check"), QStringLiteral("--db"), target}, &text), 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("检查通过")));
    EXPECT_EQ(admin({QStringLiteral("sql"), QStringLiteral("select count(*) as n from djm where djtype=:t"),
                     QStringLiteral("t=203"), QStringLiteral("--db"), target},
                    &text),
              0);
    EXPECT_GT(text.section(u'\n', 1, 1).toInt(), 100) << text.toStdString();
    EXPECT_EQ(admin({QStringLiteral("backup"), QStringLiteral("--db"), target}, &text), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("pg_dump"))) << text.toStdString();
    server().dropDatabase(target);
}

// Backup archives hold a database file: the server's database is refused with
// a pointer to its own tools, and nothing is written.
TEST_F(PostgresDb, BackupAndRestoreRefuseTheServersDatabase) {
    QTemporaryDir out;
    try {
        BackupDatabase(dm->conn.path(), out.path(), QDateTime::currentDateTime());
        FAIL() << "a backup of the server's database was written";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("pg_dump"))) << e.message().toStdString();
    }
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    RestoreJob job(out.filePath(QStringLiteral("jxc_ls_20260101_000000.bak")), dm->conn.path());
    EXPECT_THROW(job.Prepare(), RestoreError);
}

// While one till saves, another till's save waits until the first has
// committed (and then reads the ids and numbers that follow), reports and
// look-ups do not wait, and the numbering row is locked for anyone who asks.
TEST_F(PostgresDb, ASaveMakesTheOtherTillsSavesWaitButNotTheirReading) {
    auto till2 = secondTill();
    {
        Transaction t(dm->conn);
        EXPECT_EQ(NewBillId(), 1);
        EXPECT_EQ(NewBillNo(QStringLiteral("203")), "LS00000001");
        exec(QStringLiteral("insert into djm(pid, djtype, djno) values(1, '203', 'LS00000001')"));
        exec(QStringLiteral("update djparams set maxno=1 where djtype='203'"));

        try {
            Transaction t2(*till2);
            FAIL() << "the second till began a save during the first till's save";
        } catch (const SqlError& e) {
            EXPECT_EQ(e.code(), "55P03") << e.message().toStdString(); // lock_timeout
        }
        EXPECT_FALSE(till2->inTransaction());
        Query q(*till2);
        q.setSql(QStringLiteral("select count(*) from djm"));
        q.open();
        EXPECT_EQ(q.field(0).toInt(), 0) << "reading does not wait, and sees nothing uncommitted";
        q.setSql(QStringLiteral("select * from djparams where djtype=:t for update"));
        q.bind(QStringLiteral("t"), QStringLiteral("203"));
        EXPECT_THROW(q.open(), SqlError) << "the numbering row of the bill type is locked";
        q.bind(QStringLiteral("t"), QStringLiteral("101"));
        EXPECT_NO_THROW(q.open()) << "another type's numbering row is free";
        t.commit();
    }
    Transaction t2(*till2);
    Query q(*till2);
    q.setSql(QStringLiteral("select maxno from djparams where djtype='203'") + till2->forUpdate());
    q.open();
    EXPECT_EQ(q.field(0).toInt(), 1);
}

} // namespace

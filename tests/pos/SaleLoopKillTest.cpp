// Tills killed at random moments while they save, hold and recall sales: every
// stored bill must be whole and every counter must equal the sum of the bills.

#include "PosFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SaleLoopKillTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        for (int i = 1; i <= 30; ++i)
            addGoods(QStringLiteral("G%1").arg(i, 3, 10, QChar(u'0')), U("商品%1").arg(i), 1 + i * 0.37, i * 0.3,
                     i * 0.31, (i % 4) * 0.5);
        addMemberType(QStringLiteral("T1"), QStringLiteral("ZK"), 0.88, QStringLiteral("JE"), 10);
        addMemberType(QStringLiteral("T2"), QStringLiteral("VIP"), 1, QStringLiteral("SP"), 0);
        addMember(QStringLiteral("M1"), QStringLiteral("T1"));
        addMember(QStringLiteral("M2"), QStringLiteral("T2"), 50);
        // The tills alone use the file from here on.
        dmMain = nullptr;
        dm.reset();
    }

    std::unique_ptr<QProcess> startTill(quint32 seed, int sales = -1) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(TALLO_SALE_LOOP));
        p->setArguments({dbPath(), QString::number(seed)});
        if (sales >= 0)
            p->setArguments(p->arguments() << QString::number(sales));
        p->start();
        return p;
    }

    // Reopens the database as the program would after the tills; stored bills
    // must be whole and every counter must equal the sum of the bills.
    void checkBooks(int minimumBills);

    int violations(const char* sql) { return scalar(QString::fromUtf8(sql)).toInt(); }
};

TEST_F(SaleLoopKillTest, StoredBillsAreWholeAfterHundredsOfKills) {
    QRandomGenerator rng(20240305);
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int round = 0;
    QString failures;
    for (; round < 300 && clock.elapsed() < 45000; ++round) {
        // Every third round two tills share the file.
        std::vector<std::unique_ptr<QProcess>> tills;
        tills.push_back(startTill(rng.generate()));
        if (round % 3 == 0)
            tills.push_back(startTill(rng.generate()));
        for (auto& t : tills) {
            ASSERT_TRUE(t->waitForStarted(5000));
            // "ready": the database is open and the loop begins.
            while (!t->canReadLine() && t->waitForReadyRead(5000)) {
            }
        }
        QThread::msleep(rng.bounded(60u));
        for (auto& t : tills) {
            t->kill();
            t->waitForFinished(5000);
            ++kills;
            // A till reports every save that failed; none may fail, also not when
            // two tills take ids and numbers at the same time.
            failures += QString::fromLocal8Bit(t->readAllStandardError());
        }
    }
    std::printf("[kill test] %d rounds, %d kills in %.1f s\n", round, kills, clock.elapsed() / 1000.0);
    EXPECT_EQ(failures, QString());

    checkBooks(100);
}

void SaleLoopKillTest::checkBooks(int minimumBills) {
    // Reopen as the program would, after a crash.
    dm = std::make_unique<TdmMain>();
    dm->Connect(dbPath());
    dmMain = dm.get();

    if (dm->conn.dialect() == Dialect::SQLite) {
        EXPECT_EQ(scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    }
    const int bills = count(QStringLiteral("djm"));
    std::printf("[till test] %d bills stored, %d held\n", bills, count(QStringLiteral("djm3")));
    EXPECT_GE(bills, minimumBills);

    // Every bill has its lines and payments, and nothing belongs to no bill.
    EXPECT_EQ(violations("select count(*) from djm m where not exists (select 1 from djd d where d.pid=m.pid)"), 0);
    EXPECT_EQ(violations("select count(*) from djm m where not exists (select 1 from djsk s where s.pid=m.pid)"), 0);
    EXPECT_EQ(violations("select count(*) from djd d where not exists (select 1 from djm m where m.pid=d.pid)"), 0);
    EXPECT_EQ(violations("select count(*) from djsk s where not exists (select 1 from djm m where m.pid=s.pid)"), 0);
    // The master's total is its lines' amounts; its payments net to received less change.
    EXPECT_EQ(violations("select count(*) from djm m where abs(m.hjje - "
                         "(select sum(je) from djd d where d.pid=m.pid)) > 0.001"),
              0);
    EXPECT_EQ(violations("select count(*) from djm m where abs(m.skje - m.zlje - "
                         "(select sum(skje) from djsk s where s.pid=m.pid)) > 0.001"),
              0);
    // Numbers are unique and the numbering stands at the last one.
    EXPECT_EQ(violations("select count(*) from (select djno from djm group by djno having count(*) > 1) x"), 0);
    EXPECT_EQ(scalar(QStringLiteral("select maxno from djparams where djtype='203'")).toInt(), bills);
    EXPECT_EQ(scalar(QStringLiteral("select max(djno) from djm")).toString(),
              QStringLiteral("LS%1").arg(bills, 8, 10, QChar(u'0')));
    // Stock counters equal the sum of the stored lines.
    EXPECT_EQ(violations("select count(*) from goods g where abs(iif(isnull((select lssl from bala b where b.spno=g.spno)),0,"
                         "(select lssl from bala b where b.spno=g.spno)) - "
                         "iif(isnull((select sum(sl) from djd d where d.spno=g.spno)),0,"
                         "(select sum(sl) from djd d where d.spno=g.spno))) > 0.0001"),
              0);
    // Members were credited exactly by their stored bills.
    EXPECT_EQ(violations("select count(*) from member m where "
                         "abs(iif(isnull(m.hjje),0,m.hjje) - iif(isnull((select sum(hjje) from djm where "
                         "membercode=m.membercode)),0,(select sum(hjje) from djm where membercode=m.membercode))) > 0.001 "
                         "or abs(iif(isnull(m.hjscore),0,m.hjscore) - iif(isnull((select sum(score) from djm where "
                         "membercode=m.membercode)),0,(select sum(score) from djm where membercode=m.membercode))) > 0.001"),
              0);
    // Held sales are whole too.
    EXPECT_EQ(violations("select count(*) from djm3 m where not exists (select 1 from djd3 d where d.pid=m.pid)"), 0);
    EXPECT_EQ(violations("select count(*) from djd3 d where not exists (select 1 from djm3 m where m.pid=d.pid)"), 0);
}

// Eight tills save at once, the way a shop with several checkouts works on one
// database: no save fails, ids and numbers are unique and without gaps, the
// books add up and the program's own integrity check passes. On the server the
// tills save 10,000 sales between them; on the file fewer, to keep the test short.
TEST_F(SaleLoopKillTest, EightTillsSavingAtOnceTakeUniqueGapFreeIdsAndNumbers) {
    constexpr int kTills = 8;
    const int sales = CurrentTestEngine() == TestEngine::PostgreSQL ? 1250 : 100;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> tills;
    for (int i = 0; i < kTills; ++i)
        tills.push_back(startTill(quint32(7000 + i), sales));
    QString failures;
    QStringList numbers;
    for (auto& t : tills) {
        ASSERT_TRUE(t->waitForFinished(600000));
        EXPECT_EQ(t->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(t->exitCode(), 0);
        failures += QString::fromLocal8Bit(t->readAllStandardError());
        const QStringList out = QString::fromLocal8Bit(t->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : out)
            if (line != QLatin1String("ready"))
                numbers << line;
    }
    const int saved = int(numbers.size());
    std::printf("[eight tills] %d sales saved in %.1f s\n", saved, clock.elapsed() / 1000.0);
    EXPECT_EQ(failures, QString());
    EXPECT_EQ(saved, kTills * sales) << "every till saved its sales";
    numbers.removeDuplicates();
    EXPECT_EQ(numbers.size(), saved) << "every till was told a number of its own";

    checkBooks(saved);
    EXPECT_EQ(count(QStringLiteral("djm")), saved);
    EXPECT_EQ(scalar(QStringLiteral("select max(pid) from djm")).toInt(), saved) << "ids 1 ... n";
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct pid) from djm")).toInt(), saved);
    EXPECT_EQ(scalar(QStringLiteral("select min(djno) from djm")).toString(), QStringLiteral("LS00000001"));
    // Every point a member holds came from a stored bill, and some did.
    EXPECT_GT(scalar(QStringLiteral("select sum(hjscore) from member")).toDouble(), 0);

    // The program's own check: schema, delivered rows and every stock counter
    // against the stored bills.
    QProcess check;
    check.start(QStringLiteral(TALLO_ADMIN_PATH), {QStringLiteral("check"), QStringLiteral("--db"), dbPath()});
    ASSERT_TRUE(check.waitForFinished(300000));
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_EQ(check.exitCode(), 0) << out.toStdString() << check.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("检查通过"))) << out.toStdString();
}

} // namespace

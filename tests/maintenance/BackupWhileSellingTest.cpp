// A backup taken while another program saves front-desk sales in a loop: the
// archive restores to a sound database that holds every sale committed before
// the backup began, and the till never stopped saving.

#include "MaintenanceFixture.h"

#include "lib/Backup.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

namespace {

class BackupWhileSellingTest : public MaintenanceTest {};

// The bill numbers the till has reported as saved so far.
QStringList Saved(QProcess& till, QString& pending) {
    pending += QString::fromUtf8(till.readAllStandardOutput());
    QStringList lines = pending.split(u'\n');
    pending = lines.takeLast(); // a line not yet finished
    lines.removeAll(QStringLiteral("ready"));
    return lines;
}

TEST_F(BackupWhileSellingTest, ArchiveHoldsEverySaleCommittedBeforeItBegan) {
    addShop();
    dm.reset(); // the till alone works on the file

    QProcess till;
    till.start(QStringLiteral(TALLO_SALE_LOOP), {dbPath(), QStringLiteral("20240305")});
    ASSERT_TRUE(till.waitForStarted(5000));
    QString pending;
    QStringList before;
    QElapsedTimer clock;
    clock.start();
    while (before.size() < 200 && clock.elapsed() < 30000) {
        till.waitForReadyRead(1000);
        before += Saved(till, pending);
    }
    ASSERT_GE(before.size(), 200) << "the till saves sales";

    QTemporaryDir out;
    QStringList during;
    QString archive;
    // Several backups in a row while the till goes on: each must hold what came before it.
    for (int round = 0; round < 3; ++round) {
        before += Saved(till, pending);
        const QStringList committed = before;
        archive = BackupDatabase(dbPath(), out.path(),
                                 QDateTime(QDate(2024, 3, 5), QTime(10, 0, round)), [&](int) {
                                     during += Saved(till, pending);
                                 });
        // Restored into a database of its own and opened as the program opens one.
        const QString restored = QDir(out.path()).filePath(QStringLiteral("restored%1/vendra.db").arg(round));
        RestoreJob job(archive, restored);
        job.Prepare();
        job.Install([&] { TdmMain check; check.Connect(restored); });
        const AdminRun r = RunAdmin({"check", "--db", restored});
        EXPECT_EQ(r.code, 0) << Show(r);
        EXPECT_TRUE(r.out.contains("检查通过")) << Show(r);

        Connection c;
        c.open(restored);
        Query q(c);
        q.setSql("select djno from djm where djtype='203'");
        q.open();
        QSet<QString> stored;
        for (q.first(); !q.eof(); q.next())
            stored.insert(q.field(0).toString());
        int missing = 0;
        for (const QString& djno : committed)
            missing += stored.contains(djno) ? 0 : 1;
        EXPECT_EQ(missing, 0) << "sales committed before the backup, missing from it";
        EXPECT_GE(stored.size(), committed.size());
        before += during;
        during.clear();
    }
    till.waitForReadyRead(500);
    const int total = int(before.size() + Saved(till, pending).size());
    till.kill();
    till.waitForFinished(5000);
    EXPECT_EQ(QString::fromLocal8Bit(till.readAllStandardError()), QString()) << "no save failed meanwhile";
    EXPECT_GT(total, 200);
}

} // namespace

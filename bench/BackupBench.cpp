// Backup and restore of a generated shop (1M goods with 1M bill lines by
// default; TALLO_BENCH_GOODS=100000 or any other number for other sizes), the
// database in a temporary file on disk, opened as the program opens it.
//
//   ZipCli/<size>             "zip -1" of the database file: the yardstick.
//   Backup/<size>             BackupDatabase: the online snapshot and the ZIP archive.
//                             Goal: ≤ 1.5 × zip -1 ("ratio").
//   Restore/<size>            RestoreJob: the archive checked, extracted, checked as a
//                             database (integrity, schema), put in place and opened as at
//                             start-up. Goal: ≤ 1.5 × zip -1 ("ratio").
//   BackupWhileSelling/<size> a till (this program with --till, a process of its own)
//                             saves 10-line sales in a loop while a backup runs: the
//                             longest save that overlapped the backup ("max_save_ms")
//                             against the median save before it ("median_save_ms").
//                             Goal: the till is never blocked longer than one sale's save.
//
//   bench_backup --till <database>     the till alone (prints "<start µs> <save ms>" per sale)

#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/Backup.h"
#include "pos/Checkout.h"
#include "pos/SaleBill.h"
#include "pos/SaveSale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kBillLines = 1000000;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

qint64 EpochMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Shop {
    QTemporaryDir scratch;
    QString dir;  // the shop's folder: data/vendra.db, backups/, restored/
    QString path;
    QString archive; // the last backup
    double zipMs = 0;
};

std::map<int, std::unique_ptr<Shop>>& Shops() {
    static std::map<int, std::unique_ptr<Shop>> shops;
    return shops;
}

// Generated once per run; the generation is printed, not measured.
Shop& Data(int goods) {
    std::unique_ptr<Shop>& shop = Shops()[goods];
    if (!shop) {
        shop = std::make_unique<Shop>();
        // TALLO_BENCH_DATA names a folder where the generated shop is kept between runs.
        const QString keep = qEnvironmentVariable("TALLO_BENCH_DATA");
        shop->dir = keep.isEmpty() ? shop->scratch.path()
                                   : QDir(keep).filePath(QStringLiteral("backup-%1").arg(goods));
        shop->path = QDir(shop->dir).filePath(QStringLiteral("data/vendra.db"));
        if (!keep.isEmpty() && QFileInfo::exists(shop->path)) {
            std::fprintf(stderr, "[data] kept shop %s\n", qPrintable(shop->path));
            return *shop;
        }
        CreateDeliveredDatabase(shop->path, true);
        QElapsedTimer t;
        t.start();
        {
            TdmMain dm;
            dm.Connect(shop->path);
            dmMain = &dm;
            GenerateGoods(dm.conn, goods);
            GenerateBills(dm.conn, kBillLines, QDate(2024, 1, 1), QDate(2024, 3, 31));
            dm.conn.execute(QStringLiteral("insert into membertype(typeno, typename, zktype, zkd, jftype, jfrate) "
                                           "values('01', '金卡', 'ZK', 0.88, 'JE', 10)"));
            dm.conn.execute(QStringLiteral("insert into member(membercode, membername, typeno, qcscore, state) "
                                           "values('M0001', '张三', '01', 0, '正常')"));
            dmMain = nullptr;
        }
        ::sync();
        std::fprintf(stderr, "[data] %d goods, %d bill lines, %.0f MB in %.1f s\n", goods, kBillLines,
                     QFileInfo(shop->path).size() / 1048576.0, t.elapsed() / 1000.0);
    }
    return *shop;
}

// "zip -1 -q out.zip vendra.db", run in the database's folder.
double ZipCliMs(Shop& shop) {
    const QString out = QDir(shop.dir).filePath(QStringLiteral("cli.zip"));
    QFile::remove(out);
    QProcess p;
    p.setWorkingDirectory(QFileInfo(shop.path).absolutePath());
    const auto t0 = Clock::now();
    p.start(QStringLiteral("zip"), {QStringLiteral("-1"), QStringLiteral("-q"), out, QStringLiteral("vendra.db")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    const double ms = MsSince(t0);
    QFile::remove(out);
    return ms;
}

void ZipCli(benchmark::State& state, Shop& shop) {
    for (auto _ : state) {
        const double ms = ZipCliMs(shop);
        if (ms < 0) {
            state.SkipWithError("zip failed (is zip installed?)");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        shop.zipMs = shop.zipMs > 0 ? std::min(shop.zipMs, ms) : ms;
    }
}

double ZipYardstick(Shop& shop) {
    if (shop.zipMs <= 0)
        shop.zipMs = ZipCliMs(shop);
    return shop.zipMs;
}

QString BackupDir(Shop& shop) {
    const QString dir = QDir(shop.dir).filePath(QStringLiteral("backups"));
    QDir().mkpath(dir);
    return dir;
}

void Backup(benchmark::State& state, Shop& shop) {
    const double zip = ZipYardstick(shop);
    int n = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const QString dir = BackupDir(shop);
        QFile::remove(shop.archive);
        const QDateTime when(QDate(2024, 4, 1), QTime(0, 0, n++));
        QFile::remove(QDir(dir).filePath(BackupArchiveName(when)));
        const auto t0 = Clock::now();
        shop.archive = BackupDatabase(shop.path, dir, when);
        const double ms = MsSince(t0);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["zip_ms"] = zip;
    state.counters["ratio"] = zip > 0 ? Median(times) / zip : 0;
    state.counters["archive_MB"] = QFileInfo(shop.archive).size() / 1048576.0;
}

void Restore(benchmark::State& state, Shop& shop) {
    const double zip = ZipYardstick(shop);
    if (shop.archive.isEmpty()) {
        const QDateTime when(QDate(2024, 4, 2), QTime(0, 0, 0));
        QFile::remove(QDir(BackupDir(shop)).filePath(BackupArchiveName(when)));
        shop.archive = BackupDatabase(shop.path, BackupDir(shop), when);
    }
    // Restored over a database of its own (its own copy of the shop).
    const QString target = QDir(shop.dir).filePath(QStringLiteral("restored/vendra.db"));
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RestoreJob job(shop.archive, target);
        job.Prepare();
        job.Install([&target] {
            TdmMain dm;
            dm.Connect(target);
        });
        const double ms = MsSince(t0);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["zip_ms"] = zip;
    state.counters["ratio"] = zip > 0 ? Median(times) / zip : 0;
}

struct Save {
    qint64 start = 0; // µs since the epoch
    double ms = 0;
};

void BackupWhileSelling(benchmark::State& state, Shop& shop) {
    for (auto _ : state) {
        QProcess till;
        till.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--till"), shop.path});
        if (!till.waitForStarted(10000) || !till.waitForReadyRead(120000)) {
            state.SkipWithError("the till did not start");
            return;
        }
        // A few seconds of sales before the backup, then the backup, then a second more.
        QThread::sleep(3);
        const qint64 b0 = EpochMicros();
        const auto t0 = Clock::now();
        const QDateTime when(QDate(2024, 4, 3), QTime(0, 0, 0));
        QFile::remove(QDir(BackupDir(shop)).filePath(BackupArchiveName(when)));
        const QString archive = BackupDatabase(shop.path, BackupDir(shop), when);
        const double backupMs = MsSince(t0);
        const qint64 b1 = EpochMicros();
        QThread::sleep(1);
        till.kill();
        till.waitForFinished(10000);
        QFile::remove(archive);
        state.SetIterationTime(backupMs / 1000.0);

        std::vector<double> before, during;
        for (const QByteArray& line : till.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 2)
                continue;
            const Save s{f[0].toLongLong(), f[1].toDouble()};
            if (s.start + qint64(s.ms * 1000) < b0)
                before.push_back(s.ms);
            else if (s.start <= b1)
                during.push_back(s.ms);
        }
        state.counters["median_save_ms"] = Median(before);
        state.counters["max_save_before_ms"] = before.empty() ? 0 : *std::max_element(before.begin(), before.end());
        state.counters["max_save_ms"] = during.empty() ? 0 : *std::max_element(during.begin(), during.end());
        state.counters["saves_during"] = double(during.size());
        state.counters["backup_ms"] = backupMs;
    }
}

// The till: 10-line sales with a card and a cash payment, saved one after the other.
int RunTill(const QString& path) {
    TdmMain dm;
    dm.Connect(path);
    dmMain = &dm;
    CurOperNo = QStringLiteral("001");
    CurOperName = QStringLiteral("admin");
    std::vector<QString> codes;
    {
        Query q(dm.conn);
        q.setSql(QStringLiteral("select spno from goods where rowid % 97 = 0 limit 5000"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            codes.push_back(q.field(0).toString());
    }
    PayType bank;
    for (const PayType& p : LoadPayButtons())
        if (p.skno == QLatin1String("BANK"))
            bank = p;
    SaleMember member{QStringLiteral("M0001"), QStringLiteral("张三"), QStringLiteral("01"), QStringLiteral("金卡"), 0};
    std::mt19937 rng(7);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        SaleBill sale;
        sale.NewBill();
        sale.AttachMember(member);
        for (int i = 0; i < 10; ++i)
            sale.AddItem(codes[rng() % codes.size()]);
        Checkout checkout(sale);
        checkout.PayWith(bank, double(int(sale.hjje() / 2)));
        checkout.CashAndConfirm(checkout.CashPreset() + 5);
        const qint64 start = EpochMicros();
        const auto t0 = Clock::now();
        const SaveResult r = SaveSale(sale, checkout);
        const double ms = MsSince(t0);
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", r.message.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%lld %.3f\n", static_cast<long long>(start), ms);
        std::fflush(stdout);
    }
}

template <typename F> void Register(const std::string& name, F f) {
    for (int goods : BenchSizes({1000000})) {
        benchmark::RegisterBenchmark((name + "/" + BenchSizeName(goods)).c_str(),
                                     [f, goods](benchmark::State& state) { f(state, Data(goods)); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--till") == 0)
        return RunTill(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    Register("ZipCli", ZipCli);
    Register("Backup", Backup);
    Register("Restore", Restore);
    Register("BackupWhileSelling", BackupWhileSelling);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Shops().clear();
    return 0;
}

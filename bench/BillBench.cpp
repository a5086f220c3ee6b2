// Stock bills on a generated shop of 100k goods and about 100k stored bills,
// the database in a temporary file on disk (WAL, synchronous=FULL, as the
// program opens it).
//
//   SavePurchase200    a new 200-line purchase bill saved: the whole transaction
//                      (id and number, master, lines, numbering, stock posting).
//                      Goal: median ≤ 50 ms ("median_ms").
//   ChangePurchase200  a stored 200-line purchase bill with every quantity changed,
//                      saved: old quantities taken out of the counters, master
//                      updated, lines replaced, new quantities posted.
//                      Goal: median ≤ 100 ms.
//
// Figures are medians of single saves; entering the lines is not timed.

#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "bills/BillDoc.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
    std::vector<QString> codes; // of random items
};

// Released at the end of main, before the SQL driver goes away.
std::unique_ptr<Shop> g_shop;

Shop& Data() {
    if (!g_shop) {
        g_shop = std::make_unique<Shop>();
        Shop& shop = *g_shop;
        const QString path = QDir(shop.dir.path()).filePath(QStringLiteral("vendra.db"));
        CreateDeliveredDatabase(path, true);
        shop.dm = std::make_unique<TdmMain>();
        shop.dm->Connect(path);
        dmMain = shop.dm.get();
        CurOperNo = QStringLiteral("001");
        CurOperName = QStringLiteral("admin");

        QElapsedTimer t;
        t.start();
        GenerateGoods(shop.dm->conn, 100000);
        const GeneratedBills b =
            GenerateBills(shop.dm->conn, 420000, QDate(2026, 1, 1), QDate(2026, 12, 31));
        shop.dm->conn.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        ::sync(); // measure commits, not the write-back of the generated data

        Query q(shop.dm->conn);
        q.setSql(QStringLiteral("select spno from goods where spno in "
                                "(select spno from goods order by random() limit 2000)"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            shop.codes.push_back(q.field(0).toString());
        std::fprintf(stderr, "[data] 100000 goods, %d bills, %d lines in %.1f s\n", b.bills, b.lines,
                     t.elapsed() / 1000.0);
    }
    dmMain = g_shop->dm.get();
    return *g_shop;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A new purchase bill of 200 lines, entered but not saved.
void Enter200(BillDoc& doc, const Shop& shop, std::size_t& next) {
    doc.Append();
    for (int i = 0; i < 200; ++i) {
        doc.AddItemLine(shop.codes[next++ % shop.codes.size()]);
        doc.D.setField(QStringLiteral("sl"), double(1 + i % 12));
        doc.D.post();
    }
}

void SavePurchase200(benchmark::State& state) {
    Shop& shop = Data();
    BillDoc doc(PurchaseBillKind());
    bool refused = false;
    doc.onMessage = [&](const BillMessage&) { refused = true; };
    Query s(shop.dm->conn);
    s.setSql(QStringLiteral("select top 1 sellerno from seller order by sellerno"));
    s.open();
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Enter200(doc, shop, next);
        doc.SetSeller(s.field(0).toString());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const bool ok = doc.Save();
        times.push_back(MsSince(t0));
        if (!ok || refused) {
            state.SkipWithError("the bill was not saved");
            break;
        }
    }
    state.counters["median_ms"] = Median(times);
}

void ChangePurchase200(benchmark::State& state) {
    Shop& shop = Data();
    BillDoc doc(PurchaseBillKind());
    bool refused = false;
    doc.onMessage = [&](const BillMessage&) { refused = true; };
    Query s(shop.dm->conn);
    s.setSql(QStringLiteral("select top 1 sellerno from seller order by sellerno"));
    s.open();
    std::size_t next = 0;
    Enter200(doc, shop, next);
    doc.SetSeller(s.field(0).toString());
    if (!doc.Save()) {
        state.SkipWithError("the bill was not saved");
        return;
    }
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.Modify();
        ++round;
        for (int r = 0; r < doc.D.recordCount(); ++r) {
            doc.D.seek(r);
            doc.D.setField(QStringLiteral("sl"), double(1 + (r + round) % 9));
        }
        doc.D.post();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const bool ok = doc.Save();
        times.push_back(MsSince(t0));
        if (!ok || refused) {
            state.SkipWithError("the change was not saved");
            break;
        }
    }
    state.counters["median_ms"] = Median(times);
}

} // namespace

BENCHMARK(SavePurchase200)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(ChangePurchase200)->Unit(benchmark::kMillisecond)->Iterations(60);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop.reset();
    return 0;
}

// Month costing and the stock counter rebuild on a shop of 100k goods with
// opening balances, a February of 250k bill lines and a March of 1M bill lines
// (purchases, front-desk sales with returns, stock-takes). Purchase lines carry
// batch codes and sale lines name a purchase or an opening batch, so the batch
// method has work to do. The data is generated once into a temporary file, or
// kept in the file TALLO_BENCH_DB names (the time is printed, not measured).
// bench_costing_pg moves that shop onto a throwaway PostgreSQL server with
// tallo-admin migrate and costs it there.
//
// Each iteration is a whole run as the cost window or tallo-admin does it: one
// transaction, the method over March, commit; either the month's first costing
// (its costs cleared before, untimed) or the month costed again.
//
//   bench_costing --benchmark_filter=Fifo

#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "lib/CbFun.h"
#include "lib/CostPeriod.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#ifdef TALLO_BENCH_PG
#include "support/PgServer.h"

#include <QProcess>
#include <QSqlQuery>
#endif

#include <cstdio>
#include <memory>

namespace {

constexpr int kMonthLines = 1000000;
constexpr int kEarlierLines = 250000;
constexpr int kGoods = 100000;
const CostPeriod kMarch = MonthPeriod(QDate(2024, 3, 1));

struct DataSet {
    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
    int monthLines = 0;
};

int Count(const QString& sql) {
    Query q(dmMain->conn);
    q.setSql(sql);
    q.open();
    return q.field(0).toInt();
}

// Freed before main() returns: the connection must close while Qt is still up.
std::unique_ptr<DataSet>& Holder() {
    static std::unique_ptr<DataSet> set;
    return set;
}

// Goods, opening balances with batches, February and March bills.
void Generate(Connection& c) {
    QElapsedTimer t;
    t.start();
    GenerateGoods(c, kGoods);
    GenerateBills(c, kEarlierLines, QDate(2024, 2, 1), QDate(2024, 2, 29), 2);
    GenerateBills(c, kMonthLines, QDate(2024, 3, 1), QDate(2024, 3, 31), 3);
    {
        Transaction tr(c);
        // Opening balances for every item, each an opening batch of its own.
        c.execute(QStringLiteral("insert into bala(spno) select spno from goods g "
                                 "where not exists (select * from bala b where b.spno=g.spno)"));
        c.execute(QStringLiteral("update bala set qcsl=(rowid*7919)%41, pccode='000-'||spno"));
        c.execute(QStringLiteral("update bala set qcje=round(qcsl*(select inprice from goods g "
                                 "where g.spno=bala.spno)*0.97, 2)"));
        // Purchase lines are batches; half the sale lines name their item's
        // first purchase batch, the other half its opening batch.
        c.execute(QStringLiteral("update djd set pccode='101-'||pid||'-'||xh "
                                 "where pid in (select pid from djm where djtype='101')"));
        c.execute(QStringLiteral("create temp table first_batch(spno text primary key, pccode text)"));
        c.execute(QStringLiteral("insert into first_batch select spno, min(pccode) from djd "
                                 "where pccode like '101-%' group by spno"));
        c.execute(QStringLiteral("update djd set pccode=iif(xh%2=0, '000-'||spno, "
                                 "(select f.pccode from first_batch f where f.spno=djd.spno)) "
                                 "where pid in (select pid from djm where djtype='203')"));
        c.execute(QStringLiteral("drop table first_batch"));
        // Every other issue line (items never purchased, stock-take losses) takes
        // its item's opening batch: the batch method costs only months whose issue
        // lines all name a batch.
        c.execute(QStringLiteral("update djd set pccode='000-'||spno where pccode is null or pccode=''"));
        tr.commit();
    }
    c.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    std::fprintf(stderr, "[data] %d goods, %d bill lines in %.1f s\n", kGoods,
                 Count(QStringLiteral("select count(*) from djd")), t.elapsed() / 1000.0);
}

#ifdef TALLO_BENCH_PG
// The server of this run, started by main().
PgServer*& Server() {
    static PgServer* server = nullptr;
    return server;
}

// The shop file moved onto the server with tallo-admin migrate; the data
// module then works on the server.
void MoveToServer(DataSet& set, const QString& path) {
    set.dm.reset();
    Server()->admin(QStringLiteral("create database costing"));
    const QString uri = Server()->uri(QStringLiteral("costing"));
    QElapsedTimer t;
    t.start();
    QProcess admin;
    admin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    admin.start(QStringLiteral(TALLO_ADMIN_PATH),
                {QStringLiteral("migrate"), QStringLiteral("--db"), path, QStringLiteral("--to"), uri});
    if (!admin.waitForFinished(-1) || admin.exitCode() != 0) {
        std::fprintf(stderr, "migrate failed\n");
        std::exit(1);
    }
    set.dm = std::make_unique<TdmMain>();
    set.dm->Connect(uri);
    dmMain = set.dm.get();
    // The planner's figures for the tables just filled, as autovacuum would
    // soon gather them on a live server.
    if (QSqlQuery analyze(set.dm->conn.database()); !analyze.exec(QStringLiteral("vacuum analyze"))) {
        std::fprintf(stderr, "analyze failed\n");
        std::exit(1);
    }
    std::fprintf(stderr, "[data] moved to the server in %.1f s\n", t.elapsed() / 1000.0);
}
#endif

const QString kMonthLineCount = QStringLiteral("select count(*) from djm m, djd d where m.pid=d.pid "
                                               "and m.djdate between '2024-03-01 00:00:00' and '2024-03-31 23:59:59'");

DataSet& Data() {
    std::unique_ptr<DataSet>& set = Holder();
    if (!set) {
        set = std::make_unique<DataSet>();
#ifdef TALLO_BENCH_PG
        // TALLO_BENCH_PG_URI names a database holding the shop already (moved
        // there by an earlier run's migrate): no server is started, nothing moved.
        if (const QString uri = qEnvironmentVariable("TALLO_BENCH_PG_URI"); !uri.isEmpty()) {
            set->dm = std::make_unique<TdmMain>();
            set->dm->Connect(uri);
            dmMain = set->dm.get();
            set->monthLines = Count(kMonthLineCount);
            return *set;
        }
#endif
        // TALLO_BENCH_DB keeps the generated shop in that file and uses it again.
        QString path;
        if (!OpenBenchShop(set->dir.path(), path, set->dm))
            Generate(set->dm->conn);
        set->monthLines = Count(kMonthLineCount);
#ifdef TALLO_BENCH_PG
        MoveToServer(*set, path);
#endif
    }
    dmMain = set->dm.get();
    return *set;
}

// March's line costs and the goods' positions cleared, as before the month's
// first costing. On the server the old row versions the clearing leaves are
// then vacuumed away, as the server's autovacuum does for the month's new
// lines long before the month is costed.
void ClearCosts() {
    {
        Transaction t(dmMain->conn);
        dmMain->conn.execute(QStringLiteral("update djd set cbje=null, outsl=null where pid in (select pid from djm "
                                            "where djdate between '2024-03-01 00:00:00' and '2024-03-31 23:59:59')"));
        dmMain->conn.execute(QStringLiteral("update goods set cbsl=0, cbje=0, qcsl=0, qcje=0"));
        t.commit();
    }
#ifdef TALLO_BENCH_PG
    if (QSqlQuery vacuum(dmMain->conn.database()); !vacuum.exec(QStringLiteral("vacuum djd, goods"))) {
        std::fprintf(stderr, "vacuum failed\n");
        std::exit(1);
    }
#endif
}

// first: every run costs a month not costed before (the costs are cleared
// before it, not timed); else the month is costed again with the same method,
// which writes the same values.
void Cost(benchmark::State& state, const char* method) {
    DataSet& d = Data();
    const bool first = state.range(0) != 0;
    RunCosting(kMarch, QString::fromLatin1(method), false);
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            ClearCosts();
            state.ResumeTiming();
        }
        RunCosting(kMarch, QString::fromLatin1(method), false);
    }
    state.counters["lines"] = d.monthLines;
}

void BM_CalcCostAverage(benchmark::State& state) {
    Cost(state, "0");
}
void BM_CalcCostFifo(benchmark::State& state) {
    Cost(state, "1");
}
void BM_CalcCostBatch(benchmark::State& state) {
    Cost(state, "2");
}

// wrong:1: every counter spoilt before each run (not timed), so every one is
// written; wrong:0: the counters are right already.
void BM_RebuildBalaCounters(benchmark::State& state) {
    Data();
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            dmMain->conn.execute(QStringLiteral("update bala set grsl=-1, fgsl=-1, pdsl=-1, xssl=-1, fxsl=-1, lssl=-1"));
            state.ResumeTiming();
        }
        Transaction t(dmMain->conn);
        RebuildBalaCounters();
        t.commit();
    }
    state.counters["lines"] = Count(QStringLiteral("select count(*) from djd"));
}

// Argument 1: the month's first costing; 0: costed again.
BENCHMARK(BM_CalcCostAverage)->ArgName("first")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CalcCostFifo)->ArgName("first")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CalcCostBatch)->ArgName("first")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildBalaCounters)->ArgName("wrong")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
#ifdef TALLO_BENCH_PG
    PgServer server;
    // Room in the server's buffers for the month's tables and their indexes
    // (about 400 MB), as a shop's server holding them would be set up; the
    // default 128 MB is meant for small databases.
    if (QString error; qEnvironmentVariableIsEmpty("TALLO_BENCH_PG_URI") &&
                       !server.start(&error, {QStringLiteral("shared_buffers=1GB")})) {
        std::fprintf(stderr, "the PostgreSQL server did not start: %s\n", qPrintable(error));
        return 1;
    }
    Server() = &server;
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dmMain = nullptr;
    Holder().reset();
#ifdef TALLO_BENCH_PG
    Server() = nullptr;
#endif
    return 0;
}

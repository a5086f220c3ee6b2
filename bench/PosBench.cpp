// Front-desk speed on generated shops of 100k and 1M goods, each database in a
// temporary file on disk (WAL, synchronous=FULL, as the program opens it).
//
//   ScanToLine/<size>  a bar code typed + Enter: FindGoods, the item's price by
//                      the member's rule, the line appended, totals recomputed.
//                      Goal: median ≤ 5 ms ("median_ms").
//   SaveSale/<size>    saving a 10-line sale with two payments (card and cash)
//                      for a member who earns points: the whole transaction with
//                      ids, number, payments, member, master, lines, numbering and
//                      stock posting ("save_ms"). Each iteration also writes the
//                      same rows as a bare SQLite transaction (statements prepared
//                      once, sqlite3 directly; "bare_ms") and through the house
//                      data layer (Query objects prepared once; "layer_ms"), one
//                      right after the other, so that all three meet the same disk.
//                      Goal: save_ms ≤ 1.5 × bare_ms ("ratio").
//
// Figures are medians of single operations.
//
//   bench_pos --benchmark_filter=100k        only the smaller shop
//
// bench_pos_pg is the same program against a throwaway PostgreSQL server (initdb
// and pg_ctl in a temporary directory, its Unix socket there; the test servers'
// settings: fsync, synchronous_commit and full_page_writes off). Each shop is a
// database of its own on that server, and "bare_ms" is the same rows written
// with libpq on a connection of its own: BEGIN, each statement prepared once and
// sent with PQexecPrepared (one round trip each, as the save sends them), COMMIT.

#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/DBFun.h"
#include "pos/Checkout.h"
#include "pos/SaleBill.h"
#include "pos/SaveSale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#ifdef TALLO_BENCH_PG
#include "support/PgServer.h"
#include <libpq-fe.h>
#else
#include <sqlite3.h>
#endif

#include <algorithm>
#include <sched.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

namespace {

#ifdef TALLO_BENCH_PG
// The server of this run, started by main().
PgServer*& Server() {
    static PgServer* server = nullptr;
    return server;
}
#endif

struct Shop {
    QTemporaryDir dir;
    QString target; // the database file, or the server database's URI
    std::unique_ptr<TdmMain> dm;
    std::vector<QString> barcodes; // of random items
    std::vector<QString> codes;
    SaleMember member;
    PayType bank;
    bool history = false; // sales saved before the measured ones
};

// The data sets live until main() clears them: a connection must close while the
// application object, and with it the SQL driver, still exists.
std::map<int, std::unique_ptr<Shop>>& Shops() {
    static std::map<int, std::unique_ptr<Shop>> shops;
    return shops;
}

Shop& Data(int goods) {
    std::unique_ptr<Shop>& shop = Shops()[goods];
    if (!shop) {
        shop = std::make_unique<Shop>();
#ifdef TALLO_BENCH_PG
        shop->target = Server()->freshDatabase();
#else
        shop->target = QDir(shop->dir.path()).filePath(QStringLiteral("vendra.db"));
        CreateDeliveredDatabase(shop->target, true);
#endif
        shop->dm = std::make_unique<TdmMain>();
        shop->dm->Connect(shop->target);
        dmMain = shop->dm.get();
        CurOperNo = QStringLiteral("001");
        CurOperName = QStringLiteral("admin");

        QElapsedTimer t;
        t.start();
        GenerateGoods(shop->dm->conn, goods);
        shop->dm->conn.execute(QStringLiteral("insert into membertype(typeno, typename, zktype, zkd, jftype, jfrate) "
                                              "values('01', '金卡', 'ZK', 0.88, 'JE', 10)"));
        shop->dm->conn.execute(QStringLiteral("insert into member(membercode, membername, typeno, qcscore, state) "
                                              "values('M0001', '张三', '01', 0, '正常')"));
#ifdef TALLO_BENCH_PG
        // The planner's figures for the tables just filled, as autovacuum would
        // soon gather them on a live server.
        if (QSqlQuery analyze(shop->dm->conn.database()); !analyze.exec(QStringLiteral("analyze"))) {
            std::fprintf(stderr, "analyze failed\n");
            std::exit(1);
        }
#else
        shop->dm->conn.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
#endif
        ::sync(); // measure commits, not the write-back of the generated data

        Query q(shop->dm->conn);
        q.setSql(QStringLiteral("select spno, barcode from goods where spno in "
                                "(select spno from goods order by random() limit 1000)"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            shop->codes.push_back(q.field(0).toString());
            shop->barcodes.push_back(q.field(1).toString());
        }
        shop->member = {QStringLiteral("M0001"), QStringLiteral("张三"), QStringLiteral("01"), QStringLiteral("金卡"), 0};
        for (const PayType& p : LoadPayButtons())
            if (p.skno == QLatin1String("BANK"))
                shop->bank = p;
        std::fprintf(stderr, "[data] %d goods in %.1f s\n", goods, t.elapsed() / 1000.0);
    }
    dmMain = shop->dm.get();
    return *shop;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void ScanToLine(benchmark::State& state, Shop& shop) {
    SaleBill sale;
    sale.NewBill();
    sale.AttachMember(shop.member);
    std::vector<double> times;
    std::size_t i = 0;
    for (auto _ : state) {
        if (sale.lineCount() >= 50) { // a long sale, then the next one
            state.PauseTiming();
            sale.NewBill();
            sale.AttachMember(shop.member);
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        QString code;
        if (FindGoods(shop.barcodes[i++ % shop.barcodes.size()], code) != 1) {
            state.SkipWithError("a bar code did not find exactly its item");
            break;
        }
        sale.AddItem(code);
        benchmark::DoNotOptimize(sale.hjje());
        times.push_back(MsSince(t0));
    }
    state.counters["median_ms"] = Median(times);
}

// A 10-line sale for the member.
void RingUp(Shop& shop, SaleBill& sale, std::size_t& i) {
    sale.NewBill();
    sale.AttachMember(shop.member);
    for (int n = 0; n < 10; ++n)
        sale.AddItem(shop.codes[i++ % shop.codes.size()]);
}

#ifdef TALLO_BENCH_PG
// The rows of that save, written with libpq on a connection of its own: every
// statement prepared once, one round trip each.
class BareWriter {
public:
    explicit BareWriter(const QString& uri) : m_pg(PQconnectdb(uri.toUtf8().constData())) {
        if (PQstatus(m_pg) != CONNECTION_OK)
            fail("connect");
        prepare("begin", "BEGIN", 0);
        prepare("commit", "COMMIT", 0);
        prepare("djsk", "insert into djsk(pid,xh,skno,skname,skje,skcode,mm) values($1,$2,$3,$4,$5,'','')", 5);
        prepare("member", "update member set hjscore=coalesce(hjscore,0)+$1, hjje=coalesce(hjje,0)+$2 "
                          "where membercode=$3", 3);
        prepare("djm", "insert into djm(pid,djtype,djno,djdate,psn_dj,membercode,hjje,skje,zlje,score) "
                       "values($1,'203',$2,'2024-03-05 10:00:00','admin','M0001',$3,$4,$5,$6)", 6);
        prepare("params", "update djparams set maxno=$1 where djtype='203'", 1);
        prepare("djd", "insert into djd(pid,xh,spno,sl,price1,zkd,price,je,opertype) "
                       "values($1,$2,$3,1,$4,0.88,$5,$6,'销售')", 6);
        prepare("bala", "insert into bala(spno) values($1) on conflict do nothing", 1);
        prepare("lssl", "update bala set lssl=coalesce(lssl,0)+1 where spno=$1", 1);
    }
    ~BareWriter() { PQfinish(m_pg); }
    BareWriter(const BareWriter&) = delete;
    BareWriter& operator=(const BareWriter&) = delete;

    void write(int pid, int number, const std::vector<QByteArray>& codes) {
        const QByteArray id = QByteArray::number(pid);
        run("begin", {});
        for (int xh = 1; xh <= 2; ++xh)
            run("djsk", {id, QByteArray::number(xh), xh == 1 ? "BANK" : "CASH", xh == 1 ? "银行卡" : "现金", "50"});
        run("member", {"10", "100", "M0001"});
        run("djm", {id, "LS" + QByteArray::number(number).rightJustified(8, '0'), "100", "105", "5", "10"});
        run("params", {QByteArray::number(number)});
        for (int xh = 1; xh <= int(codes.size()); ++xh) {
            const QByteArray& code = codes[std::size_t(xh - 1)];
            run("djd", {id, QByteArray::number(xh), code, "10", "8.8", "8.8"});
            run("bala", {code});
            run("lssl", {code});
        }
        run("commit", {});
    }

private:
    [[noreturn]] void fail(const char* what) {
        std::fprintf(stderr, "bare %s failed: %s\n", what, PQerrorMessage(m_pg));
        std::exit(1);
    }
    void prepare(const char* name, const char* sql, int params) {
        PGresult* r = PQprepare(m_pg, name, sql, params, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            fail(name);
    }
    void run(const char* name, const std::vector<QByteArray>& values) {
        std::vector<const char*> v;
        for (const QByteArray& b : values)
            v.push_back(b.constData());
        PGresult* r = PQexecPrepared(m_pg, name, int(v.size()), v.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            fail(name);
    }

    PGconn* m_pg;
};

BareWriter* NewBareWriter(Shop& shop) { return new BareWriter(shop.target); }
#else
// The rows of that save, written with statements prepared once.
class BareWriter {
public:
    explicit BareWriter(sqlite3* db) : m_db(db) {
        m_begin = prepare("BEGIN IMMEDIATE");
        m_commit = prepare("COMMIT");
        m_djsk = prepare("insert into djsk(pid,xh,skno,skname,skje,skcode,mm) values(?,?,?,?,?,'','')");
        m_member = prepare("update member set hjscore=ifnull(hjscore,0)+?, hjje=ifnull(hjje,0)+? where membercode=?");
        m_djm = prepare("insert into djm(pid,djtype,djno,djdate,psn_dj,membercode,hjje,skje,zlje,score) "
                        "values(?,'203',?,'2024-03-05 10:00:00','admin','M0001',?,?,?,?)");
        m_params = prepare("update djparams set maxno=? where djtype='203'");
        m_djd = prepare("insert into djd(pid,xh,spno,sl,price1,zkd,price,je,opertype) values(?,?,?,1,?,0.88,?,?,'销售')");
        m_bala = prepare("insert or ignore into bala(spno) values(?)");
        m_lssl = prepare("update bala set lssl=ifnull(lssl,0)+1 where spno=?");
    }
    ~BareWriter() {
        for (sqlite3_stmt* s : m_all)
            sqlite3_finalize(s);
    }

    void write(int pid, int number, const std::vector<QByteArray>& codes) {
        run(m_begin);
        for (int xh = 1; xh <= 2; ++xh) {
            sqlite3_bind_int(m_djsk, 1, pid);
            sqlite3_bind_int(m_djsk, 2, xh);
            sqlite3_bind_text(m_djsk, 3, xh == 1 ? "BANK" : "CASH", -1, SQLITE_STATIC);
            sqlite3_bind_text(m_djsk, 4, xh == 1 ? "银行卡" : "现金", -1, SQLITE_STATIC);
            sqlite3_bind_double(m_djsk, 5, 50);
            run(m_djsk);
        }
        sqlite3_bind_double(m_member, 1, 10);
        sqlite3_bind_double(m_member, 2, 100);
        sqlite3_bind_text(m_member, 3, "M0001", -1, SQLITE_STATIC);
        run(m_member);
        const QByteArray djno = "LS" + QByteArray::number(number).rightJustified(8, '0');
        sqlite3_bind_int(m_djm, 1, pid);
        sqlite3_bind_text(m_djm, 2, djno.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(m_djm, 3, 100);
        sqlite3_bind_double(m_djm, 4, 105);
        sqlite3_bind_double(m_djm, 5, 5);
        sqlite3_bind_double(m_djm, 6, 10);
        run(m_djm);
        sqlite3_bind_int(m_params, 1, number);
        run(m_params);
        for (int xh = 1; xh <= int(codes.size()); ++xh) {
            const QByteArray& code = codes[std::size_t(xh - 1)];
            sqlite3_bind_int(m_djd, 1, pid);
            sqlite3_bind_int(m_djd, 2, xh);
            sqlite3_bind_text(m_djd, 3, code.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_double(m_djd, 4, 10);
            sqlite3_bind_double(m_djd, 5, 8.8);
            sqlite3_bind_double(m_djd, 6, 8.8);
            run(m_djd);
            sqlite3_bind_text(m_bala, 1, code.constData(), -1, SQLITE_STATIC);
            run(m_bala);
            sqlite3_bind_text(m_lssl, 1, code.constData(), -1, SQLITE_STATIC);
            run(m_lssl);
        }
        run(m_commit);
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(m_db));
            std::exit(1);
        }
        m_all.push_back(s);
        return s;
    }
    void run(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(m_db));
            std::exit(1);
        }
    }

    sqlite3* m_db;
    std::vector<sqlite3_stmt*> m_all;
    sqlite3_stmt *m_begin, *m_commit, *m_djsk, *m_member, *m_djm, *m_params, *m_djd, *m_bala, *m_lssl;
};

sqlite3* Handle(Connection& conn) {
    const QVariant v = conn.database().driver()->handle();
    return *static_cast<sqlite3* const*>(v.constData());
}

BareWriter* NewBareWriter(Shop&) { return new BareWriter(Handle(dmMain->conn)); }
#endif

// The same rows through the house data layer, every statement prepared once.
class LayerWriter {
public:
    explicit LayerWriter(Connection& conn)
        : m_conn(conn), m_djsk(conn), m_member(conn), m_djm(conn), m_params(conn), m_djd(conn), m_bala(conn),
          m_lssl(conn) {
        m_djsk.setSql(QStringLiteral("insert into djsk(pid,xh,skno,skname,skje,skcode,mm) "
                                     "values(:pid,:xh,:skno,:skname,:skje,'','')"));
        m_member.setSql(QStringLiteral("update member set hjscore=iif(isnull(hjscore),0,hjscore)+:score,"
                                       "hjje=iif(isnull(hjje),0,hjje)+:je where membercode=:membercode"));
        m_djm.setSql(QStringLiteral("insert into djm(pid,djtype,djno,djdate,psn_dj,membercode,hjje,skje,zlje,score) "
                                    "values(:pid,'203',:djno,'2024-03-05 10:00:00','admin','M0001',:hjje,:skje,:zlje,:score)"));
        m_params.setSql(QStringLiteral("update djparams set maxno=:maxno where djtype='203'"));
        m_djd.setSql(QStringLiteral("insert into djd(pid,xh,spno,sl,price1,zkd,price,je,opertype) "
                                    "values(:pid,:xh,:spno,1,:price1,0.88,:price,:je,:opertype)"));
        m_bala.setSql(QStringLiteral("insert into bala(spno) select :spno where not exists "
                                     "(select * from bala where spno=:spno)"));
        m_lssl.setSql(QStringLiteral("update bala set lssl=iif(isnull(lssl),0,lssl)+:sl where spno=:spno"));
    }

    void write(int pid, int number, const std::vector<QByteArray>& codes) {
        m_conn.beginTrans();
        for (int xh = 1; xh <= 2; ++xh) {
            m_djsk.bind(QStringLiteral("pid"), pid);
            m_djsk.bind(QStringLiteral("xh"), xh);
            m_djsk.bind(QStringLiteral("skno"), xh == 1 ? QStringLiteral("BANK") : QStringLiteral("CASH"));
            m_djsk.bind(QStringLiteral("skname"), xh == 1 ? QStringLiteral("银行卡") : QStringLiteral("现金"));
            m_djsk.bind(QStringLiteral("skje"), 50.0);
            m_djsk.exec();
        }
        m_member.bind(QStringLiteral("score"), 10.0);
        m_member.bind(QStringLiteral("je"), 100.0);
        m_member.bind(QStringLiteral("membercode"), QStringLiteral("M0001"));
        m_member.exec();
        m_djm.bind(QStringLiteral("pid"), pid);
        m_djm.bind(QStringLiteral("djno"), QStringLiteral("LS%1").arg(number, 8, 10, QChar(u'0')));
        m_djm.bind(QStringLiteral("hjje"), 100.0);
        m_djm.bind(QStringLiteral("skje"), 105.0);
        m_djm.bind(QStringLiteral("zlje"), 5.0);
        m_djm.bind(QStringLiteral("score"), 10.0);
        m_djm.exec();
        m_params.bind(QStringLiteral("maxno"), number);
        m_params.exec();
        for (int xh = 1; xh <= int(codes.size()); ++xh) {
            const QString code = QString::fromUtf8(codes[std::size_t(xh - 1)]);
            m_djd.bind(QStringLiteral("pid"), pid);
            m_djd.bind(QStringLiteral("xh"), xh);
            m_djd.bind(QStringLiteral("spno"), code);
            m_djd.bind(QStringLiteral("price1"), 10.0);
            m_djd.bind(QStringLiteral("price"), 8.8);
            m_djd.bind(QStringLiteral("je"), 8.8);
            m_djd.bind(QStringLiteral("opertype"), QStringLiteral("销售"));
            m_djd.exec();
            m_bala.bind(QStringLiteral("spno"), code);
            m_bala.exec();
            m_lssl.bind(QStringLiteral("sl"), 1.0);
            m_lssl.bind(QStringLiteral("spno"), code);
            m_lssl.exec();
        }
        m_conn.commitTrans();
    }

private:
    Connection& m_conn;
    Query m_djsk, m_member, m_djm, m_params, m_djd, m_bala, m_lssl;
};

// Largest number of type "203" so far (what NewBillNo continues from).
int MaxNo() {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select maxno from djparams where djtype='203'"));
    q.open();
    return q.field(0).toInt();
}

// A 10-line sale rung up and paid by card and cash, ready to save.
struct PaidSale {
    SaleBill sale;
    std::unique_ptr<Checkout> checkout;
};

void RingUpAndPay(Shop& shop, PaidSale& p, std::size_t& i) {
    RingUp(shop, p.sale, i);
    p.checkout = std::make_unique<Checkout>(p.sale);
    p.checkout->PayWith(shop.bank, double(int(p.sale.hjje() / 2)));
    p.checkout->CashAndConfirm(p.checkout->CashPreset() + 5);
}

#ifdef TALLO_BENCH_PG
// The bill and stock tables the till fills were empty when the shop was
// analyzed; a live server's autovacuum gathers their figures once a few dozen
// sales are in them (without, the server would plan to read them whole). So
// the shop has some sales before the measured ones, and the figures then.
void SaleHistory(Shop& shop) {
    if (shop.history)
        return;
    std::size_t i = 0;
    for (int n = 0; n < 200; ++n) {
        PaidSale p;
        RingUpAndPay(shop, p, i);
        if (const SaveResult r = SaveSale(p.sale, *p.checkout); !r.ok) {
            std::fprintf(stderr, "a sale of the history was not saved: %s\n", qPrintable(r.message));
            std::exit(1);
        }
    }
    if (QSqlQuery analyze(shop.dm->conn.database()); !analyze.exec(QStringLiteral("analyze"))) {
        std::fprintf(stderr, "analyze failed\n");
        std::exit(1);
    }
    shop.history = true;
}
#endif

void SaveSaleBench(benchmark::State& state, Shop& shop) {
#ifdef TALLO_BENCH_PG
    SaleHistory(shop);
#endif
    const std::unique_ptr<BareWriter> writer(NewBareWriter(shop));
    BareWriter& bare = *writer;
    LayerWriter layer(dmMain->conn);
    std::vector<double> save, bareTimes, layerTimes;
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PaidSale paid;
        RingUpAndPay(shop, paid, i);
        const SaleBill& sale = paid.sale;
        state.ResumeTiming();

        auto t0 = Clock::now();
        const SaveResult r = SaveSale(paid.sale, *paid.checkout);
        save.push_back(MsSince(t0));
        if (!r.ok) {
            state.SkipWithError(r.message.toStdString().c_str());
            break;
        }

        state.PauseTiming();
        std::vector<QByteArray> codes;
        for (const SaleLine& l : sale.lines())
            codes.push_back(l.spno.toUtf8());
        int pid = NewBillId();
        int number = MaxNo() + 1;
        state.ResumeTiming();
        t0 = Clock::now();
        bare.write(pid, number, codes);
        bareTimes.push_back(MsSince(t0));
        t0 = Clock::now();
        layer.write(pid + 1, number + 1, codes);
        layerTimes.push_back(MsSince(t0));
    }
    const double s = Median(save), b = Median(bareTimes), l = Median(layerTimes);
    state.counters["save_ms"] = s;
    state.counters["bare_ms"] = b;
    state.counters["layer_ms"] = l;
    state.counters["ratio"] = b > 0 ? s / b : 0;
}

template <typename F> void Register(const std::string& name, F f, int iterations = 0) {
    for (int goods : BenchSizes({100000, 1000000})) {
        auto* b = benchmark::RegisterBenchmark((name + "/" + BenchSizeName(goods)).c_str(),
                                               [f, goods](benchmark::State& state) { f(state, Data(goods)); });
        b->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
        if (iterations > 0)
            b->Iterations(iterations);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
#ifdef TALLO_BENCH_PG
    // The program and the server it starts (which inherits this) on one CPU.
    // Every statement is a round trip between two processes; where they run on
    // different CPUs of a virtual machine each wake-up costs tens of
    // microseconds, and which connection pays it depends on where the scheduler
    // puts its server process, not on the code measured (a "select 1" took
    // 15-90 us by placement). TALLO_BENCH_ANY_CPU=1 leaves the placement free.
    if (qEnvironmentVariableIntValue("TALLO_BENCH_ANY_CPU") == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            std::fprintf(stderr, "[bench] program and server on CPU 0\n");
    }
    PgServer server;
    if (QString error; !server.start(&error)) {
        std::fprintf(stderr, "the PostgreSQL server did not start: %s\n", qPrintable(error));
        return 1;
    }
    Server() = &server;
#endif
    Register("ScanToLine", ScanToLine);
    Register("SaveSale", SaveSaleBench, 200);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dmMain = nullptr;
    Shops().clear();
#ifdef TALLO_BENCH_PG
    PgEnvironment().TearDown(); // closes the server's administration connection
    Server() = nullptr;
#endif
    return 0;
}

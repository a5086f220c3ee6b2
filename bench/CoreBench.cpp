// Quick search, stock posting, bill ids and stock look-up on generated shops of
// 100k and 1M goods, each with a month of 1M bill lines. Every data set is
// generated once per run into a temporary file (the first benchmark that needs
// it pays; that time is printed, not measured).
//
//   bench_core --benchmark_filter=100k        only the smaller shop
//   FindGoods/<query>/index                   the quick search as the program runs it
//   FindGoods/<query>/scan                    the same question as a plain LIKE scan of
//                                             goods: what the search costs without its index

#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kBillLines = 1000000;

struct DataSet {
    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
    std::vector<QString> barcodes; // of random items
    std::vector<QString> codes;
    int billPid = 0; // a stored 10-line purchase bill
};

QVariant Scalar(const QString& sql) {
    Query q(dmMain->conn);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0);
}

// Every bala counter must equal the sum of the lines of its bill type; bar codes
// and name + model are unique.
void CheckData() {
    const int wrong = Scalar(QStringLiteral(
        "select count(*) from (select d.spno as spno,"
        " sum(iif(m.djtype='101', d.sl, 0)) as g, sum(iif(m.djtype='203', d.sl, 0)) as l,"
        " sum(iif(m.djtype='302', d.sl, 0)) as p from djm m join djd d on m.pid=d.pid group by d.spno) s"
        " left join bala b on b.spno=s.spno"
        " where b.spno is null or abs(iif(isnull(b.grsl),0,b.grsl)-s.g)>1e-6"
        " or abs(iif(isnull(b.lssl),0,b.lssl)-s.l)>1e-6 or abs(iif(isnull(b.pdsl),0,b.pdsl)-s.p)>1e-6")).toInt();
    if (wrong != 0) {
        std::fprintf(stderr, "generated stock counters disagree with the bills for %d items\n", wrong);
        std::exit(1);
    }
    const int twins = Scalar(QStringLiteral("select (select count(*) from (select barcode from goods group by barcode "
                                            "having count(*)>1)) + (select count(*) from (select spname from goods "
                                            "group by spname, spmodal having count(*)>1))")).toInt();
    if (twins != 0) {
        std::fprintf(stderr, "generated goods share a bar code or a name and model (%d)\n", twins);
        std::exit(1);
    }
}

// The data sets of this run; cleared before the application object goes away.
std::map<int, std::unique_ptr<DataSet>>& Sets() {
    static std::map<int, std::unique_ptr<DataSet>> sets;
    return sets;
}

DataSet& Data(int goods) {
    std::unique_ptr<DataSet>& set = Sets()[goods];
    if (!set) {
        set = std::make_unique<DataSet>();
        const QString path = QDir(set->dir.path()).filePath(QStringLiteral("vendra.db"));
        CreateDeliveredDatabase(path, true);
        set->dm = std::make_unique<TdmMain>();
        set->dm->Connect(path);
        dmMain = set->dm.get();
        CurOperNo = QStringLiteral("001");
        CurOperName = QStringLiteral("admin");

        QElapsedTimer t;
        t.start();
        GenerateGoods(set->dm->conn, goods);
        const double goodsSeconds = t.restart() / 1000.0;
        const GeneratedBills bills =
            GenerateBills(set->dm->conn, kBillLines, QDate(2024, 3, 1), QDate(2024, 3, 31));
        const double billSeconds = t.restart() / 1000.0;
        CheckData();
        set->dm->conn.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));

        Query q(set->dm->conn);
        q.setSql(QStringLiteral("select spno, barcode from goods where spno in "
                                "(select spno from goods order by random() limit 1000)"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            set->codes.push_back(q.field(0).toString());
            set->barcodes.push_back(q.field(1).toString());
        }
        set->billPid = NewBillId();
        set->dm->conn.execute(QStringLiteral("insert into djm(pid, djtype, djno, djdate, psn_dj) "
                                             "values(%1, '101', 'BENCH', '2024-04-01 00:00:00', 'admin')")
                                  .arg(set->billPid));
        for (int x = 0; x < 10; ++x) {
            Query l(set->dm->conn);
            l.setSql(QStringLiteral("insert into djd(pid, xh, spno, sl, price, je) values(:pid, :xh, :spno, 5, 2, 10)"));
            l.bind(QStringLiteral("pid"), set->billPid);
            l.bind(QStringLiteral("xh"), x + 1);
            l.bind(QStringLiteral("spno"), set->codes[std::size_t(x) * 97 % set->codes.size()]);
            l.exec();
        }

        const double fileMb = QFileInfo(path).size() / 1e6;
        const double indexMb = Scalar(QStringLiteral("select sum(pgsize) from dbstat where name like 'goods_fts%'"
                                                     " or name like 'sqlite_autoindex_goods_fts%'"))
                                   .toDouble() / 1e6;
        Query sample(set->dm->conn);
        sample.setSql(QStringLiteral("select spno, spname, spmodal, spdw, hlpcode, barcode, typeno, lsprice from goods "
                                     "where spno in ('00000001', '00000002', '00099999')"));
        sample.open();
        for (sample.first(); !sample.eof(); sample.next()) {
            QStringList cells;
            for (int c = 0; c < sample.fieldCount(); ++c)
                cells << sample.field(c).toString();
            std::fprintf(stderr, "[data] e.g. %s\n", qPrintable(cells.join(QStringLiteral(" | "))));
        }
        std::fprintf(stderr,
                     "[data] %d goods in %.1f s; %d bills, %d lines in %.1f s; file %.0f MB, of it search index %.0f MB\n",
                     goods, goodsSeconds, bills.bills, bills.lines, billSeconds, fileMb, indexMb);
    }
    dmMain = set->dm.get();
    return *set;
}

// The question FindGoods answers, asked the plain way: a scan of goods.
int FindGoodsByScan(const QString& text, QString& spno) {
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select count(*) as n, min(spno) as spno from goods where spno like :t escape '\\' or "
                            "spname like :t escape '\\' or spmodal like :t escape '\\' or "
                            "barcode like :t escape '\\' or hlpcode like :t escape '\\'"));
    q.bind(QStringLiteral("t"), LikeAnywhere(text));
    q.open();
    const int n = q.field(0).toInt();
    if (n > 0)
        spno = q.field(1).toString();
    q.close();
    return n;
}

const char* SizeName(int goods) { return goods >= 1000000 ? "1M" : "100k"; }

template <typename F> void Register(const std::string& name, F f) {
    for (int goods : {100000, 1000000}) {
        benchmark::RegisterBenchmark((name + "/" + SizeName(goods)).c_str(),
                                     [f, goods](benchmark::State& state) { f(state, Data(goods)); })
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }
}

void RegisterSearch(const std::string& name, const QString& text) {
    for (bool scan : {false, true}) {
        Register("FindGoods/" + name + (scan ? "/scan" : "/index"), [text, scan](benchmark::State& state, DataSet&) {
            QString code;
            int n = 0;
            for (auto _ : state) {
                n = scan ? FindGoodsByScan(text, code) : FindGoods(text, code);
                benchmark::DoNotOptimize(n);
            }
            state.counters["hits"] = n;
        });
    }
}

void RegisterAll() {
    // A scanned bar code: a different item every time.
    for (bool scan : {false, true}) {
        Register(std::string("FindGoods/barcode/") + (scan ? "scan" : "index"), [scan](benchmark::State& state, DataSet& d) {
            std::size_t i = 0;
            QString code;
            for (auto _ : state) {
                const QString& bc = d.barcodes[i++ % d.barcodes.size()];
                const int n = scan ? FindGoodsByScan(bc, code) : FindGoods(bc, code);
                if (n != 1)
                    state.SkipWithError("a bar code did not find exactly its item");
            }
        });
    }
    RegisterSearch("code8", QStringLiteral("00012345"));              // a whole item code
    RegisterSearch("name2", QString::fromUtf8("酸菜"));                // two characters: search text
    RegisterSearch("name4", QString::fromUtf8("老坛酸菜"));            // trigram index
    RegisterSearch("help5", QStringLiteral("HSNRM"));                  // help-code fragment
    RegisterSearch("name7", QString::fromUtf8("康师傅老坛酸菜"));      // 6-character pieces
    RegisterSearch("digits4", QStringLiteral("2345"));                 // digits are everywhere
    RegisterSearch("miss3", QStringLiteral("XQZ"));
    RegisterSearch("miss6", QString::fromUtf8("不存在的商品"));

    Register("PostBillStock/10lines", [](benchmark::State& state, DataSet& d) {
        // Inside a transaction as every caller runs it; rolled back afterwards.
        Transaction t(dmMain->conn);
        int mode = 2;
        for (auto _ : state) {
            PostBillStock(d.billPid, mode);
            mode = mode == 2 ? 1 : 2;
        }
    });
    Register("NewBillId", [](benchmark::State& state, DataSet&) {
        for (auto _ : state)
            benchmark::DoNotOptimize(NewBillId());
    });
    Register("GetStockQty", [](benchmark::State& state, DataSet& d) {
        std::size_t i = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(GetStockQty(d.codes[i++ % d.codes.size()]));
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dmMain = nullptr;
    Sets().clear(); // closes each database, then removes its folder
    return 0;
}

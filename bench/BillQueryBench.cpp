// The bill lists ("查询单据") of the purchase and stock-take windows on a shop of
// 100k goods and about 100k bills over a year. The shop is generated once per
// run into a temporary file (that time is printed, not measured).
//
//   Query/<kind>/<range>   the list's query and its load into a record set,
//                          with the lines of the first bill (no window)
//   Dialog/<kind>/<range>  the open dialog: dates set, "查询" pressed, both
//                          grids painted (goal for a month of purchases: 100 ms)
//   Open/purchase/month    a new dialog (today's list), the month queried,
//                          shown and painted: everything the user waits for
//   Scroll/purchase/month  a move in the bill list to the lines of another bill
//   Qcye/open              the opening-balance page over every bala row of the
//                          shop (one per item bought or sold), shown and painted

#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "bills/BillQuery.h"
#include "bills/DjCgQry.h"
#include "bills/DjPdQry.h"
#include "bills/Qcye.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <memory>

namespace {

constexpr int kGoods = 100000;
constexpr int kLines = 420000; // about 100k bills of the generator's mix

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
    QDate today = QDate::currentDate();
};

std::unique_ptr<Shop>& ShopSlot() {
    static std::unique_ptr<Shop> shop;
    return shop;
}

void Explain(const QString& sql) {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("explain query plan ") + sql);
    q.bind(QStringLiteral("djtype"), QStringLiteral("101"));
    q.bind(QStringLiteral("sdt"), QStringLiteral("2000-01-01 00:00:00"));
    q.bind(QStringLiteral("edt"), QStringLiteral("2000-01-31 23:59:59"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        std::fprintf(stderr, "[plan] %s\n", q.field(QStringLiteral("detail")).toString().toUtf8().constData());
}

Shop& TheShop() {
    std::unique_ptr<Shop>& shop = ShopSlot();
    if (!shop) {
        shop = std::make_unique<Shop>();
        const QString path = QDir(shop->dir.path()).filePath(QStringLiteral("vendra.db"));
        CreateDeliveredDatabase(path, true);
        shop->dm = std::make_unique<TdmMain>();
        shop->dm->Connect(path);
        dmMain = shop->dm.get();
        CurOperNo = QStringLiteral("001");
        CurOperName = QStringLiteral("admin");
        QElapsedTimer t;
        t.start();
        GenerateGoods(shop->dm->conn, kGoods);
        const GeneratedBills b =
            GenerateBills(shop->dm->conn, kLines, shop->today.addDays(-364), shop->today);
        shop->dm->conn.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        Query q(shop->dm->conn);
        q.setSql(QStringLiteral("select count(*) from djm where djtype='101' and djdate>=:d"));
        q.bind(QStringLiteral("d"), DateToDb(shop->today.addDays(-29)));
        q.open();
        std::fprintf(stderr, "[data] %d goods, %d bills, %d lines in %.1f s; %d purchases in the last 30 days\n",
                     kGoods, b.bills, b.lines, t.elapsed() / 1000.0, q.field(0).toInt());
        Explain(QStringLiteral("select m.*, s.sellername from djm m left join seller s on m.sellerno=s.sellerno "
                               "where m.djtype=:djtype and m.djdate between :sdt and :edt order by m.pid desc"));
    }
    dmMain = shop->dm.get();
    return *shop;
}

int Days(const std::string& range) {
    return range == "day" ? 1 : range == "month" ? 30 : 365;
}

BillListKind KindOf(const std::string& kind) {
    return kind == "purchase" ? PurchaseBillList() : StockTakeBillList();
}

void QueryOnly(benchmark::State& state, const std::string& kind, const std::string& range) {
    Shop& shop = TheShop();
    BillListFilter f;
    f.sdt = DateToDb(shop.today.addDays(1 - Days(range)));
    f.edt = DateEndToDb(shop.today);
    RecordSet bills, lines;
    for (auto _ : state) {
        Query q(dmMain->conn);
        OpenBillList(q, KindOf(kind), f);
        bills.load(q);
        Query d(dmMain->conn);
        OpenBillLines(d, bills.field(QStringLiteral("pid")).toInt(), false);
        lines.load(d);
    }
    state.counters["bills"] = bills.recordCount();
    state.counters["lines"] = lines.recordCount();
}

void Paint(TfrmBillQry& dlg) {
    dlg.grid->view()->viewport()->repaint();
    dlg.gridD->view()->viewport()->repaint();
}

std::unique_ptr<TfrmBillQry> NewDialog(const std::string& kind) {
    if (kind == "purchase")
        return std::make_unique<TfrmDjCgQry>();
    return std::make_unique<TfrmDjPdQry>();
}

void DialogQuery(benchmark::State& state, const std::string& kind, const std::string& range) {
    Shop& shop = TheShop();
    std::unique_ptr<TfrmBillQry> dlg = NewDialog(kind);
    dlg->show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        dlg->edtSDT->setDate(shop.today);
        dlg->btnQuery->click(); // back to one day
        QApplication::processEvents();
        dlg->edtSDT->setDate(shop.today.addDays(1 - Days(range)));
        state.ResumeTiming();
        dlg->btnQuery->click();
        Paint(*dlg);
    }
    state.counters["bills"] = dlg->grid->rowCount();
    state.counters["lines"] = dlg->gridD->rowCount();
}

void OpenDialog(benchmark::State& state) {
    Shop& shop = TheShop();
    int rows = 0;
    for (auto _ : state) {
        TfrmDjCgQry dlg;
        dlg.edtSDT->setDate(shop.today.addDays(-29));
        dlg.btnQuery->click();
        dlg.show();
        QApplication::processEvents();
        Paint(dlg);
        rows = dlg.grid->rowCount();
        state.PauseTiming();
        dlg.hide();
        state.ResumeTiming();
    }
    state.counters["bills"] = rows;
}

void Scroll(benchmark::State& state) {
    Shop& shop = TheShop();
    TfrmDjCgQry dlg;
    dlg.edtSDT->setDate(shop.today.addDays(-29));
    dlg.btnQuery->click();
    dlg.show();
    QApplication::processEvents();
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % dlg.grid->rowCount();
        dlg.grid->setCurrentRow(row);
        Paint(dlg);
    }
    state.counters["lines"] = dlg.gridD->rowCount();
}

void OpenQcye(benchmark::State& state) {
    TheShop();
    int rows = 0;
    for (auto _ : state) {
        TfrmQcye w;
        w.resize(1280, 700);
        w.show();
        QApplication::processEvents();
        w.grid->view()->viewport()->repaint();
        rows = w.grid->rowCount();
        state.PauseTiming();
        w.hide();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void RegisterAll() {
    for (const std::string kind : {"purchase", "stocktake"})
        for (const std::string range : {"day", "month", "year"}) {
            benchmark::RegisterBenchmark(("Query/" + kind + "/" + range).c_str(),
                                         [kind, range](benchmark::State& s) { QueryOnly(s, kind, range); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Dialog/" + kind + "/" + range).c_str(),
                                         [kind, range](benchmark::State& s) { DialogQuery(s, kind, range); })
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("Open/purchase/month", OpenDialog)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scroll/purchase/month", Scroll)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Qcye/open", OpenQcye)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "C.UTF-8");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dmMain = nullptr;
    ShopSlot().reset(); // closes the database while Qt's registry of connections still exists
    return 0;
}

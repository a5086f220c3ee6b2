// The stock and cost reports on a shop of 100k goods with an opening balance
// for every item and 1M bill lines over ten months (purchases, front-desk
// sales with returns, stock-takes); the last full month is costed (weighted
// average), so the analyses read real line costs. The data is generated once
// per run into a temporary file (that time is printed, not measured);
// TALLO_BENCH_DB=file keeps it there and uses it again.
//
//   Window/stock/first-screen  "库存数量查询": a new window, its query (every
//                              item), shown and painted (goal: 300 ms)
//   Compute/stock-cost/month   the stock cost analysis of the costed month:
//                              the grouped passes and the closing figures (goal: 2 s)
//   Window/stock-cost/month    the same in its window, shown and painted
//   Compute/profit/month       the profit analysis of that month (goal: 1 s)
//   Window/profit/month        the same in its window, shown and painted
//   Cli/<report>               "tallo-admin report <report>" over the month,
//                              the real program writing CSV to /dev/null

#include "Generator.h"

#include "app/Database.h"
#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "lib/CostPeriod.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportForm.h"
#include "reports/StockReports.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/ReportFrame.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <memory>

namespace {

constexpr int kGoods = 100000;
constexpr int kLines = 1000000;

struct Shop {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TdmMain> dm;
    CostPeriod month; // the last full month, costed
};

std::unique_ptr<Shop>& ShopSlot() {
    static std::unique_ptr<Shop> shop;
    return shop;
}

int Count(const QString& sql) {
    Query q(dmMain->conn);
    q.setSql(sql);
    q.open();
    return q.field(0).toInt();
}

Shop& TheShop() {
    std::unique_ptr<Shop>& shop = ShopSlot();
    if (shop) {
        dmMain = shop->dm.get();
        return *shop;
    }
    shop = std::make_unique<Shop>();
    const QDate today = QDate::currentDate();
    const QDate thisMonth(today.year(), today.month(), 1);
    shop->month = MonthPeriod(thisMonth.addMonths(-1));
    if (OpenBenchShop(shop->dir.path(), shop->path, shop->dm))
        return *shop;

    QElapsedTimer t;
    t.start();
    Connection& c = shop->dm->conn;
    GenerateGoods(c, kGoods);
    // Ten months up to the end of the costed month: about 100k lines a month.
    GenerateBills(c, kLines, shop->month.end.addMonths(-9).addDays(1), shop->month.end);
    {
        Transaction tr(c);
        c.execute(QStringLiteral("insert into bala(spno) select spno from goods g "
                                 "where not exists (select * from bala b where b.spno=g.spno)"));
        c.execute(QStringLiteral("update bala set qcsl=(rowid*7919)%41"));
        c.execute(QStringLiteral("update bala set qcje=round(qcsl*(select inprice from goods g "
                                 "where g.spno=bala.spno)*0.97, 2)"));
        tr.commit();
    }
    const double generated = t.elapsed() / 1000.0;
    t.restart();
    // The months before the costed one are left uncosted: their sales carry no
    // cost, which changes nothing in the work of the analyses.
    RunCosting(shop->month, QStringLiteral("0"));
    const double costed = t.elapsed() / 1000.0;
    c.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    const int lines = Count(QStringLiteral("select count(*) from djd"));
    const int monthLines = Count(QStringLiteral("select count(*) from djm m, djd d where m.pid=d.pid and "
                                                "m.djdate between '") +
                                 DateToDb(shop->month.start) + QStringLiteral("' and '") +
                                 DateEndToDb(shop->month.end) + QStringLiteral("'"));
    std::fprintf(stderr, "[data] %d goods, %d bill lines (%d in %s) in %.1f s; month costed in %.1f s; file %.0f MB\n",
                 kGoods, lines, monthLines, qPrintable(shop->month.start.toString(QStringLiteral("yyyy-MM"))),
                 generated, costed, double(QFile(shop->path).size()) / (1024.0 * 1024.0));
    return *shop;
}

ReportParams Month(const Shop& shop) {
    ReportParams p;
    p.from = shop.month.start;
    p.to = shop.month.end;
    return p;
}

void StockFirstScreen(benchmark::State& state) {
    TheShop();
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<QWidget> form(CreateForm(QStringLiteral("TfrmKcQry")));
        auto* w = static_cast<TfrmReport*>(form.get());
        w->resize(1280, 720);
        w->show();
        w->btnQuery->click();
        w->grid->view()->viewport()->repaint();
        QApplication::processEvents();
        rows = w->grid->rowCount();
        state.PauseTiming();
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void ComputeStockCost(benchmark::State& state) {
    Shop& shop = TheShop();
    int rows = 0;
    for (auto _ : state)
        rows = int(StockCostRows(Month(shop)).size());
    state.counters["rows"] = rows;
}

void ComputeProfit(benchmark::State& state) {
    Shop& shop = TheShop();
    int rows = 0;
    for (auto _ : state)
        rows = int(ProfitRows(Month(shop)).size());
    state.counters["rows"] = rows;
}

void MonthWindow(benchmark::State& state, const QString& formClass) {
    Shop& shop = TheShop();
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<QWidget> form(CreateForm(formClass));
        auto* w = static_cast<TfrmReport*>(form.get());
        w->resize(1280, 720);
        w->edtSDT->setDate(shop.month.start);
        w->edtEDT->setDate(shop.month.end);
        w->show();
        w->btnQuery->click();
        w->grid->view()->viewport()->repaint();
        QApplication::processEvents();
        rows = w->grid->rowCount();
        state.PauseTiming();
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void Cli(benchmark::State& state, const QString& name) {
    Shop& shop = TheShop();
    for (auto _ : state) {
        QProcess admin;
        admin.setStandardOutputFile(QProcess::nullDevice());
        QStringList args = {QStringLiteral("report"), name, QStringLiteral("--db"), shop.path};
        if (FindReport(name)->dateRange)
            args << QStringLiteral("--from") << shop.month.start.toString(Qt::ISODate) << QStringLiteral("--to")
                 << shop.month.end.toString(Qt::ISODate);
        admin.start(QStringLiteral(TALLO_ADMIN_EXE), args);
        admin.waitForFinished(120000);
        if (admin.exitCode() != 0)
            state.SkipWithError(admin.readAllStandardError().constData());
    }
}

void RegisterAll() {
    benchmark::RegisterBenchmark("Window/stock/first-screen", StockFirstScreen)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Compute/stock-cost/month", ComputeStockCost)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("Window/stock-cost/month", [](benchmark::State& s) { MonthWindow(s, "TfrmKcSumCb"); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Compute/profit/month", ComputeProfit)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("Window/profit/month", [](benchmark::State& s) { MonthWindow(s, "TfrmSpMlb"); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const QString& n : {QStringLiteral("stock"), QStringLiteral("stock-cost"), QStringLiteral("profit")})
        benchmark::RegisterBenchmark(("Cli/" + n).toStdString().c_str(), [n](benchmark::State& s) { Cli(s, n); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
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
    ShopSlot().reset();
    return 0;
}

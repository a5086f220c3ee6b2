// The sales and purchase reports on a shop of 100k goods with a month of about
// 100k front-desk sale lines (generated once per run into a temporary file;
// that time is printed, not measured).
//
//   Query/<report>     the report's query over the month, loaded into a record set
//   Window/<report>/default  the first screen: a new window, its own range
//                      (today, or the month so far) queried, shown and painted
//                      (goal: 300 ms)
//   Window/<report>/month    the same over the last 30 days
//   Cli/<report>       "tallo-admin report <report> --format csv" over the month,
//                      the real program writing to /dev/null (goal: 1 s)
//   Export/xlsx        the month's goods sales lines (~100k rows) from the grid
//                      to an .xlsx (goal: 5 s, memory flat: the growth of the
//                      process's peak memory is printed as peak_growth_MB)

#include "Generator.h"

#include "app/Database.h"
#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportForm.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/GridExport.h"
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
constexpr int kLines = 130000; // about 100k of them on front-desk sales

struct Shop {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TdmMain> dm;
    QDate today = QDate::currentDate();
    QDate from = today.addDays(-29);
};

std::unique_ptr<Shop>& ShopSlot() {
    static std::unique_ptr<Shop> shop;
    return shop;
}

Shop& TheShop() {
    std::unique_ptr<Shop>& shop = ShopSlot();
    if (!shop) {
        shop = std::make_unique<Shop>();
        // TALLO_BENCH_DB keeps the generated shop in that file and uses it again.
        if (OpenBenchShop(shop->dir.path(), shop->path, shop->dm))
            return *shop;
        QElapsedTimer t;
        t.start();
        GenerateGoods(shop->dm->conn, kGoods);
        const GeneratedBills b = GenerateBills(shop->dm->conn, kLines, shop->from, shop->today);
        shop->dm->conn.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        Query q(shop->dm->conn);
        q.setSql(QStringLiteral("select count(*) from djm m inner join djd d on m.pid=d.pid where m.djtype='203'"));
        q.open();
        std::fprintf(stderr, "[data] %d goods, %d bills, %d lines (%d front-desk sale lines) in %.1f s\n", kGoods,
                     b.bills, b.lines, q.field(0).toInt(), t.elapsed() / 1000.0);
    }
    dmMain = shop->dm.get();
    return *shop;
}

ReportParams Month(const Shop& shop) {
    ReportParams p;
    p.from = shop.from;
    p.to = shop.today;
    return p;
}

// Peak resident memory of the process so far, in kB.
long PeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void QueryOnly(benchmark::State& state, const QString& name) {
    Shop& shop = TheShop();
    const ReportDef* def = FindReport(name);
    RecordSet rs;
    for (auto _ : state) {
        Query q(dmMain->conn);
        OpenReport(*def, q, Month(shop));
        rs.load(q);
    }
    state.counters["rows"] = rs.recordCount();
}

// month: the last 30 days; else the window's own range (today, or this month).
// allRows: until the last row is read and the footer sums are shown (a long
// result is read in the background after its first screen).
void FirstScreen(benchmark::State& state, const QString& name, bool month, bool allRows = false) {
    Shop& shop = TheShop();
    const ReportDef* def = FindReport(name);
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<QWidget> form(CreateForm(def->formClass));
        auto* w = static_cast<TfrmReport*>(form.get());
        w->resize(1280, 720);
        if (month)
            w->edtSDT->setDate(shop.from);
        w->show();
        w->btnQuery->click();
        while (allRows && w->frame->isLoading())
            QApplication::processEvents();
        w->grid->view()->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        w->frame->finishLoading();
        rows = w->grid->rowCount();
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
        admin.start(QStringLiteral(TALLO_ADMIN_EXE),
                    {QStringLiteral("report"), name, QStringLiteral("--from"), shop.from.toString(Qt::ISODate),
                     QStringLiteral("--to"), shop.today.toString(Qt::ISODate), QStringLiteral("--format"),
                     QStringLiteral("csv"), QStringLiteral("--db"), shop.path});
        admin.waitForFinished(60000);
        if (admin.exitCode() != 0)
            state.SkipWithError(admin.readAllStandardError().constData());
    }
}

void ExportXlsx(benchmark::State& state) {
    Shop& shop = TheShop();
    std::unique_ptr<QWidget> form(CreateForm(QStringLiteral("TfrmLsspQry")));
    auto* w = static_cast<TfrmReport*>(form.get());
    w->edtSDT->setDate(shop.from);
    w->edtEDT->setDate(shop.today);
    w->btnQuery->click();
    w->frame->finishLoading();
    const QString path = QDir(shop.dir.path()).filePath(QStringLiteral("lines.xlsx"));
    const long before = PeakKb();
    for (auto _ : state)
        WriteGridXlsx(w->grid, path, QStringLiteral("商品零售明细表"));
    state.counters["rows"] = w->grid->rowCount();
    state.counters["peak_growth_MB"] = double(PeakKb() - before) / 1024.0;
    state.counters["file_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}

void RegisterAll() {
    const QStringList names = {QStringLiteral("sales"),       QStringLiteral("payments"),
                               QStringLiteral("payments-sum"), QStringLiteral("goods-sales"),
                               QStringLiteral("goods-sales-sum"), QStringLiteral("purchase-sum")};
    for (const QString& n : names)
        benchmark::RegisterBenchmark(("Query/" + n).toStdString().c_str(), [n](benchmark::State& s) { QueryOnly(s, n); })
            ->Unit(benchmark::kMillisecond);
    for (const bool month : {false, true})
        for (const QString& n : names)
            benchmark::RegisterBenchmark(
                ("Window/" + n + (month ? "/month" : "/default")).toStdString().c_str(),
                [n, month](benchmark::State& s) { FirstScreen(s, n, month); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    benchmark::RegisterBenchmark("Window/goods-sales/month/all-rows",
                                 [](benchmark::State& s) { FirstScreen(s, QStringLiteral("goods-sales"), true, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    for (const QString& n : names)
        benchmark::RegisterBenchmark(("Cli/" + n).toStdString().c_str(), [n](benchmark::State& s) { Cli(s, n); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::RegisterBenchmark("Export/xlsx", ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(2);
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

// The grid at 100k rows (a year of a busy shop's sale lines in one report):
// taking over a query's rows, painting a screen of cells, live footer sums
// after an edit, the find dialog's worst case, and a whole repaint.

#include "db/RecordSet.h"
#include "widgets/DataGrid.h"
#include "widgets/RecordSetModel.h"

#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <clocale>

namespace {

// Builds n sale lines that cycle through 5000 goods. For i = 120 this gives code SP000120, date
// 2024-03-09, sl 1 + 120 % 7 = 2, price 0.5 + 7 × 0.37 = 3.09 and je 6.18.
QVector<QVector<QVariant>> makeRows(int n) {
    QVector<QVector<QVariant>> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double sl = 1 + i % 7;
        const double price = 0.5 + (i % 113) * 0.37;
        rows.push_back({QStringLiteral("SP%1").arg(i % 5000, 6, 10, QChar(u'0')),
                        QStringLiteral("商品名称%1").arg(i % 5000),
                        QStringLiteral("2024-03-%1 10:15:00").arg(1 + i % 28, 2, 10, QChar(u'0')), sl, price,
                        sl * price});
    }
    return rows;
}

// The field order matches the value order in each row of makeRows, so je is field 5.
QList<FieldDef> fields() {
    return {{"spno", FieldType::Text}, {"spname", FieldType::Text}, {"djdate", FieldType::Text},
            {"sl", FieldType::Float},  {"price", FieldType::Float}, {"je", FieldType::Float}};
}

// The only footers are a label under the code column and sums of sl and je.
QVector<GridColumn> columns() {
    return {Column("spno", "商品编码").withFooter(FooterText("合计：")),
            Column("spname", "商品名称"),
            Column("djdate", "日期").withFormat("yyyy-MM-dd"),
            Column("sl", "数量").withFooter(FooterSum()),
            Column("price", "单价").withFormat("0.00"),
            Column("je", "金额").withFormat("#,##0.00").withFooter(FooterSum("#,##0.00"))};
}

// Built once, on first use, and shared by every benchmark here.
const QVector<QVector<QVariant>>& rows100k() {
    static const QVector<QVector<QVariant>> rows = makeRows(100000);
    return rows;
}

void BM_LoadIntoGrid(benchmark::State& state) {
    RecordSet rs(fields());
    DataGrid grid;
    grid.setColumns(columns());
    grid.setRecordSet(&rs);
    for (auto _ : state) {
        rs.loadRows(rows100k()); // the grid resets and fits its columns to the first rows
        benchmark::DoNotOptimize(grid.rowCount());
    }
}
BENCHMARK(BM_LoadIntoGrid)->Unit(benchmark::kMillisecond);

void BM_CellTextsOfOneScreen(benchmark::State& state) {
    RecordSet rs(fields());
    rs.loadRows(rows100k());
    DataGrid grid;
    grid.setColumns(columns());
    grid.setRecordSet(&rs);
    // Reads the cells through the view's model, as painting does.
    QAbstractItemModel* m = grid.view()->model();
    int top = 0;
    for (auto _ : state) {
        // 30 rows of 6 columns gives the 180 items reported per iteration.
        for (int r = top; r < top + 30; ++r)
            for (int c = 0; c < 6; ++c)
                benchmark::DoNotOptimize(m->data(m->index(r, c)));
        // Steps by 997 to a new screen each time. Wrapping at 99000 keeps top + 30 inside the
        // 100000 rows.
        top = (top + 997) % 99000;
    }
    state.SetItemsProcessed(state.iterations() * 180);
}
BENCHMARK(BM_CellTextsOfOneScreen)->Unit(benchmark::kMicrosecond);

void BM_FooterAfterAnEdit(benchmark::State& state) {
    RecordSet rs(fields());
    rs.loadRows(rows100k());
    DataGrid grid;
    grid.setColumns(columns());
    grid.setRecordSet(&rs);
    // Every edit lands on one row in the middle of the set.
    rs.seek(50000);
    double x = 1;
    for (auto _ : state) {
        // A different value each time, so the footer sums really change.
        rs.setField("je", x += 1);
        benchmark::DoNotOptimize(grid.footerText(5)); // both sums recomputed
    }
}
BENCHMARK(BM_FooterAfterAnEdit)->Unit(benchmark::kMillisecond);

void BM_FindMissingText(benchmark::State& state) {
    RecordSet rs(fields());
    rs.loadRows(rows100k());
    DataGrid grid;
    grid.setColumns(columns());
    grid.setRecordSet(&rs);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.findText(QStringLiteral("没有这个"), -1, 0));
}
BENCHMARK(BM_FindMissingText)->Unit(benchmark::kMillisecond);

void BM_RepaintWholeGrid(benchmark::State& state) {
    RecordSet rs(fields());
    rs.loadRows(rows100k());
    DataGrid grid;
    grid.setColumns(columns());
    grid.setRecordSet(&rs);
    // The grid is sized, shown and its pending events handled before timing, so layout and the
    // first paint are not measured.
    grid.resize(1000, 700);
    grid.show();
    QApplication::processEvents();
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.grab());
}
BENCHMARK(BM_RepaintWholeGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Without a display the offscreen platform is used, but a platform the user set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The C library's locale is fixed for every category, whatever the environment holds.
    std::setlocale(LC_ALL, "C.UTF-8");
    // The QApplication must exist before any benchmark creates widgets.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

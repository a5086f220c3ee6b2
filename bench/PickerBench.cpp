// The item picker and the goods catalogue on a shop of 100k goods: from a
// keystroke (or a click on a category) to a grid that shows its rows, and the
// time until the whole list is read in the background. The shop is generated
// once per run into a temporary file (that time is printed, not measured).
//
//   Keystroke/<text>     the search box gets its text; the first page is read
//                        and the grid painted (goal: 50 ms)
//   WholeList/<text>     the same, then every remaining page read at once
//   OneQuery/<text>      for comparison: the whole list as one query, as a
//                        static cursor would read it before showing anything
//   Typing/<text>/...    the last character of a text typed on: the list of
//                        the text before is narrowed in memory; "whole" when
//                        that list was read to its end, "first" when only its
//                        first page was
//   Category/<node>      the catalogue: a click on a category to a painted grid
//   CategoryWhole/<node> the same with the whole list read

#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "bills/SelGoods.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "masterdata/Goods.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {

constexpr int kGoods = 100000;

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
};

std::unique_ptr<Shop>& ShopSlot() {
    static std::unique_ptr<Shop> shop;
    return shop;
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
        shop->dm->conn.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        std::fprintf(stderr, "[data] %d goods in %.1f s\n", kGoods, t.elapsed() / 1000.0);
    }
    dmMain = shop->dm.get();
    return *shop;
}

// The hits of a search text, for the report.
int Hits(const QString& text) {
    QString first;
    return FindGoods(text, first);
}

// Untimed: the event loop runs a while, as between two keystrokes, so that
// lists set aside are freed.
void Settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60)
        QApplication::processEvents();
}

// "#barcode" stands for the bar code of an item in the middle of the catalogue.
QString Resolve(const QString& text) {
    if (text != QLatin1String("#barcode"))
        return text;
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select barcode from goods where spno='00050000'"));
    q.open();
    return q.field(0).toString();
}

void Keystroke(benchmark::State& state, const QString& typed, bool whole) {
    TheShop();
    const QString text = Resolve(typed);
    TfrmSelGoods dlg;
    dlg.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        dlg.edt->clear();
        Settle();
        state.ResumeTiming();
        dlg.edt->setText(text); // what typing the last character does
        if (whole)
            dlg.pager->fetchAll();
        dlg.grid->view()->viewport()->repaint();
        benchmark::DoNotOptimize(dlg.grid->rowCount());
    }
    state.counters["hits"] = Hits(text);
    state.counters["rows_shown"] = dlg.grid->rowCount();
}

void Typing(benchmark::State& state, const QString& before, const QString& text, bool beforeWhole) {
    TheShop();
    TfrmSelGoods dlg;
    dlg.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        dlg.edt->clear();
        dlg.edt->setText(before);
        if (beforeWhole) {
            dlg.pager->fetchAll();
            Settle();
        }
        state.ResumeTiming();
        dlg.edt->setText(text);
        dlg.grid->view()->viewport()->repaint();
        benchmark::DoNotOptimize(dlg.grid->rowCount());
    }
    state.counters["hits"] = Hits(text);
    state.counters["rows_shown"] = dlg.grid->rowCount();
}

// The whole result as one statement, the way a static cursor reads it.
void OneQuery(benchmark::State& state, const QString& typed) {
    TheShop();
    const QString text = Resolve(typed);
    int rows = 0;
    for (auto _ : state) {
        const GoodsSearch s = GoodsSearchFilter(text, QStringLiteral("g"));
        Query q(dmMain->conn);
        q.setSql(
            QStringLiteral("select g.spno, g.spname, g.spmodal, g.spdw, g.hlpcode, g.barcode, t.typename, "
                           "b.brandname, g.mm from (") +
            s.table + QStringLiteral(" left join goodstype t on g.typeno=t.typeno) "
                                     "left join brand b on g.brandno=b.brandno where ") +
            s.condition + QStringLiteral(" order by ") + s.key);
        s.bindTo(q);
        q.open();
        RecordSet rs;
        rs.load(q);
        rows = rs.recordCount();
    }
    state.counters["rows"] = rows;
}

void Category(benchmark::State& state, const QString& code, bool whole) {
    TheShop();
    TfrmGoods w;
    w.resize(1280, 700);
    w.show();
    QApplication::processEvents();
    w.pager->fetchAll();
    QTreeWidgetItem* node = code.isEmpty() ? w.tv->topLevelItem(0) : w.tv->findNode(code);
    QTreeWidgetItem* root = w.tv->topLevelItem(0);
    QTreeWidgetItem* other = root->childCount() > 1 ? root->child(1) : nullptr; // a category elsewhere
    if (!node || !other) {
        state.SkipWithError("category not generated");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        w.tv->selectNode(other);
        w.pager->stop();
        Settle();
        state.ResumeTiming();
        w.tv->selectNode(node);
        if (whole)
            w.pager->fetchAll();
        w.grid->view()->viewport()->repaint();
        benchmark::DoNotOptimize(w.grid->rowCount());
    }
    w.pager->fetchAll();
    state.counters["rows"] = w.grid->rowCount();
}

void RegisterAll() {
    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"digit1", "1"},           // nearly every item: the first page is at the very start
        {"letter1", "q"},          // a scan that finds few
        {"chinese1", "茶"},        // one Chinese character
        {"miss1", "Ж"},            // one character, no hit: the whole search text
        {"name2", "酸菜"},         // two characters: the search text in code order
        {"miss2", "XQ"},           // two characters, no hit: the whole search text
        {"name4", "老坛酸菜"},     // trigram index
        {"help3", "KSF"},          // help code
        {"barcode", "#barcode"},   // a bar code
        {"miss6", "不存在的商品"}, // 6-character pieces, no hit
    };
    for (const auto& t : texts) {
        const QString text = QString::fromUtf8(t.text);
        const std::string name = t.name;
        benchmark::RegisterBenchmark(("Keystroke/" + name).c_str(), [text](benchmark::State& s) {
            Keystroke(s, text, false);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WholeList/" + name).c_str(), [text](benchmark::State& s) {
            Keystroke(s, text, true);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("OneQuery/" + name).c_str(), [text](benchmark::State& s) {
            OneQuery(s, text);
        })->Unit(benchmark::kMillisecond);
    }
    const struct {
        const char* name;
        const char* before;
        const char* text;
    } typed[] = {
        {"miss2", "X", "XQ"},
        {"name2", "酸", "酸菜"},
        {"name4", "老坛酸", "老坛酸菜"},
    };
    for (const auto& t : typed) {
        const QString before = QString::fromUtf8(t.before), text = QString::fromUtf8(t.text);
        for (bool whole : {true, false})
            benchmark::RegisterBenchmark(
                (std::string("Typing/") + t.name + (whole ? "/whole" : "/first")).c_str(),
                [before, text, whole](benchmark::State& s) { Typing(s, before, text, whole); })
                ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, code] :
         {std::pair{"root", ""}, std::pair{"top", "01"}, std::pair{"leaf", "010101"}}) {
        const QString c = QString::fromLatin1(code);
        benchmark::RegisterBenchmark((std::string("Category/") + name).c_str(), [c](benchmark::State& s) {
            Category(s, c, false);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("CategoryWhole/") + name).c_str(),
                                     [c](benchmark::State& s) { Category(s, c, true); })
            ->Unit(benchmark::kMillisecond);
    }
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

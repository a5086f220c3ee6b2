// The month-end windows: the cost calculation window driven by keys (the
// months in sequence, a month deleted and costed again, the current month
// only after a warning, the method list), the stock on hand, the stock cost
// and the profit analyses, and on the demo shop the cost window, the stock
// cost analysis against the costed positions and the command line against
// the windows. Set TALLO_SHOT_DIR for pictures.

#include "ReportFixture.h"

#include "app/Messages.h"
#include "db/RecordSet.h"
#include "lib/CostPeriod.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "main/MainFrm.h"
#include "masterdata/ModalDriver.h"
#include "reports/CbCalc.h"
#include "reports/KcQry.h"
#include "reports/KcSumCb.h"
#include "reports/SpMlb.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/GridPrinter.h"
#include "widgets/PickerEdit.h"
#include "widgets/ReportFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

void Shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name));
}

QStringList ColumnTexts(const DataGrid* g, int column) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->cellText(r, column);
    return out;
}

QStringList RowTexts(const DataGrid* g, int row) {
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << g->cellText(row, c);
    return out;
}

// Presses Enter on a button the way a user reaches it: focus, then the key.
void PressByKey(QPushButton* b) {
    b->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b, Qt::Key_Return);
}

class StockWindowsTest : public ReportFixture {
  protected:
    int kjqRows() { return count("kjq"); }
};

// The proposals after the earliest bill or the last costed month.
TEST_F(StockWindowsTest, CostWindowProposesTheMonthAfterTheLastOne) {
    struct Case {
        const char* lastEnd; // nullptr: no month costed yet
        const char* shown;
    } cases[] = {
        {nullptr, "下次计算：2024-03-01 至 2024-03-31"}, // the first bill is of 2024-03-05
        {"2014-12-31", "下次计算：2015-01-01 至 2015-01-31"},
        {"2015-02-28", "下次计算：2015-03-01 至 2015-03-31"},
    };
    for (const Case& c : cases) {
        exec("delete from kjq");
        if (c.lastEnd) {
            const QDate end = QDate::fromString(c.lastEnd, Qt::ISODate);
            RecordPeriod(MonthPeriod(end));
        }
        TfrmCbCalc w;
        EXPECT_EQ(w.lblNext->text(), c.shown);
    }
    exec("delete from djd");
    exec("delete from djm");
    exec("delete from kjq");
    exec("insert into djm(pid,djtype,djno,djdate,psn_dj) values(90,'203','X','2014-03-17 10:20:00','admin')");
    TfrmCbCalc w;
    EXPECT_EQ(w.lblNext->text(), "下次计算：2014-03-01 至 2014-03-31");
}

// A month costed, deleted and costed again, all by keys; No does nothing.
TEST_F(StockWindowsTest, CostWindowCostsDeletesAndCostsAgainByKeys) {
    exec("insert into bala(spno,pccode,qcsl,qcje) values('A','',10,50)");
    TfrmCbCalc w;
    w.Today = QDate(2024, 5, 10);
    w.show();
    QApplication::processEvents();
    Messages::Recorder rec;

    rec.answerNext(false);
    PressByKey(w.btnCalc);
    EXPECT_EQ(rec.texts(), (std::vector<QString>{"要计算2024-03-01至2024-03-31的成本吗？"}));
    EXPECT_EQ(kjqRows(), 0);

    rec.clear();
    PressByKey(w.btnDel); // nothing to delete: not even asked
    EXPECT_TRUE(rec.shown().empty());

    PressByKey(w.btnCalc);
    EXPECT_EQ(rec.texts(), (std::vector<QString>{"要计算2024-03-01至2024-03-31的成本吗？", "成本计算成功！"}));
    EXPECT_EQ(rec.shown().back().kind, Messages::Kind::Information);
    EXPECT_EQ(kjqRows(), 1);
    EXPECT_EQ(ColumnTexts(w.grid, 4), QStringList{"已计算"});
    EXPECT_EQ(RowTexts(w.grid, 0), (QStringList{"2024", "3", "2024-03-01", "2024-03-31", "已计算"}));
    // The weighted average of March: (10 × 5.00 + 10 × 5.00) / 20 = 5.00 a unit;
    // LS002's late sale on 03-05 23:59:30 is costed with the month.
    EXPECT_EQ(scalar("select cbje from djd where pid=1 and xh=1").toDouble(), 10.0);
    EXPECT_EQ(w.lblNext->text(), "下次计算：2024-04-01 至 2024-04-30");

    rec.clear();
    rec.answerNext(false);
    PressByKey(w.btnDel);
    EXPECT_EQ(rec.texts(), std::vector<QString>{"确认要删除最近一次计算吗？"});
    EXPECT_EQ(kjqRows(), 1);
    PressByKey(w.btnDel);
    EXPECT_EQ(kjqRows(), 0);
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_EQ(w.lblNext->text(), "下次计算：2024-03-01 至 2024-03-31");

    exec("update djd set cbje=0");
    rec.clear();
    PressByKey(w.btnCalc);
    EXPECT_EQ(rec.texts().back(), "成本计算成功！");
    EXPECT_EQ(kjqRows(), 1);
    EXPECT_EQ(scalar("select cbje from djd where pid=1 and xh=1").toDouble(), 10.0);

    // Esc closes the window.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// The current month only after a warning; a month not yet begun is refused.
TEST_F(StockWindowsTest, CostingTheCurrentMonthAsksFirst) {
    TfrmCbCalc w;
    w.Today = QDate(2024, 3, 20);
    Messages::Recorder rec(false);
    w.btnCalc->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{"本月还没有结束，计算后本月以后的销售将不再计算成本（下次从下个月开始计算）。\n"
                                                "要计算2024-03-01至2024-03-31的成本吗？"});
    EXPECT_EQ(rec.shown()[0].kind, Messages::Kind::Question);
    EXPECT_EQ(kjqRows(), 0);

    // Its last day is still unfinished.
    w.Today = QDate(2024, 3, 31);
    rec.clear();
    w.btnCalc->click();
    EXPECT_TRUE(rec.texts()[0].startsWith("本月还没有结束"));

    RecordPeriod(MonthPeriod(QDate(2024, 3, 1)));
    w.LoadPeriods();
    rec.clear();
    w.btnCalc->click();
    EXPECT_EQ(rec.texts(), std::vector<QString>{"2024-04-01至2024-04-30的月份还没有开始，不能计算成本。"});
    EXPECT_EQ(kjqRows(), 1);
}

// Only the methods that can cost the shop's data; the choice is kept in
// params "CBTYPE"; a method the list does not hold is refused.
TEST_F(StockWindowsTest, CostWindowOffersTheMethodsTheDataAllows) {
    {
        TfrmCbCalc w;
        QStringList names;
        for (int i = 0; i < w.cboMethod->count(); ++i)
            names << w.cboMethod->itemText(i);
        EXPECT_EQ(names, (QStringList{"加权平均法", "先进先出法"})); // the sales lines carry no batch
        EXPECT_EQ(w.cboMethod->currentText(), "加权平均法");
        w.show();
        w.cboMethod->setFocus();
        QTest::keyClick(w.cboMethod, Qt::Key_Down);
        EXPECT_EQ(GetParamValue("CBTYPE"), "1");
    }
    exec("update djd set pccode='101-1'");
    {
        TfrmCbCalc w;
        EXPECT_EQ(w.cboMethod->count(), 3);
        EXPECT_EQ(w.cboMethod->itemText(2), "个别计价法");
        EXPECT_EQ(w.cboMethod->currentText(), "先进先出法");
    }
    exec("update params set pvalue='7' where pcode='CBTYPE'");
    TfrmCbCalc w;
    w.Today = QDate(2024, 5, 10);
    EXPECT_EQ(w.cboMethod->currentIndex(), -1);
    Messages::Recorder rec;
    w.btnCalc->click();
    EXPECT_EQ(rec.texts().back(), "计算成本失败(成本计算方法设置不正确(CBTYPE=7)，应为 0、1 或 2)");
    EXPECT_EQ(rec.shown().back().kind, Messages::Kind::Error);
    EXPECT_EQ(kjqRows(), 0);
}

TEST_F(StockWindowsTest, StockQueryHasNoDaysAndClearsARestrictionByKey) {
    exec("insert into bala(spno,pccode,qcsl,grsl,lssl) values('A','',5,10,2),('C','',1,null,null)");
    TfrmKcQry w;
    w.resize(1100, 500);
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.edtSDT->isVisible());
    EXPECT_EQ(w.frame->gbResult->title(), "库存列表");
    auto* brand = qobject_cast<PickerEdit*>(w.frame->filterBox("brand"));
    ASSERT_NE(brand, nullptr);
    w.frame->setFilterValue("brand", "B2", "乐事");
    w.btnQuery->click();
    EXPECT_EQ(ColumnTexts(w.grid, 0), QStringList{"C"});
    brand->setFocus();
    QTest::keyClick(brand, Qt::Key_Delete);
    EXPECT_EQ(brand->text(), "");
    w.btnQuery->click();
    EXPECT_EQ(ColumnTexts(w.grid, 0), (QStringList{"A", "C"}));
    EXPECT_EQ(RowTexts(w.grid, 0).mid(5), (QStringList{"5", "10", "", "2", "13"}));
    Shot(&w, "TfrmKcQry-small.png");
}

TEST_F(StockWindowsTest, StockCostAnalysisShowsItsFiguresWithProgress) {
    exec("insert into bala(spno,pccode,qcsl,qcje) values('A','',10,50)");
    exec("update djd set cbje=sl*5 where pid in (1,2,3)");
    TfrmKcSumCb w;
    w.edtSDT->setDate(QDate(2024, 3, 1));
    w.edtEDT->setDate(QDate(2024, 3, 31));
    w.frame->setFilterValue("type", "01", "饮料"); // and everything under it
    w.resize(1280, 500);
    w.show();
    w.btnQuery->click();
    EXPECT_EQ(w.prg->value(), 100);
    // A: 10 + 10 bought − 2 sold + 1 returned (the reversed purchase cancels out).
    ASSERT_EQ(ColumnTexts(w.grid, 0), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(RowTexts(w.grid, 0), (QStringList{"A", "可乐", "500ml", "瓶", "可乐类", "10", "50.00", "10", "50.00",
                                                "", "", "1", "5.00", "19", "5.00", "95.00"}));
    EXPECT_EQ(w.grid->titleText(5), "期初|数量");
    EXPECT_EQ(w.grid->footerText(4), "合计：");
    EXPECT_EQ(w.grid->footerText(15), "90.00"); // B sold one at 5.00 and its purchase was reversed
    w.frame->prt->setVariables(w.frame->def().printValues ? w.frame->def().printValues(w.frame->params())
                                                          : QStringList{DateRangeLine(w.frame->params())});
    EXPECT_EQ(w.frame->def().printText(w.frame->params()), QStringList{"   日期：2024-03-01 至 2024-03-31"});
}

TEST_F(StockWindowsTest, ProfitAnalysisWarnsAboutMonthsNotCosted) {
    TfrmSpMlb w;
    w.edtSDT->setDate(QDate(2024, 3, 1));
    w.edtEDT->setDate(QDate(2024, 3, 31));
    w.resize(1100, 500);
    w.show();
    w.btnQuery->click();
    EXPECT_EQ(w.prg->value(), 100);
    EXPECT_TRUE(w.lblNotice->isVisible());
    EXPECT_EQ(w.lblNotice->text(), "注意：还没有计算过成本，本期销售的成本金额按 0 计，毛利金额即销售金额。");
    ASSERT_EQ(ColumnTexts(w.grid, 0), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(RowTexts(w.grid, 0).mid(4), (QStringList{"1", "0.00", "25.00", "25.00", "100.00"}));

    RunCosting(MonthPeriod(QDate(2024, 3, 1)), "0");
    w.btnQuery->click();
    EXPECT_FALSE(w.lblNotice->isVisible());
    EXPECT_EQ(RowTexts(w.grid, 0).mid(4), (QStringList{"1", "5.00", "25.00", "20.00", "80.00"}));
    EXPECT_EQ(w.grid->footerText(3), "合计：");
}

// The home page's buttons open the four windows: the cost window modally,
// the others as tab pages; the cost window works by keys from there.
TEST_F(StockWindowsTest, TheHomePageOpensTheMonthEndWindows) {
    QFile::remove(IniFilePath());
    Messages::Recorder rec;
    {
        auto m = std::make_unique<TfrmMain>();
        m->show();
        {
            ModalDriver modal;
            modal.expect<TfrmCbCalc>([](TfrmCbCalc& d) {
                EXPECT_EQ(d.windowTitle(), "成本计算");
                d.Today = QDate(2024, 5, 10);
                PressByKey(d.btnCalc);
                QTest::keyClick(&d, Qt::Key_Escape);
            });
            m->imgCb->click();
        }
        EXPECT_EQ(rec.texts().back(), "成本计算成功！");
        EXPECT_EQ(count("kjq"), 1);
        m->imgKc->click();
        m->imgLr->click();
        QStringList tabs;
        for (int i = 0; i < m->pager1->count(); ++i)
            tabs << m->pager1->tabText(i);
        EXPECT_TRUE(tabs.contains("库存数量查询")) << tabs.join(',').toStdString();
        EXPECT_TRUE(tabs.contains("经营利润分析")) << tabs.join(',').toStdString();
        EXPECT_NE(m->pager1->findChild<TfrmKcQry*>(), nullptr);
        EXPECT_NE(m->pager1->findChild<TfrmSpMlb*>(), nullptr);
        m->close();
    }
    QFile::remove(IniFilePath());
}

// The demo shop: its first month costed by keys, deleted and costed again; the
// stock cost analysis of that month then closes at the positions the costing
// left on the goods; the command line gives the windows' rows.
TEST_F(StockWindowsTest, DemoShopMonthEnd) {
    EmptyDatabase();
    // A few weeks of bills up to the 15th of last month: the first month is over.
    const QDate demoEnd = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1).addDays(14);
    for (const QStringList& args : {QStringList{"init", "--db", dbPath()},
                                    QStringList{"demo", "--end", demoEnd.toString(Qt::ISODate), "--db", dbPath()}}) {
        QProcess admin;
        admin.start(TALLO_ADMIN_EXE, args);
        ASSERT_TRUE(admin.waitForFinished(120000));
        ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    }
    dm = std::make_unique<TdmMain>();
    dm->Connect(dbPath());
    dmMain = dm.get();

    const CostPeriod month = NextPeriod();
    ASSERT_LT(month.end, demoEnd);
    Messages::Recorder rec;
    QFile::remove(IniFilePath());
    {
        // From the main window's home page, keys only: Shift+Tab to the
        // method, Down (first in, first out: its positions are the closing
        // ones), Tab to "计算", Enter; Tab Tab to "删除", Enter; back to
        // "计算", Enter; Esc.
        auto main = std::make_unique<TfrmMain>();
        main->show();
        ModalDriver modal;
        modal.expect<TfrmCbCalc>([&](TfrmCbCalc& d) {
            d.activateWindow();
            QApplication::processEvents();
            auto key = [](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
            };
            EXPECT_EQ(QApplication::focusWidget(), d.btnCalc);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), d.cboMethod);
            key(Qt::Key_Down);
            EXPECT_EQ(ConfiguredCostMethod(), "1");
            key(Qt::Key_Tab);
            key(Qt::Key_Return);
            EXPECT_EQ(kjqRows(), 1);
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), d.btnDel);
            key(Qt::Key_Return);
            EXPECT_EQ(kjqRows(), 0);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), d.btnCalc);
            key(Qt::Key_Return);
            EXPECT_EQ(kjqRows(), 1);
            Shot(&d, "TfrmCbCalc.png");
            key(Qt::Key_Escape);
        });
        main->imgCb->click();
        EXPECT_TRUE(modal.done());
        EXPECT_EQ(rec.texts().back(), "成本计算成功！");
        const std::vector<QString> texts = rec.texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), QString("成本计算成功！")), 2);
        main->close();
    }
    QFile::remove(IniFilePath());
    EXPECT_EQ(kjqRows(), 1);
    ASSERT_EQ(ConfiguredCostMethod(), "1");

    TfrmKcSumCb w;
    w.edtSDT->setDate(month.start);
    w.edtEDT->setDate(month.end);
    w.resize(1400, 700);
    w.show();
    w.btnQuery->click();
    QApplication::processEvents();
    Shot(&w, "TfrmKcSumCb.png");
    ASSERT_GT(w.grid->rowCount(), 100);
    // The costing leaves stock-take corrections out of the positions, so the
    // items that were counted are compared without them.
    QHash<QString, QPair<double, double>> positions;
    {
        Query q(dm->conn);
        q.setSql("select spno, cbsl, cbje from goods where spno not in (select d.spno from djm m, djd d "
                 "where m.pid=d.pid and m.djtype='302' and m.djdate<=:edt)");
        q.bind("edt", month.endTime());
        q.open();
        for (q.first(); !q.eof(); q.next())
            positions.insert(q.fieldText("spno"), {q.field("cbsl").toDouble(), q.field("cbje").toDouble()});
    }
    int compared = 0;
    for (int r = 0; r < w.grid->rowCount(); ++r) {
        const QString spno = w.grid->cellText(r, 0);
        if (!positions.contains(spno))
            continue;
        const auto [sl, je] = positions.value(spno);
        EXPECT_EQ(w.grid->cellText(r, 13).toDouble(), RoundFixed(sl, 2)) << spno.toStdString();
        EXPECT_EQ(w.grid->cellText(r, 15), FormatFixed(RoundFixed(je, 2), 2)) << spno.toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 100);

    // The command line gives the windows' rows.
    TfrmSpMlb profit;
    profit.edtSDT->setDate(month.start);
    profit.edtEDT->setDate(demoEnd);
    profit.resize(1200, 700);
    profit.show();
    profit.btnQuery->click();
    QApplication::processEvents();
    EXPECT_TRUE(profit.lblNotice->isVisible()); // the next month is not costed yet
    Shot(&profit, "TfrmSpMlb.png");
    TfrmKcQry stock;
    stock.resize(1200, 700);
    stock.show();
    stock.btnQuery->click();
    QApplication::processEvents();
    Shot(&stock, "TfrmKcQry.png");
    for (TfrmReport* report : std::initializer_list<TfrmReport*>{&w, &profit, &stock}) {
        const ReportParams p = report->frame->params();
        QStringList args = {"report", report->frame->def().name, "--db", dbPath()};
        if (report->frame->def().dateRange)
            args << "--from" << p.from.toString(Qt::ISODate) << "--to" << p.to.toString(Qt::ISODate);
        QProcess admin;
        admin.start(TALLO_ADMIN_EXE, args);
        ASSERT_TRUE(admin.waitForFinished(60000));
        ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
        const QByteArray csv = admin.readAllStandardOutput();
        ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
        ASSERT_EQ(lines.takeLast(), "");
        ASSERT_EQ(lines.size(), report->grid->rowCount() + 1);
        QStringList header;
        for (int c = 0; c < report->grid->columnCount(); ++c)
            header << report->grid->titleText(c).replace('|', ' ');
        EXPECT_EQ(lines[0], header.join(','));
        for (int r = 0; r < report->grid->rowCount(); ++r)
            ASSERT_EQ(lines[r + 1], RowTexts(report->grid, r).join(',')) << r;
        if (report == &profit) {
            EXPECT_TRUE(QString::fromUtf8(admin.readAllStandardError()).startsWith("注意："));
        }
    }

    if (!qEnvironmentVariable("TALLO_SHOT_DIR").isEmpty()) {
        w.frame->prt->setVariables({DateRangeLine(w.frame->params())});
        QPrinter printer(QPrinter::HighResolution);
        std::unique_ptr<QWidget> dlg(w.frame->prt->createPreviewDialog(&printer, nullptr));
        dlg->resize(1100, 800);
        dlg->show();
        QApplication::processEvents();
        QTest::qWait(200);
        Shot(dlg.get(), "TfrmKcSumCb-preview.png");
    }
}

} // namespace

// The report windows over the kit: what each shows, the sales bill query's
// details, pickers and keys, column settings, the Excel export and the grid
// printer (to a PDF file, read back with pdftotext), and the command line
// against the windows on the demo shop. Set TALLO_SHOT_DIR for pictures.

#include "ReportFixture.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/RecordSet.h"
#include "lib/MyFun.h"
#include "main/Setup.h"
#include "masterdata/ModalDriver.h"
#include "pos/SelMember.h"
#include "reports/CgSpSum.h"
#include "reports/DjLsQry.h"
#include "reports/LsspQry.h"
#include "reports/LsspSum.h"
#include "reports/ReportCatalog.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/GridExport.h"
#include "widgets/GridPrinter.h"
#include "widgets/PickerEdit.h"
#include "widgets/ReportFrame.h"

#include <QAction>
#include <QGroupBox>
#include <QSignalSpy>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Saves a picture of a widget for a person to look at; without TALLO_SHOT_DIR it does nothing, and
// the folder is created when missing.
void Shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name));
}

// Sets both date boxes; the query reads them only when the query button is clicked.
void SetRange(TfrmReport& w, const QDate& from, const QDate& to) {
    w.edtSDT->setDate(from);
    w.edtEDT->setDate(to);
}

// Collects one column's shown texts, top to bottom, as the grid formats them.
QStringList GridColumnTexts(const DataGrid* g, int column) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->cellText(r, column);
    return out;
}

// An xlsx file is a zip archive; unzip -p writes one member to standard output, which is read back
// as UTF-8 XML.
QString Unzip(const QString& path, const QString& member) {
    QProcess p;
    p.start("unzip", {"-p", path, member});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// With -layout and "-" as output, pdftotext prints the text of the PDF with columns kept apart by
// spaces.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Prints through the window's print button into a PDF instead of the preview.
QString PrintToPdf(TfrmReport& w, const QString& path, std::function<void()> during = {}) {
    // Stays zero if the preview callback never runs, which the expectation below catches.
    int pages = 0;
    // While the guard lives, the print button calls this callback in place of the preview dialog,
    // and the grid printer writes into a PDF.
    GridPrinter::ScopedPreview preview([&](const GridPrinter& prt, QWidget*) {
        if (during)
            during();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The callback runs synchronously inside the click, so pages is set by the time the click
        // returns.
        pages = prt.print(&printer);
    });
    w.btnPrint->click();
    EXPECT_GT(pages, 0);
    return PdfText(path);
}

// Every test starts from the small shop ReportFixture adds to the fresh database.
class ReportWindowsTest : public ReportFixture {};

} // namespace

// Each report in the catalogue is created by its class name, so a window left out of the registry
// makes CreateForm fail for that entry.
TEST_F(ReportWindowsTest, EveryReportWindowIsRegisteredWithItsCaptionRangeFiltersAndMenu) {
    const QDate today = QDate::currentDate();
    for (const ReportDef& def : AllReports()) {
        SCOPED_TRACE(def.formClass.toStdString());
        std::unique_ptr<QWidget> form(CreateForm(def.formClass));
        auto* w = dynamic_cast<TfrmReport*>(form.get());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), def.caption);
        // The start date comes from each report's own default; the end date is always the end of
        // today.
        EXPECT_EQ(w->edtSDT->dbText(), DateToDb(def.defaultFrom(today)));
        EXPECT_EQ(w->edtEDT->dbText(), DateEndToDb(today));
        EXPECT_EQ(w->btnQuery->text(), def.queryCaption);
        for (const ReportFilter& f : def.filters)
            EXPECT_NE(w->frame->filterBox(f.name), nullptr);
        QStringList menu;
        for (QAction* a : w->frame->popup->actions())
            menu << a->text();
        // Only reports with a settings key offer column settings; every report offers the Excel
        // export.
        const QStringList expected = def.settingsKey.isEmpty() ? QStringList{"导出到 Excel"}
                                                                : QStringList{"设置显示项目", "导出到 Excel"};
        EXPECT_EQ(menu, expected);
        // Nothing is shown before the first query, and the page closes.
        EXPECT_FALSE(w->qryM->isOpen());
        EXPECT_TRUE(w->CanClosePage());
    }
    // The payment-type box lists "all" first, then the payment types by code, so BANK comes before
    // CASH.
    std::unique_ptr<QWidget> pay(CreateForm("TfrmLsskSum"));
    auto* cbo = pay->findChild<QComboBox*>("cboType");
    ASSERT_NE(cbo, nullptr);
    EXPECT_EQ(cbo->itemText(0), "全部");
    EXPECT_EQ(cbo->itemData(1).toString(), "BANK"); // by code
    EXPECT_EQ(cbo->itemText(2), "现金");
}

TEST_F(ReportWindowsTest, SalesQueryDetailsFollowTheCurrentBillButNotWhilePrinting) {
    TfrmDjLsQry w;
    // 5 to 6 March takes LS001, LS002 at 23:59:30 and the LS003 return, but not LS004 at midnight
    // of the 7th.
    SetRange(w, QDate(2024, 3, 5), QDate(2024, 3, 6));
    w.btnQuery->click();
    ASSERT_EQ(w.grid->rowCount(), 3);
    // The amount footer sums the three bills: 80 + 80 - 25 = 135.00.
    EXPECT_EQ(w.grid->footerText(2), "135.00");
    EXPECT_EQ(GridColumnTexts(w.gridD, 0), (QStringList{"A", "B"}));
    EXPECT_EQ(GridColumnTexts(w.gridSk, 1), (QStringList{"50.00", "30.00"}));

    // Moving the current bill reloads both detail grids: LS002's single line and its cash in and
    // change out.
    w.grid->setCurrentRow(1);
    EXPECT_EQ(GridColumnTexts(w.gridD, 1), (QStringList{"薯片"}));
    EXPECT_EQ(GridColumnTexts(w.gridSk, 1), (QStringList{"100.00", "-20.00"}));

    // While the preview runs, moving through the bills leaves the details alone.
    bool printingSeen = false;
    // The callback runs while printing, so the flag is seen as set and the row change is made
    // during it.
    PrintToPdf(w, QDir(dir.path()).filePath("bills.pdf"), [&] {
        printingSeen = w.Printing;
        w.grid->setCurrentRow(2);
    });
    EXPECT_TRUE(printingSeen);
    EXPECT_FALSE(w.Printing);
    // The move to row 2 during printing did not reload the details, which still show LS002.
    EXPECT_EQ(GridColumnTexts(w.gridD, 1), (QStringList{"薯片"}));
    // Once printing has ended, a change of row reloads the details again.
    w.grid->setCurrentRow(0);
    EXPECT_EQ(GridColumnTexts(w.gridD, 0), (QStringList{"A", "B"}));

    // A range without bills: empty list, empty details, no sums.
    SetRange(w, QDate(2023, 1, 1), QDate(2023, 1, 2));
    w.btnQuery->click();
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_EQ(w.gridD->rowCount(), 0);
    EXPECT_EQ(w.gridSk->rowCount(), 0);
    // With no rows there is nothing to sum, so the footer is empty rather than 0.00.
    EXPECT_EQ(w.grid->footerText(2), "");
    EXPECT_TRUE(w.CanClosePage());
}

TEST_F(ReportWindowsTest, EnterWalksTheFiltersAndOpensTheMemberPickerWhichDeleteSwitchesOff) {
    TfrmDjLsQry w;
    w.resize(1200, 700);
    w.show();
    QApplication::setActiveWindow(&w);
    SetRange(w, QDate(2024, 3, 1), QDate(2024, 3, 31));
    auto* djno = w.findChild<QLineEdit*>("edtDjno");
    auto* psn = w.findChild<QLineEdit*>("edtPsn");
    auto* member = w.findChild<PickerEdit*>("edtMember");
    ASSERT_TRUE(djno && psn && member);
    // Return moves focus from box to box, in the order the filters are laid out.
    w.edtSDT->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w.edtEDT->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(djno->hasFocus());
    QTest::keyClick(djno, Qt::Key_Return);
    EXPECT_TRUE(psn->hasFocus());
    psn->insert("张三");
    QTest::keyClick(psn, Qt::Key_Return);
    EXPECT_TRUE(member->hasFocus());
    {
        ModalDriver modal;
        modal.expect<TfrmSelMember>([](TfrmSelMember& dlg) {
            dlg.edt->setText("M1");
            QApplication::processEvents();
            dlg.btnOk->click();
        });
        // Return in an empty member box opens the member picker instead of moving on.
        QTest::keyClick(member, Qt::Key_Return); // empty box: the picker
        EXPECT_TRUE(modal.done());
    }
    EXPECT_EQ(member->text(), "王五");
    // The box shows the member's name while the query filters by the code behind it.
    EXPECT_EQ(w.MemberCode(), "M1");
    w.btnQuery->click();
    EXPECT_EQ(GridColumnTexts(w.grid, 1), (QStringList{"LS001"}));

    // Delete clears both the name and the code, so the next query is no longer limited to that
    // member.
    QTest::keyClick(member, Qt::Key_Delete);
    EXPECT_EQ(member->text(), "");
    EXPECT_EQ(w.MemberCode(), "");
    w.btnQuery->click();
    // Without the member filter, all three March bills of that operator come back.
    EXPECT_EQ(GridColumnTexts(w.grid, 1), (QStringList{"LS001", "LS003", "LS004"}));
}

TEST_F(ReportWindowsTest, ColumnSettingsAreStoredAsColZeroAndAppliedWhenTheWindowOpensAgain) {
    {
        TfrmLsspQry w;
        w.resize(1200, 700);
        w.show();
        for (int i = 0; i < w.grid->columnCount(); ++i)
            EXPECT_TRUE(w.grid->isColumnVisible(i)); // nothing stored yet
        ModalDriver modal;
        modal.expect<TfrmSetup>([&](TfrmSetup& dlg) {
            EXPECT_EQ(dlg.windowTitle(), "项目显示设置");
            EXPECT_EQ(dlg.gbList->title(), "项目列表");
            // The dialog lists one entry for each grid column, in column order.
            ASSERT_EQ(dlg.entryCount(), w.grid->columnCount());
            EXPECT_EQ(dlg.entry(2)->text(), "操作员");
            Shot(&dlg, "setup.png");
            // Each change is applied to the grid and written under the report's own section at
            // once, as col2 "0" or "1", without waiting for the dialog to close.
            dlg.entry(2)->setCheckState(Qt::Unchecked); // the third column
            EXPECT_FALSE(w.grid->isColumnVisible(2));
            EXPECT_EQ(ReadIniString("LsspQry", "col2", ""), "0");
            dlg.entry(2)->setCheckState(Qt::Checked);
            EXPECT_EQ(ReadIniString("LsspQry", "col2", ""), "1");
            dlg.entry(2)->setCheckState(Qt::Unchecked);
            // Escape only closes the dialog; the last stored choice, hidden, stays.
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        w.frame->actSetup->trigger();
        EXPECT_TRUE(modal.done());
    }
    // A new window reads the stored settings in its constructor, so only the third column is
    // hidden.
    TfrmLsspQry again;
    EXPECT_FALSE(again.grid->isColumnVisible(2));
    EXPECT_TRUE(again.grid->isColumnVisible(1));
    EXPECT_TRUE(again.grid->isColumnVisible(3));
    // Another report keeps its own settings.
    TfrmLsspSum other;
    EXPECT_TRUE(other.grid->isColumnVisible(2));
    // Puts the setting back so later tests see the column visible.
    WriteIniString("LsspQry", "col2", "1");
}

TEST_F(ReportWindowsTest, ExportWritesTheShownColumnsToAnXlsxAndNothingBeforeAQuery) {
    TfrmLsspSum w;
    int asked = 0;
    const QString base = QDir(dir.path()).filePath("汇总");
    // Stands in for the save-file dialog; it counts the calls and returns a name without a suffix.
    ScopedSaveFileName answer([&](QWidget*, const QString&, const QString&, const QString& filter) {
        ++asked;
        EXPECT_EQ(filter, "Excel Files(*.xlsx)");
        return base;
    });
    // Before a query there is no data, so the export asks for no file name and returns an empty
    // path.
    EXPECT_EQ(w.frame->exportClick(), "");
    EXPECT_EQ(asked, 0);

    SetRange(w, QDate(2024, 3, 1), QDate(2024, 3, 31));
    w.btnQuery->click();
    ASSERT_EQ(w.grid->rowCount(), 4);
    // A hidden column is left out of the export.
    w.grid->setColumnVisible(w.grid->columnOfField("spmodal"), false);
    const QString written = w.frame->exportClick();
    EXPECT_EQ(asked, 1);
    // The missing .xlsx suffix is appended to the chosen name.
    EXPECT_EQ(written, base + ".xlsx");
    ASSERT_TRUE(QFile::exists(written));
    const QString xml = Unzip(written, "xl/worksheets/sheet1.xml");
    // One header row, four item rows and one footer row.
    EXPECT_EQ(xml.count("<row "), 1 + 4 + 1);
    EXPECT_TRUE(xml.contains("<t>商品编码</t>"));
    EXPECT_FALSE(xml.contains("<t>商品型号</t>"));
    EXPECT_FALSE(xml.contains("<t>500ml</t>"));
    // Row 4 is item A (category order): code, name, unit, category, then 1 and 25 as numbers.
    EXPECT_TRUE(xml.contains("<c r=\"A4\" t=\"inlineStr\"><is><t>A</t></is></c>"));
    // Sheet rows 2 to 5 hold D (01), B (0101), A (010101) and C (02); A's quantity is 2 - 1 = 1
    // and its amount 50 - 25 = 25.
    EXPECT_TRUE(xml.contains("<c r=\"E4\" s=\"2\"><v>1</v></c>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<c r=\"F4\" s=\"3\"><v>25</v></c>"));
    // The footer: its label as text, its sums as numbers.
    EXPECT_TRUE(xml.contains("<c r=\"D6\" s=\"1\" t=\"inlineStr\"><is><t>合计：</t></is></c>"));
    // The footer's amount sum: A 25 + B 30 + C 80 + D 10 = 145.
    EXPECT_TRUE(xml.contains("<v>145</v>"));
    EXPECT_TRUE(Unzip(written, "xl/styles.xml").contains("formatCode=\"0.00\""));
    EXPECT_TRUE(Unzip(written, "xl/workbook.xml").contains("商品零售汇总表"));
}

// LS005 is dated inside the range and adds 80 one-line rows.
TEST_F(ReportWindowsTest, PrintShowsTheTitleTheDateLineAndEveryRowOnAsManyPagesAsNeeded) {
    // 80 more lines on one bill: more than one page.
    exec("insert into djm(pid,djtype,djno,djdate,psn_dj,hjje,skje,zlje) "
         "values(5,'203','LS005','2024-03-06 12:00:00','张三',80,80,0)");
    for (int i = 1; i <= 80; ++i)
        exec("insert into djd(pid,xh,spno,sl,price1,zkd,price,je,opertype) values(5,:xh,'D',1,1,1,1,1,'销售')",
             {{"xh", i}});
    TfrmLsspQry w;
    SetRange(w, QDate(2024, 3, 5), QDate(2024, 3, 6));
    w.btnQuery->click();
    // 2 lines of LS001, 1 of LS002, 1 of LS003 and 80 of LS005; LS004 lies outside the range.
    ASSERT_EQ(w.grid->rowCount(), 84);
    const QString text = PrintToPdf(w, QDir(dir.path()).filePath("lines.pdf"));
    EXPECT_TRUE(text.contains("商品零售明细表"));
    EXPECT_TRUE(text.contains("日期：2024-03-05 至 2024-03-06")) << text.left(600).toStdString();
    EXPECT_TRUE(text.contains("商品编码"));
    // Every LS005 line reaches the PDF, so no row is lost at the page break.
    EXPECT_EQ(text.count("LS005"), 80);
    for (const char* djno : {"LS001", "LS002", "LS003"})
        EXPECT_TRUE(text.contains(djno));
    EXPECT_TRUE(text.contains("合计："));
    // pdftotext may put spaces inside the page footer, so they are removed before matching.
    const QString packed = QString(text).remove(u' ');
    EXPECT_TRUE(packed.contains("第1页共2页"));
    EXPECT_TRUE(packed.contains("第2页共2页"));
}

// In March only CG001 adds stock; CG002 and its reversal CG003 cancel to zero, and CG004 is kept
// only in the voided tables, so it is not counted.
TEST_F(ReportWindowsTest, PurchaseSummaryPrintsTheSupplierAndItsTitlesSort) {
    TfrmCgSpSum w;
    EXPECT_EQ(w.findChild<QGroupBox*>("gbResult")->title(), "汇总结果");
    SetRange(w, QDate(2024, 3, 1), QDate(2024, 3, 31));
    w.btnQuery->click();
    // B stays as a row with amount 0 from the cancelled pair; A has 50.
    ASSERT_EQ(w.grid->rowCount(), 2);
    QString text = PrintToPdf(w, QDir(dir.path()).filePath("cg1.pdf"));
    EXPECT_TRUE(text.contains("商品进货汇总表"));
    // The print names the supplier filter, "all" when the box is empty.
    EXPECT_TRUE(text.contains("厂商：全部"));

    w.frame->setFilterValue("seller", "S1", "一号批发");
    w.btnQuery->click();
    EXPECT_EQ(GridColumnTexts(w.grid, 0), (QStringList{"A"}));
    text = PrintToPdf(w, QDir(dir.path()).filePath("cg2.pdf"));
    EXPECT_TRUE(text.contains("厂商：一号批发"));

    // Backspace empties the box: all suppliers again.
    auto* seller = w.findChild<PickerEdit*>("edtSeller");
    QTest::keyClick(seller, Qt::Key_Backspace);
    w.btnQuery->click();
    EXPECT_EQ(GridColumnTexts(w.grid, 0), (QStringList{"A", "B"}));
    QHeaderView* h = w.grid->view()->horizontalHeader();
    const int je = w.grid->columnOfField("je");
    // The first click on a header sorts ascending, the second descending; the footer sum stays the
    // same either way.
    emit h->sectionClicked(je);
    EXPECT_EQ(GridColumnTexts(w.grid, je), (QStringList{"0.00", "50.00"}));
    emit h->sectionClicked(je);
    EXPECT_EQ(GridColumnTexts(w.grid, je), (QStringList{"50.00", "0.00"}));
    EXPECT_EQ(w.grid->footerText(je), "50.00");
    // A new query keeps the chosen order.
    w.btnQuery->click();
    // The new query's rows come back in the order last chosen, amount descending: A (50) before B
    // (0).
    EXPECT_EQ(GridColumnTexts(w.grid, 0), (QStringList{"A", "B"}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The command line against the windows on the demo shop: row for row the same.
TEST_F(ReportWindowsTest, CommandLineCsvEqualsEveryWindowsGridOnTheDemoShop) {
    // Closes the fixture's connection so the admin tool can build the database anew.
    EmptyDatabase();
    // init makes the tables and demo fills them, in this order; either failing stops the test with
    // the tool's error output.
    for (const QStringList& args : {QStringList{"init", "--db", dbPath()}, QStringList{"demo", "--db", dbPath()}}) {
        QProcess admin;
        admin.start(TALLO_ADMIN_EXE, args);
        ASSERT_TRUE(admin.waitForFinished(120000));
        ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    }
    // A new connection is needed, since EmptyDatabase dropped the old one.
    dm = std::make_unique<TdmMain>();
    dm->Connect(dbPath());
    dmMain = dm.get();

    const QDate to = QDate::currentDate();
    // Today and the 27 days before it make four weeks, both ends included.
    const QDate from = to.addDays(-27);
    struct Case {
        QString cls;
        QString filter, code, name;
    };
    // Every window without a filter, plus the goods sales list limited to category 01.
    const Case cases[] = {{"TfrmDjLsQry", "", "", ""}, {"TfrmLsskQry", "", "", ""},
                          {"TfrmLsskSum", "", "", ""}, {"TfrmLsspQry", "", "", ""},
                          {"TfrmLsspSum", "", "", ""}, {"TfrmCgSpSum", "", "", ""},
                          {"TfrmLsspQry", "type", "01", "饮料"}};
    int readInTheBackground = 0;
    int linesOfFourWeeks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls.toStdString());
        std::unique_ptr<QWidget> form(CreateForm(c.cls));
        auto* w = dynamic_cast<TfrmReport*>(form.get());
        ASSERT_NE(w, nullptr);
        SetRange(*w, from, to);
        // The command line gets the same report name, dates and filter as the window, so both read
        // the same rows.
        QStringList args = {"report", w->frame->def().name, "--from", from.toString(Qt::ISODate), "--to",
                            to.toString(Qt::ISODate), "--format", "csv", "--db", dbPath()};
        if (!c.filter.isEmpty()) {
            w->frame->setFilterValue(c.filter, c.code, c.name);
            args << "--" + c.filter << c.code;
        }
        w->btnQuery->click();
        if (w->frame->isLoading()) {
            // A long result: the first rows at once, the rest read while the
            // window is in use, the sums once everything is there.
            ++readInTheBackground;
            EXPECT_GT(w->grid->rowCount(), 0);
            EXPECT_FALSE(w->grid->sumsActive());
            EXPECT_TRUE(w->frame->gbResult->title().contains("正在读取"));
            // Created after the first rows are shown, so it counts only the one signal sent when
            // reading ends.
            QSignalSpy loaded(w->frame, &ReportFrame::loaded);
            while (w->frame->isLoading())
                QApplication::processEvents();
            EXPECT_EQ(loaded.count(), 1);
            EXPECT_TRUE(w->grid->sumsActive());
            EXPECT_FALSE(w->frame->gbResult->title().contains("正在读取"));
        }
        // The unfiltered goods sales list's row count is kept for the sorting check below.
        if (w->frame->def().name == "goods-sales" && c.filter.isEmpty())
            linesOfFourWeeks = w->grid->rowCount();
        w->resize(1280, 720);
        // Pictures are taken only of the unfiltered windows.
        if (c.filter.isEmpty()) {
            w->show();
            QApplication::processEvents();
            Shot(w, w->frame->def().formClass + ".png");
            w->hide();
        }

        QProcess admin;
        admin.start(TALLO_ADMIN_EXE, args);
        ASSERT_TRUE(admin.waitForFinished(60000));
        ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
        QByteArray csv = admin.readAllStandardOutput();
        // The CSV begins with the UTF-8 byte order mark, which is cut off before splitting.
        ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
        // Every line ends with CRLF, so splitting leaves an empty string after the last one.
        ASSERT_EQ(lines.takeLast(), "");
        ASSERT_GT(w->grid->rowCount(), 0);
        // One header line plus one line per grid row.
        ASSERT_EQ(lines.size(), w->grid->rowCount() + 1);
        QStringList header;
        for (int col = 0; col < w->grid->columnCount(); ++col)
            header << w->grid->titleText(col);
        // The header is the column titles in grid order, joined by commas.
        EXPECT_EQ(lines[0], header.join(','));
        for (int r = 0; r < w->grid->rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < w->grid->columnCount(); ++col)
                cells << w->grid->cellText(r, col);
            // Each line is the grid's shown texts joined by commas, so the tool must format every
            // value as the window does.
            ASSERT_EQ(lines[r + 1], cells.join(',')) << "row " << r;
        }
    }
    // The data layer reads a long result a screen at a time on SQLite; on
    // the server it reads every row at once.
    const bool readsInTurns = dm->conn.dialect() == Dialect::SQLite;
    // On SQLite at least one window must have shown the background reading; on the server none
    // may.
    if (readsInTurns)
        EXPECT_GT(readInTheBackground, 0) << "the goods sales of four weeks are a long result";
    else
        EXPECT_EQ(readInTheBackground, 0);
    // Over 200 lines makes the goods sales list long enough to be read in parts.
    EXPECT_GT(linesOfFourWeeks, 200) << "more than the first screen";
    {
        // Sorting while the rest is being read sorts every row.
        TfrmLsspQry w;
        SetRange(w, from, to);
        w.btnQuery->click();
        ASSERT_EQ(w.frame->isLoading(), readsInTurns);
        // Sorting needs all rows, so sortBy reads the rest at once: afterwards reading has ended,
        // the sums are active and every row is present.
        w.frame->sortBy(3, false); // item code, descending
        EXPECT_FALSE(w.frame->isLoading());
        EXPECT_TRUE(w.grid->sumsActive());
        EXPECT_EQ(w.grid->rowCount(), linesOfFourWeeks);
        for (int r = 1; r < w.grid->rowCount(); ++r)
            ASSERT_GE(w.grid->cellText(r - 1, 3), w.grid->cellText(r, 3)) << "row " << r;
    }

    // And a print preview of the goods sales summary, for the eye.
    if (!qEnvironmentVariable("TALLO_SHOT_DIR").isEmpty()) {
        TfrmLsspSum w;
        SetRange(w, from, to);
        w.btnQuery->click();
        // The date line is handed to the printer as a variable before the preview is built.
        w.frame->prt->setVariables({DateRangeLine(w.frame->params())});
        QPrinter printer(QPrinter::HighResolution);
        std::unique_ptr<QWidget> dlg(w.frame->prt->createPreviewDialog(&printer, nullptr));
        dlg->resize(1100, 800);
        dlg->show();
        QApplication::processEvents();
        QTest::qWait(200);
        Shot(dlg.get(), "preview.png");
    }
}

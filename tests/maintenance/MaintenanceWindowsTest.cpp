// The backup, restore, initialisation and parameters windows driven by keys,
// alone and from the main window, with what the user is told and what the
// database, the settings file and the receipt files hold afterwards. Set
// TALLO_SHOT_DIR to also get pictures of the four windows.

#include "MaintenanceFixture.h"

#include "app/FormRegistry.h"
#include "app/InBase.h"
#include "app/Messages.h"
#include "lib/Backup.h"
#include "lib/DBFun.h"
#include "lib/DataInit.h"
#include "lib/MyFun.h"
#include "main/MainFrm.h"
#include "maintenance/Backup.h"
#include "maintenance/Init.h"
#include "maintenance/Params.h"
#include "maintenance/Restore.h"
#include "masterdata/ModalDriver.h"
#include "pos/EscPos.h"
#include "pos/PrintPos.h"
#include "pos/ScaleCode.h"
#include "widgets/NavBar.h"
#include "widgets/NumberEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using Messages::Kind;
using Messages::Shown;

namespace {

// A work page that will not close (as a page with unsaved work whose question is answered No).
class TfrmStubbornPage final : public TfrmInBase {
  public:
    // Returns false only while stubborn is set. The restore test sets it to see the restore stop
    // with kRestorePagesOpenText while the data stays, then clears it so that the last restore can
    // close the page.
    bool CanClosePage() override { return !stubborn; }
    // One flag is shared by every instance, being static inline. SetUp clears it, so a test that
    // fails while it is set does not carry it into the next test.
    static inline bool stubborn = false;
};

} // namespace

// Registers the class so that the tests can open it by its name through
// OpenPageForm("TfrmStubbornPage", ...).
REGISTER_FORM_CLASS(TfrmStubbornPage);

namespace {

// Pending events are processed first, so focus moves caused by the previous key have settled
// before the focus widget is asked for. The key then goes to that widget, as a real key would.
// With nothing focused, the assertion ends this helper and the test records the failure.
void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QApplication::processEvents();
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << "nothing has the focus";
    QTest::keyClick(f, Qt::Key(key), mods);
}

// Text as the keyboard (or the input method, for Chinese) sends it.
void Type(const QString& text) {
    // ASCII characters go as ordinary key clicks. Any other character goes as a press and release
    // with Qt::Key_unknown, carrying the character as event text, the way an input method hands
    // over composed text. "城东便利店" therefore sends five such pairs, while "9" sends one key click.
    QApplication::processEvents();
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    for (const QChar c : text) {
        // The 0x80 bound keeps toLatin1 to characters it maps one to one.
        if (c.unicode() < 0x80) {
            QTest::keyClick(f, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Tab until target has the focus (at most a round of the window).
void TabTo(QWidget* target) {
    // Forty presses bound the loop when the target is not in the tab chain. The assertion then
    // names the target by its objectName.
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
        Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString();
}

// Does nothing when TALLO_SHOT_DIR is unset or empty. Events are processed before grabbing, so the
// picture shows the window as last laid out.
void Shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name));
}

// The third status panel, index 2, which the restore test expects to read "使用单位：" followed by the
// DW parameter.
QString StatusUnit(TfrmMain& m) { return m.StatusPanels[2]->text(); }

class MaintenanceWindows : public MaintenanceTest {
  protected:
    // Each test starts without a settings file, so the printer, print mode, ESC/POS and scale
    // settings are at their defaults. The header and footer files are removed, so the parameters
    // window shows its default receipt texts.
    void SetUp() override {
        MaintenanceTest::SetUp();
        QFile::remove(IniFilePath());
        TfrmStubbornPage::stubborn = false;
        // This test program lives in a folder of its own: the receipt files beside it are its own.
        for (const char* f : {"票头.txt", "票尾.txt"})
            QFile::remove(QDir(AppDir()).filePath(QString::fromUtf8(f)));
    }
    // The main window is destroyed while a recorder answers Yes, so any question asked on closing
    // is answered without a real dialog. The settings file is then removed again.
    void TearDown() override {
        if (main) {
            Messages::Recorder yes(true);
            main.reset();
        }
        QFile::remove(IniFilePath());
        MaintenanceTest::TearDown();
    }

    // The window is made active so that the keys sent by Press reach its focus widget. It lives in
    // main until TearDown destroys it.
    TfrmMain& showMain() {
        main = std::make_unique<TfrmMain>();
        main->show();
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
        return *main;
    }

    // F10 into the navigation, the group opened, the item reached and Enter.
    void openByKeys(const QString& caption) {
        // The item is looked up by caption, the last match winning, and then the group holding it
        // is found. F10 is pressed only when the focus is outside the navigation, so a second call
        // within a test starts from where the first one left off.
        TfrmMain& m = *main;
        QApplication::setActiveWindow(&m);
        if (!m.nav->isAncestorOf(QApplication::focusWidget()))
            Press(Qt::Key_F10);
        int item = -1;
        for (int i = 0; i < m.nav->itemCount(); ++i)
            if (m.nav->itemCaption(i) == caption)
                item = i;
        ASSERT_GE(item, 0);
        int group = -1;
        for (int g = 0; g < m.nav->groupCount(); ++g)
            if (m.nav->groupItems(g).contains(item))
                group = g;
        // Up is pressed until the focus stops moving, at most 80 times, which reaches the top of
        // the navigation. Down is then pressed until the target has the focus, so the starting
        // position does not matter.
        auto moveTo = [](QWidget* target) {
            for (int i = 0; i < 80; ++i) {
                QWidget* before = QApplication::focusWidget();
                Press(Qt::Key_Up);
                if (QApplication::focusWidget() == before)
                    break;
            }
            for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
                Press(Qt::Key_Down);
            ASSERT_EQ(QApplication::focusWidget(), target);
        };
        moveTo(m.nav->groupButton(group));
        // Return is pressed on the group only while it is collapsed, so that its item buttons
        // become reachable by Down.
        if (!m.nav->isGroupExpanded(group))
            Press(Qt::Key_Return);
        moveTo(m.nav->itemButton(item));
        Press(Qt::Key_Return);
    }

    // Stays null until showMain; TearDown checks it before destroying the window.
    std::unique_ptr<TfrmMain> main;
    // A scratch folder for archives, the PDF and the captured printer output, removed together
    // with the fixture.
    QTemporaryDir out;
};

// ---- backup ------------------------------------------------------------------------

TEST_F(MaintenanceWindows, BackupWindowRefusesABadDirectoryAndWritesTheArchive) {
    addShop();
    Messages::Recorder messages;
    // Constructed with no BkDir in the settings file, so the folder box starts at DefaultBackupDir
    // and has the focus.
    TfrmBackup w;
    w.show();
    QApplication::setActiveWindow(&w);
    // Separators are normalised because the box may show the platform's own separators.
    EXPECT_EQ(QDir::fromNativeSeparators(w.edtDir->text()), DefaultBackupDir());
    EXPECT_EQ(QApplication::focusWidget(), w.edtDir);

    // Typed by hand: empty, then a folder that is not there; Enter is the default button.
    w.edtDir->clear();
    // Return on the emptied box reaches the default button, which gives kNoBackupDirText. A folder
    // that does not exist then gives kBadBackupDirText, and no file is written either time.
    Press(Qt::Key_Return);
    Type(QDir(out.path()).filePath("nowhere"));
    Press(Qt::Key_Return);
    EXPECT_EQ(messages.shown(), (std::vector<Shown>{{Kind::Error, "提示", kNoBackupDirText},
                                                    {Kind::Error, "提示", kBadBackupDirText}}));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(w.edtDir->text(), QDir(out.path()).filePath("nowhere")) << "what was typed stays";

    // F4 chooses the folder; the choice is remembered.
    messages.clear();
    // Replaces the folder dialog for this scope. The lambda checks the caption and answers with
    // the scratch folder, which is also written to Backup/BkDir.
    TfrmBackup::ScopedDirChooser chooser([this](QWidget*, const QString& caption, const QString&) {
        EXPECT_EQ(caption, "请选择备份文件存放的目录");
        return out.path();
    });
    Press(Qt::Key_F4);
    EXPECT_EQ(QDir::fromNativeSeparators(w.edtDir->text()), out.path());
    EXPECT_EQ(ReadIniString("Backup", "BkDir", ""), out.path());
    Press(Qt::Key_Return);
    // Exactly one archive named jxc_ls_*.bak, and the success message quotes that file name.
    const QStringList made = QDir(out.path()).entryList({"jxc_ls_*.bak"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(messages.shown(),
              (std::vector<Shown>{{Kind::Information, "提示", "备份成功，文件名为：\n" + made.first()}}));
    EXPECT_EQ(w.pbBackup->value(), 100);
    // The program's connection stayed open throughout.
    EXPECT_TRUE(dm->conn.isOpen());
    EXPECT_EQ(count("goods"), 3);
    Shot(&w, "backup.png");

    // A second window opens on the remembered folder.
    TfrmBackup again;
    // The window is only constructed, never shown, so its folder box comes from the BkDir just
    // stored.
    EXPECT_EQ(QDir::fromNativeSeparators(again.edtDir->text()), out.path());
}

// ---- restore -----------------------------------------------------------------------

TEST_F(MaintenanceWindows, RestoreFromTheMainWindowReplacesTheDataAndReopens) {
    addShop();
    // DW differs between the backup and the present, and goods are deleted after the backup. A
    // successful restore is therefore visible both in the dump and in the status bar.
    exec("update params set pvalue='备份时的店' where pcode='DW'");
    const QString backedUp = DumpDatabase(dm->conn);
    const QString archive = BackupDatabase(dbPath(), out.path(), QDateTime::currentDateTime());
    exec("update params set pvalue='现在的店' where pcode='DW'");
    exec("delete from goods");
    const QString now = DumpDatabase(dm->conn);

    TfrmMain& m = showMain();
    EXPECT_EQ(StatusUnit(m), "使用单位：现在的店");
    // Adds a second page to the main window's pager, which this test expects to hold one page
    // before.
    OpenPageForm("TfrmStubbornPage", "某个页面", 0);
    ASSERT_EQ(m.pager1->count(), 2);

    const QString hostile = QDir(out.path()).filePath("hostile.bak");
    // A well-formed database stored under "../vendra.db". The question is still asked first, but
    // the refusal comes before any page is closed.
    MakeZip(hostile, {{"../vendra.db", FileBytes(TemplateDatabasePath())}});
    // The chooser captures offered by reference, so changing offered between the blocks below
    // changes the file the restore button gets.
    QString offered = hostile;
    TfrmRestore::ScopedFileChooser chooser(
        [&](QWidget*, const QString&, const QString&, const QString& filter) {
            EXPECT_EQ(filter, "backup files(*.bak)");
            return offered;
        });
    TfrmRestore w;
    w.show();
    QApplication::setActiveWindow(&w);
    // The restore button has the focus, so each Return below presses it.
    EXPECT_EQ(QApplication::focusWidget(), w.btnRestore);
    {
        // A hostile archive: refused before any page closes.
        Messages::Recorder messages(true);
        Press(Qt::Key_Return);
        ASSERT_EQ(messages.shown().size(), 2u);
        EXPECT_EQ(messages.shown()[0], (Shown{Kind::Question, "询问", RestoreQuestionText(hostile)}));
        EXPECT_EQ(messages.shown()[1].kind, Kind::Error);
        EXPECT_TRUE(messages.shown()[1].text.startsWith("恢复失败(这个文件不是本系统的备份文件"));
        EXPECT_TRUE(messages.shown()[1].text.endsWith("当前数据没有改变"));
        EXPECT_EQ(m.pager1->count(), 2);
        EXPECT_EQ(DumpDatabase(dm->conn), now);
    }
    {
        // The good one, answered No: nothing happens.
        offered = archive;
        // Answering No gives the question only; the data stays as it is.
        Messages::Recorder messages(false);
        Press(Qt::Key_Return);
        EXPECT_EQ(messages.texts(), std::vector<QString>{RestoreQuestionText(archive)});
        EXPECT_EQ(DumpDatabase(dm->conn), now);
    }
    {
        // A page that will not close stops the restore; the data stays.
        TfrmStubbornPage::stubborn = true;
        // The stubborn page refuses to close after Yes, so the restore stops with
        // kRestorePagesOpenText and the progress bar is still at 0.
        Messages::Recorder messages(true);
        Press(Qt::Key_Return);
        EXPECT_EQ(messages.texts(), (std::vector<QString>{RestoreQuestionText(archive), kRestorePagesOpenText}));
        EXPECT_EQ(DumpDatabase(dm->conn), now);
        EXPECT_EQ(w.pbRestore->value(), 0);
        // Cleared before the last attempt, so the restore can close this page.
        TfrmStubbornPage::stubborn = false;
    }
    {
        // This time every page closes and the restore ends with kRestoreDoneText.
        Messages::Recorder messages(true);
        Press(Qt::Key_Return);
        EXPECT_EQ(messages.texts(), (std::vector<QString>{RestoreQuestionText(archive), kRestoreDoneText}));
    }
    // Only one page is left: the stubborn page was closed before the data was replaced.
    EXPECT_EQ(m.pager1->count(), 1) << "every page closed first";
    EXPECT_TRUE(dm->conn.isOpen());
    EXPECT_EQ(DumpDatabase(dm->conn), backedUp);
    EXPECT_EQ(StatusUnit(m), "使用单位：备份时的店");
    EXPECT_EQ(w.pbRestore->value(), 100);
    // The program goes on with the restored data.
    EXPECT_EQ(count("goods"), 3);
    // A write after the restore shows the reopened connection accepts changes.
    exec("update goods set lsprice=3 where spno='1001'");
    EXPECT_EQ(scalar("select lsprice from goods where spno='1001'").toDouble(), 3.0);
    // The reopened database keeps its -shm and -wal files beside it and nothing else.
    EXPECT_EQ(files(), (QStringList{"vendra.db", "vendra.db-shm", "vendra.db-wal"}));
    Shot(&w, "restore.png");
}

// ---- initialisation -----------------------------------------------------------------

TEST_F(MaintenanceWindows, InitialisationByKeysClosesPagesAndKeepsAdmin) {
    addShop();
    TfrmMain& m = showMain();
    OpenPageForm("TfrmStubbornPage", "某个页面", 0);
    TfrmInit w;
    w.show();
    QApplication::setActiveWindow(&w);
    // Bills are always deleted: their box is ticked and cannot be changed.
    EXPECT_TRUE(w.chkDj->isChecked());
    EXPECT_FALSE(w.chkDj->isEnabled());
    ASSERT_EQ(QApplication::focusWidget(), w.chkGoods);
    Shot(&w, "init.png");

    // Enter moves from box to box; Space ticks "操作员信息"; Enter on "删除".
    for (int i = 0; i < 4; ++i)
        Press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.chkOper);
    Press(Qt::Key_Space);
    EXPECT_TRUE(w.chkOper->isChecked());
    Press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.btnDel);
    {
        // Answering No leaves the two bills and the open page as they are.
        Messages::Recorder messages(false); // No: nothing happens
        Press(Qt::Key_Return);
        EXPECT_EQ(messages.texts(), std::vector<QString>{kInitQuestionText});
        EXPECT_EQ(count("djm"), 2);
        EXPECT_EQ(m.pager1->count(), 2);
    }
    {
        // Answering Yes gives the question and then "删除成功".
        Messages::Recorder messages(true);
        Press(Qt::Key_Return);
        EXPECT_EQ(messages.shown(), (std::vector<Shown>{{Kind::Question, "询问", kInitQuestionText},
                                                        {Kind::Information, "成功", "删除成功"}}));
    }
    EXPECT_EQ(m.pager1->count(), 1);
    // Bills are gone, goods stay because their box was not ticked, and the operators are cut back
    // to 001/admin. NewBillId starts again at 1.
    EXPECT_EQ(count("djm"), 0);
    EXPECT_EQ(count("goods"), 3);
    EXPECT_EQ(scalar("select operno || '/' || opername from operator").toString(), "001/admin");
    EXPECT_EQ(count("operator"), 1);
    EXPECT_EQ(NewBillId(), 1);
    EXPECT_TRUE(w.isVisible()) << "the window stays open";
}

// ---- parameters -----------------------------------------------------------------------

TEST_F(MaintenanceWindows, ParametersByKeysInTheProgramAndATestPrintShowingThem) {
    // The test print is checked through the text that pdftotext extracts from the PDF.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // With the DW row removed, saving still stores the shop name.
    exec("delete from params where pcode='DW'"); // a database without the row: stored all the same
    const QString pdf = QDir(out.path()).filePath("test.pdf");
    // Receipts are printed into the PDF, on an 80 by 120 mm page. The int argument is ignored.
    ScopedReceiptPrinter toPdf([pdf](int) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        p->setPageSize(QPageSize(QSizeF(80, 120), QPageSize::Millimeter));
        p->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
        return p;
    });
    // With no printers installed, Print/Printer is saved as -1.
    TfrmParams::ScopedPrinterList printers([] { return QStringList{}; });
    showMain();
    Messages::Recorder messages(true);
    // expect registers a callback that runs inside the next modal TfrmParams. openByKeys returns
    // once the dialog has closed, and done() confirms the callback ran.
    ModalDriver driver;

    driver.expect<TfrmParams>([](TfrmParams& d) {
        EXPECT_EQ(d.pages->currentIndex(), 0);
        ASSERT_EQ(QApplication::focusWidget(), d.edtDw);
        // Shown before any file exists: the default header and footer.
        EXPECT_EQ(d.edtMm->toPlainText(), "xx单位\n欢迎光临");
        EXPECT_EQ(d.edtMm2->toPlainText(), "***谢谢惠顾***");
        Shot(&d, "params-basic.png");
        Type("城东便利店");
        // Ctrl+Tab moves to the second tab, where the font size, print mode and receipt texts are.
        Press(Qt::Key_Tab, Qt::ControlModifier); // the second tab
        ASSERT_EQ(d.pages->currentIndex(), 1);
        TabTo(d.edtSize);
        // Ctrl+A selects the old value, so the typed "9" replaces it.
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("9");
        TabTo(d.rbNoPrint);
        // Down on a radio button moves the choice to the next one, from rbNoPrint to rbDriver.
        Press(Qt::Key_Down); // the driver mode
        EXPECT_TRUE(d.rbDriver->isChecked());
        TabTo(d.edtMm);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("城东便利店");
        // Inside the memo, Return starts a new line instead of pressing the default button.
        Press(Qt::Key_Return); // a new line inside the memo
        Type("欢迎再来");
        Press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.edtMm2);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("多谢惠顾 电话 12345");
        Shot(&d, "params-print.png");
        Press(Qt::Key_S, Qt::ControlModifier); // saves and closes
    });
    openByKeys("参数设置");
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(messages.shown(), (std::vector<Shown>{{Kind::Information, "提示", kParamsSavedText}}));
    EXPECT_EQ(GetParamValue("DW"), "城东便利店");
    // The settings file gets the size and Mode "1" for the driver mode. The receipt files get one
    // line per line of each memo.
    EXPECT_EQ(ReadIniString("Print", "Size", ""), "9");
    EXPECT_EQ(ReadIniString("Print", "Mode", ""), "1");
    EXPECT_EQ(ReadIniString("Print", "Printer", ""), "-1") << "no printer installed: the default one";
    EXPECT_EQ(ReadReceiptFile("票头.txt"), (QStringList{"城东便利店", "欢迎再来"}));
    EXPECT_EQ(ReadReceiptFile("票尾.txt"), QStringList{"多谢惠顾 电话 12345"});

    // Opened again: what was saved; the test print by keys.
    messages.clear();
    // Reopened, the window shows what was saved. The test print is started with Return and the
    // window is closed with Escape.
    driver.expect<TfrmParams>([](TfrmParams& d) {
        EXPECT_EQ(d.edtDw->text(), "城东便利店");
        EXPECT_EQ(d.edtSize->text(), "9");
        EXPECT_TRUE(d.rbDriver->isChecked());
        EXPECT_EQ(d.edtMm->toPlainText(), "城东便利店\n欢迎再来");
        Press(Qt::Key_Tab, Qt::ControlModifier);
        TabTo(d.btnTest);
        Press(Qt::Key_Return);
        Press(Qt::Key_Escape);
    });
    openByKeys("参数设置");
    EXPECT_TRUE(driver.done());
    // The test print shows no message box; on failure, the first message is printed.
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().front().toStdString();
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    // Twenty seconds are allowed for pdftotext.
    ASSERT_TRUE(p.waitForFinished(20000));
    // Lines are simplified, and the empty ones and the form feeds that separate pages are dropped.
    // What remains is the header lines, the fixed test line and the footer, in that order.
    QStringList got = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    for (QString& s : got)
        s = s.simplified();
    got.removeAll(QString());
    got.removeAll(QString("\f"));
    EXPECT_EQ(got, (QStringList{"城东便利店", "欢迎再来", "小票打印测试成功", "多谢惠顾 电话 12345"}));
}

// An empty size gives "字号不能为空", and 200 gives the 6 to 72 range message. Each time the window
// turns to the tab holding the size box, keeps what was typed, and stores neither DW nor the
// header file.
TEST_F(MaintenanceWindows, ParametersRefuseABadFontSizeAndKeepWhatWasTyped) {
    TfrmParams w;
    Messages::Recorder messages;
    w.edtDw->setText("小店");
    w.edtSize->clear();
    w.btnSaveClick();
    w.edtSize->setText("200");
    w.btnSaveClick();
    EXPECT_EQ(messages.shown(),
              (std::vector<Shown>{{Kind::Information, "", "字号不能为空"},
                                  {Kind::Information, "", "字号应在 6 到 72 之间"}}));
    EXPECT_EQ(w.pages->currentIndex(), 1);
    EXPECT_EQ(w.edtDw->text(), "小店");
    EXPECT_EQ(w.edtSize->text(), "200");
    EXPECT_NE(GetParamValue("DW"), "小店");
    EXPECT_FALSE(ReceiptFileExists("票头.txt"));
}

// Mode "2" read from the file ticks rbEscPos, and saving writes "2" back. Ticking rbDriver and
// saving writes "1".
TEST_F(MaintenanceWindows, TheThermalPrinterModeIsShownAndKeptBySaving) {
    TfrmParams::ScopedPrinterList printers([] { return QStringList{}; });
    WriteIniString("Print", "Mode", "2");
    WriteIniString("Print", "EscDevice", out.filePath("lp0"));
    {
        TfrmParams w;
        Messages::Recorder messages;
        EXPECT_TRUE(w.rbEscPos->isChecked());
        w.btnSaveClick();
        EXPECT_EQ(messages.texts(), std::vector<QString>{kParamsSavedText});
    }
    EXPECT_EQ(ReadIniString("Print", "Mode", ""), "2") << "saving the window keeps the ESC/POS mode";
    {
        TfrmParams w;
        Messages::Recorder messages;
        w.rbDriver->setChecked(true);
        w.btnSaveClick();
    }
    EXPECT_EQ(ReadIniString("Print", "Mode", ""), "1");
}

// The choice is stored both as an index and as a name. Index 1 with the name "Receipt-58" is
// written here.
TEST_F(MaintenanceWindows, TheReceiptPrinterIsRememberedByName) {
    QStringList installed{"Kitchen", "Receipt-58"};
    TfrmParams::ScopedPrinterList printers([&] { return installed; });
    {
        TfrmParams w;
        Messages::Recorder messages;
        EXPECT_EQ(w.cboPrinter->currentIndex(), 0) << "no setting yet: the first printer";
        w.cboPrinter->setCurrentIndex(1);
        w.btnSaveClick();
    }
    EXPECT_EQ(ReadIniString("Print", "Printer", ""), "1");
    EXPECT_EQ(ReadIniString("Print", "PrinterName", ""), "Receipt-58");

    // A printer added in front: the window still shows the receipt printer.
    installed = {"Office", "Kitchen", "Receipt-58"};
    {
        // With a printer added in front, the name finds the receipt printer at its new place.
        TfrmParams w;
        EXPECT_EQ(w.cboPrinter->currentText(), "Receipt-58");
    }
    // The receipt printer removed: nothing is chosen in its place, and saving
    // other settings keeps it remembered.
    installed = {"Office", "Kitchen"};
    {
        // With the printer gone, no other printer is chosen, and the placeholder names the missing
        // one. The test print refuses with "请先选择打印机", and saving keeps the name.
        TfrmParams w;
        Messages::Recorder messages;
        EXPECT_EQ(w.cboPrinter->currentIndex(), -1);
        EXPECT_TRUE(w.cboPrinter->placeholderText().contains("Receipt-58"));
        w.btnTestClick(); // not on some other printer
        w.edtDw->setText("小店");
        w.btnSaveClick();
        EXPECT_EQ(messages.texts(), (std::vector<QString>{"请先选择打印机", kParamsSavedText}));
    }
    EXPECT_EQ(ReadIniString("Print", "PrinterName", ""), "Receipt-58");
    // Printing a receipt then names the missing printer instead of using another one
    // (this machine has none called so).
    ReceiptSettings s = ReadReceiptSettings();
    EXPECT_EQ(s.printer, 1);
    EXPECT_EQ(s.printerName, "Receipt-58");
    try {
        // With the name set, a missing printer throws ReceiptPrintError naming it, instead of
        // printing somewhere else.
        ReceiptPrinterIndex(s);
        ADD_FAILURE() << "a missing printer must not be replaced";
    } catch (const ReceiptPrintError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "打印机“Receipt-58”不存在");
    }
    s.printerName.clear();
    // With an empty name, as in settings written before names were stored, the stored index is
    // used.
    EXPECT_EQ(ReceiptPrinterIndex(s), 1) << "settings from before: the index";
}

TEST_F(MaintenanceWindows, ThermalPrinterSettingsAreCheckedSavedAndUsedByTheTestPrint) {
    TfrmParams::ScopedPrinterList printers([] { return QStringList{}; });
    const QString capture = out.filePath("lp0");
    {
        TfrmParams w;
        Messages::Recorder messages;
        // The thermal group is enabled only while rbEscPos is ticked.
        EXPECT_FALSE(w.gbEscPos->isEnabled()) << "only for the ESC/POS mode";
        w.rbEscPos->setChecked(true);
        EXPECT_TRUE(w.gbEscPos->isEnabled());
        w.edtDw->setText("小店");
        // With neither a device file nor a queue the save is refused. A queue starting with "-" is
        // refused next, and nothing is stored either time.
        w.btnSaveClick(); // neither a device nor a queue
        w.edtEscQueue->setText("-o raw");
        w.btnSaveClick();
        EXPECT_EQ(messages.texts(),
                  (std::vector<QString>{"请填写热敏打印机的设备文件或打印队列",
                                        "打印队列名称无效（不能以“-”开头，不能含空格、引号、“/”、“\\”或“#”）"}));
        EXPECT_EQ(w.pages->currentIndex(), 1);
        EXPECT_EQ(w.edtEscQueue->text(), "-o raw") << "what was typed stays";
        EXPECT_NE(GetParamValue("DW"), "小店") << "nothing stored";
        EXPECT_EQ(ReadIniString("Print", "Mode", ""), "");

        // The test print goes to the device as set in the boxes, before saving.
        w.edtEscQueue->clear();
        // The test print writes to the device file typed in the box, before any save. The width is
        // set to 48 and cutting is off. With the footer empty, only two lines are printed.
        w.edtEscDevice->setText(capture);
        w.cboEscWidth->setCurrentIndex(w.cboEscWidth->findData(48));
        w.chkEscCut->setChecked(false);
        w.edtMm->setPlainText("城东便利店");
        w.edtMm2->clear();
        w.btnTestClick();
        Shot(&w, "params-escpos.png");
        w.btnSaveClick();
        EXPECT_EQ(messages.texts().back(), kParamsSavedText);
    }
    QFile f(capture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The header and the test line, each padded to 48 characters with mode 2, make the expected
    // document; the two false arguments stand for no cut and no drawer.
    EXPECT_EQ(bytes, EscPosDocument({PadText("城东便利店", u' ', 48, 2), PadText(kTestPrintLine, u' ', 48, 2)},
                                    false, false))
        << "centred on 48 characters, no cut, no drawer";

    EXPECT_EQ(ReadIniString("Print", "Mode", ""), "2");
    const EscPosSettings esc = ReadEscPosSettings();
    EXPECT_EQ(esc.device, capture);
    EXPECT_EQ(esc.queue, "");
    EXPECT_EQ(esc.width, 48);
    EXPECT_FALSE(esc.cut);

    // A width set by hand in the settings file is shown and kept.
    WriteIniString("Print", "EscWidth", "42");
    {
        // A width of 42, written straight into the settings file, is shown in the combo and saved
        // back unchanged.
        TfrmParams w;
        Messages::Recorder messages;
        EXPECT_EQ(w.cboEscWidth->currentData().toInt(), 42);
        EXPECT_EQ(w.edtEscDevice->text(), capture);
        w.btnSaveClick();
    }
    EXPECT_EQ(ReadIniString("Print", "EscWidth", ""), "42");
}

TEST_F(MaintenanceWindows, ScaleLayoutIsShownRefusedWhenUnusableAndSaved) {
    TfrmParams::ScopedPrinterList printers([] { return QStringList{}; });
    {
        TfrmParams w;
        Messages::Recorder messages;
        // The defaults are prefix 2, six code digits, five value digits and two decimals. The
        // sample reads item 000123 at 12.50.
        EXPECT_EQ(w.edtScalePrefix->text(), "2");
        EXPECT_EQ(w.edtScaleCodeLen->text(), "6");
        EXPECT_EQ(w.edtScaleValueLen->text(), "5");
        EXPECT_EQ(w.edtScaleDec->text(), "2");
        // 2 000123 0 01250 and its check digit: item 000123 at 12.50.
        EXPECT_TRUE(w.lblScaleSample->text().contains("000123")) << w.lblScaleSample->text().toStdString();
        EXPECT_TRUE(w.lblScaleSample->text().contains("12.50 元"));

        w.edtDw->setText("小店");
        // A code length of 8 gives 1 + 8 + 5 = 14 digits, more than the 12 before the check digit,
        // so both the sample and the save refuse it. With 5 the length fits, 1 + 5 + 5 = 11, but
        // empty decimals are refused.
        w.edtScaleCodeLen->setText("8"); // 1 + 8 + 5 = 14 digits
        EXPECT_TRUE(w.lblScaleSample->text().contains("超过了12位"));
        w.btnSaveClick();
        w.edtScaleCodeLen->setText("5");
        w.edtScaleDec->clear();
        w.btnSaveClick();
        EXPECT_EQ(messages.texts(),
                  (std::vector<QString>{"前缀、商品编码和金额（重量）共14位，超过了12位（第13位是校验位）",
                                        "条码秤小数位数应为0至4位，且不超过金额（重量）位数"}));
        // The window turns to the scale tab, index 2, and LoadScaleLayout still returns the
        // default layout.
        EXPECT_EQ(w.pages->currentIndex(), 2);
        EXPECT_EQ(w.edtScaleCodeLen->text(), "5");
        EXPECT_NE(GetParamValue("DW"), "小店");
        EXPECT_EQ(LoadScaleLayout(), ScaleLayout{}) << "nothing stored";

        // Prefix 28, weight and three decimals read the value 01250 as 1.250, and 2 + 5 + 5 = 12
        // digits fits.
        w.edtScalePrefix->setText("28");
        w.cboScaleKind->setCurrentIndex(w.cboScaleKind->findData(int(ScaleValueKind::Weight)));
        w.edtScaleDec->setText("3");
        EXPECT_TRUE(w.lblScaleSample->text().contains("重量 1.250")) << w.lblScaleSample->text().toStdString();
        Shot(&w, "params-scale.png");
        w.btnSaveClick();
        EXPECT_EQ(messages.texts().back(), kParamsSavedText);
    }
    // The fields not set keep ScaleLayout's defaults, so the value length compared is the default
    // one.
    ScaleLayout expected;
    expected.prefix = "28";
    expected.codeDigits = 5;
    expected.kind = ScaleValueKind::Weight;
    expected.decimals = 3;
    EXPECT_EQ(LoadScaleLayout(), expected);
    {
        TfrmParams w;
        Messages::Recorder messages;
        EXPECT_EQ(w.edtScalePrefix->text(), "28");
        EXPECT_EQ(w.cboScaleKind->currentText(), "重量");
        // An empty prefix turns scale barcodes off: the sample says so, and after saving enabled()
        // is false.
        w.edtScalePrefix->clear(); // no scale labels
        EXPECT_EQ(w.lblScaleSample->text(), "（不识别条码秤条码）");
        w.btnSaveClick();
    }
    EXPECT_FALSE(LoadScaleLayout().enabled());
}

} // namespace

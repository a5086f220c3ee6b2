/*
 * Exercises the main window against a test database: captions and status bar, navigation built
 * from modules, menus and rights, items opening as pages or dialogs, page closing, help, stock
 * reorganisation and leaving the program, then the same window worked by keys alone. Test-only
 * window classes are registered by name so that menu rows can point at them, and
 * TfrmMainTestPage's static answer and counter let a test decide and count CanClosePage calls. The
 * fixture deletes the settings file before and after each test, resets those statics, and installs
 * a URL opener that only records URLs and reports success.
 */
#include "main/MainFrm.h"

#include "app/FormRegistry.h"
#include "app/InBase.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "lib/MyFun.h"
#include "masterdata/ModalDriver.h"
#include "pos/Check.h"
#include "pos/DjLs.h"
#include "pos/NewJe.h"
#include "pos/SelMember.h"
#include "support/TestDb.h"
#include "widgets/NavBar.h"
#include "widgets/NumberEdit.h"
#include "widgets/PickerEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Messages::Kind;

namespace {

// A work window whose answer to CanClosePage the test decides.
class TfrmMainTestPage final : public TfrmInBase {
  public:
    // The call is counted before the answer, so a test can see the page was asked even when it
    // throws.
    bool CanClosePage() override {
        ++asked;
        if (answer == Answer::Throw)
            throw std::runtime_error("关闭失败");
        return answer == Answer::Yes;
    }
    enum class Answer { Yes, No, Throw };
    // Static, so one answer and one count are shared by every instance; the window creates the
    // pages itself from their class name.
    static inline Answer answer = Answer::Yes;
    static inline int asked = 0;
};

// An empty dialog, used to check that rows with showtype MD open modally.
class TfrmMainTestDialog final : public QDialog {};

// Stands in for a bill window: counts how often a new bill was started.
class TfrmMainTestBill final : public TfrmInBase {
    Q_OBJECT
  public slots:
    // The new-bill test expects the window to reach this slot exactly once, when it opens the bill
    // page itself.
    void btnAppendClick() { ++appended; }

  public:
    static inline int appended = 0;
};

} // namespace

// Registering under these class names lets menus rows whose classname holds them open these
// windows.
REGISTER_FORM_CLASS(TfrmMainTestPage);
REGISTER_FORM_CLASS(TfrmMainTestDialog);

class MainFrmTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        // With the settings file removed, the saved group index starts out absent, which is the
        // NoFileOpensGroup1 case.
        QFile::remove(IniFilePath());
        TfrmMainTestPage::answer = TfrmMainTestPage::Answer::Yes;
        TfrmMainTestPage::asked = 0;
        // Captures this so that the URLs pile up in opened for the help test; returning true
        // reports success.
        TfrmMain::SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // Runs only when a test made a window; the yes-answering recorder lets the window's exit
        // question pass while it is destroyed.
        if (main) {
            Messages::Recorder yes(true); // let it close
            main.reset();
        }
        // An empty opener removes this fixture's lambda, so later tests do not see it.
        TfrmMain::SetUrlOpener({});
        QFile::remove(IniFilePath());
        TestDb::TearDown();
    }

    TfrmMain& makeMain() {
        main = std::make_unique<TfrmMain>();
        return *main;
    }
    // Menu rows of a module in use, in menuid order, as captions.
    QStringList menuCaptions(int moduleid) {
        // Reads what the navigation should show for one module: rows with flag 0, ordered by
        // menuid.
        Query q(dm->conn);
        q.setSql("select menuname from menus where moduleid=:m and flag=0 order by menuid");
        q.bind("m", moduleid);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).toString();
        return out;
    }
    QStringList itemCaptions(int group) {
        QStringList out;
        for (int item : main->nav->groupItems(group))
            out << main->nav->itemCaption(item);
        return out;
    }
    int groupOf(const QString& caption) {
        for (int g = 0; g < main->nav->groupCount(); ++g)
            if (main->nav->groupCaption(g) == caption)
                return g;
        // Returns -1 when no group caption matches.
        return -1;
    }
    int itemOf(const QString& caption) {
        for (int i = 0; i < main->nav->itemCount(); ++i)
            if (main->nav->itemCaption(i) == caption)
                return i;
        // Returns -1 when no item matches; tests use this to prove an item was left out.
        return -1;
    }
    // Inserts one menus row. menutype defaults to F, flag defaults to 0 (in use), and imageindex
    // is fixed at 7.
    void addMenu(int menuid, int moduleid, const QString& caption, const QString& cls,
                 const QString& showtype, const QString& menutype = QStringLiteral("F"), int flag = 0) {
        exec(
            "insert into menus (menuid, moduleid, menuname, classname, showtype, menutype, imageindex, flag) "
            "values (:id, :m, :n, :c, :s, :t, 7, :f)",
            {{"id", menuid},
             {"m", moduleid},
             {"n", caption},
             {"c", cls},
             {"s", showtype},
             {"t", menutype},
             {"f", flag}});
    }
    void clickItem(const QString& caption) {
        const int item = itemOf(caption);
        // An ASSERT inside a helper returns only from the helper, so a missing caption fails the
        // test while the caller goes on.
        ASSERT_GE(item, 0) << caption.toStdString();
        main->nav->itemButton(item)->click();
    }
    QStringList tabTexts() {
        QStringList out;
        for (int i = 0; i < main->pager1->count(); ++i)
            out << main->pager1->tabText(i);
        return out;
    }

    std::unique_ptr<TfrmMain> main;
    std::vector<QUrl> opened;
};

// The window starts maximised, the single home tab has no close button, and the status panels show
// the operator global, today's date and the DW parameter.
TEST_F(MainFrmTest, CaptionsHeaderHomePageAndStatusBar) {
    exec("update params set pvalue='幸福便利店' where pcode='DW'");
    CurOperName = QStringLiteral("admin");
    TfrmMain& m = makeMain();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Tallo进销存管理系统【V9.1.3】（Build 20141201）"));
    EXPECT_TRUE(m.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(m.imgHome->text(), QStringLiteral("系统首页"));
    EXPECT_EQ(m.imgHelp->text(), QStringLiteral("帮助主题"));
    EXPECT_EQ(m.imgExit->text(), QStringLiteral("退出系统"));
    EXPECT_EQ(m.lblTitle->text(), QStringLiteral("Tallo进销存管理系统"));
    EXPECT_EQ(m.lblEdition->text(), QStringLiteral("标准版"));
    EXPECT_EQ(m.lblSlogan->text(), QStringLiteral("简单、好用的进销存软件！"));
    ASSERT_EQ(m.pager1->count(), 1);
    EXPECT_EQ(m.pager1->tabText(0), QStringLiteral("系统首页"));
    EXPECT_EQ(m.pager1->tabBar()->tabButton(0, QTabBar::RightSide), nullptr); // no close button
    EXPECT_EQ(m.StatusPanels[0]->text(), QStringLiteral("操作员：admin"));
    EXPECT_EQ(m.StatusPanels[1]->text(),
              QStringLiteral("业务日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(m.StatusPanels[2]->text(), QStringLiteral("使用单位：幸福便利店"));
    const QStringList labels{m.imgKc->text(), m.imgPos->text(), m.imgCg->text(),
                             m.imgLs->text(), m.imgCb->text(),  m.imgLr->text()};
    EXPECT_EQ(labels, (QStringList{"库 存", "前台销售", "进货单", "销售日明细", "计算成本", "经营利润"}));
}

// Operator 001 gets every module as a visible group whatever rolelist holds: rolelist is emptied
// except for one row, and an added flag=1 item must still stay out. The help group is compared
// with its two fixed items and every other group with menuCaptions.
TEST_F(MainFrmTest, Operator001SeesEveryItemInUseWhateverRolelistHolds) {
    addMenu(1190, 11, QStringLiteral("停用的功能"), QStringLiteral("TfrmMainTestPage"), QStringLiteral("IN"),
            QStringLiteral("F"), /*flag=*/1);
    exec("delete from rolelist");
    exec("insert into rolelist (operno, menuid) values ('001', 1102)");
    TfrmMain& m = makeMain();

    Query modules(dm->conn);
    modules.setSql("select moduleid, modulename from modules order by moduleid");
    modules.open();
    // One group per modules row, in moduleid order, so the group index g follows the query row.
    ASSERT_EQ(m.nav->groupCount(), modules.recordCount());
    int g = 0;
    for (modules.first(); !modules.eof(); modules.next(), ++g) {
        const QString caption = modules.field(1).toString();
        SCOPED_TRACE(caption.toStdString());
        EXPECT_EQ(m.nav->groupCaption(g), caption);
        EXPECT_TRUE(m.nav->isGroupVisible(g));
        if (caption == QStringLiteral("系统帮助"))
            EXPECT_EQ(itemCaptions(g), (QStringList{"帮助主题", "关于"}));
        else
            EXPECT_EQ(itemCaptions(g), menuCaptions(modules.field(0).toInt()));
    }
    EXPECT_EQ(itemOf(QStringLiteral("停用的功能")), -1);
    for (QToolButton* b : {m.imgKc, m.imgPos, m.imgCg, m.imgLs, m.imgCb, m.imgLr})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

// Operator 002 holds rights 1102 and 1307, plus 1303, which is switched off; a row for 003 must
// not leak in. Only the modules of the two live rights and the help group are visible, each with
// one item.
TEST_F(MainFrmTest, AnOperatorWithTwoRightsSeesOnlyThoseAndNoEmptyGroup) {
    exec("insert into operator (operno, opername, pwd) values ('002', '张收银', '')");
    exec("insert into rolelist (operno, menuid) values ('002', 1102), ('002', 1307), ('003', 1101)");
    // A right on an item that is no longer in use shows nothing.
    exec("update menus set flag=1 where menuid=1303");
    exec("insert into rolelist (operno, menuid) values ('002', 1303)");
    CurOperNo = QStringLiteral("002");
    CurOperName = QStringLiteral("张收银");
    TfrmMain& m = makeMain();

    // The module names are read from the database rather than written out, so the test follows the
    // seed data.
    const QString posModule =
        scalar("select modulename from modules where moduleid=(select moduleid from menus "
               "where menuid=1102)")
            .toString();
    const QString kcModule =
        scalar("select modulename from modules where moduleid=(select moduleid from menus "
               "where menuid=1307)")
            .toString();
    QStringList visible;
    for (int g = 0; g < m.nav->groupCount(); ++g)
        if (m.nav->isGroupVisible(g))
            visible << m.nav->groupCaption(g);
    EXPECT_EQ(visible, (QStringList{posModule, kcModule, QStringLiteral("系统帮助")}));
    EXPECT_EQ(itemCaptions(groupOf(posModule)), QStringList{"前台销售"});
    EXPECT_EQ(itemCaptions(groupOf(kcModule)), QStringList{"库存数量查询"});

    // ItemObject maps a navigation item to its menus row: menuid, classname and showtype.
    const TMyItemObject* pos = m.ItemObject(itemOf(QStringLiteral("前台销售")));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->menuid, 1102);
    EXPECT_EQ(pos->classname, QStringLiteral("TfrmDjLs"));
    EXPECT_EQ(pos->showtype, QStringLiteral("IN"));
    EXPECT_EQ(m.ItemObject(itemOf(QStringLiteral("关于"))), nullptr); // help items have no record

    // Only the shortcuts of items he may use are on the home page.
    EXPECT_FALSE(m.imgPos->isHidden());
    EXPECT_FALSE(m.imgKc->isHidden());
    for (QToolButton* b : {m.imgCg, m.imgLs, m.imgCb, m.imgLr})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
}

// stored is the GroupIndex text written to the settings file; expanded is the index expected open,
// or -1 for none.
struct GroupIndexCase {
    const char* name;
    const char* stored; // nullptr: no settings file
    int expanded;
};

class MainFrmGroupIndex : public MainFrmTest, public ::testing::WithParamInterface<GroupIndexCase> {};

TEST_P(MainFrmGroupIndex, TheSavedGroupIsExpandedAndAllOthersCollapsed) {
    // With nullptr nothing is written, so the file stays absent as SetUp left it.
    if (GetParam().stored)
        WriteIniString("System", "GroupIndex", QString::fromLatin1(GetParam().stored));
    TfrmMain& m = makeMain();
    ASSERT_GT(m.nav->groupCount(), 3);
    EXPECT_EQ(m.nav->firstExpandedGroup(), GetParam().expanded);
    // At most one group may be open: the count is 1 for a valid index and 0 otherwise.
    int open = 0;
    for (int g = 0; g < m.nav->groupCount(); ++g)
        open += m.nav->isGroupExpanded(g);
    EXPECT_EQ(open, GetParam().expanded >= 0 ? 1 : 0);
}

// With no file, group 1 opens. 3 and 0 open as stored, while -1, an index past the last group such
// as 99, and text that is not a number all leave every group closed.
INSTANTIATE_TEST_SUITE_P(Values, MainFrmGroupIndex,
                         ::testing::Values(GroupIndexCase{"NoFileOpensGroup1", nullptr, 1},
                                           GroupIndexCase{"Saved3", "3", 3}, GroupIndexCase{"Saved0", "0", 0},
                                           GroupIndexCase{"MinusOne", "-1", -1},
                                           GroupIndexCase{"BeyondTheLast", "99", -1},
                                           GroupIndexCase{"NotANumber", "abc", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The groups act as an accordion: opening group 2 closes group 0, and clicking the open group
// again leaves none open, reported as -1.
TEST_F(MainFrmTest, OpeningAGroupClosesTheOthers) {
    TfrmMain& m = makeMain();
    m.nav->groupButton(0)->click();
    EXPECT_EQ(m.nav->firstExpandedGroup(), 0);
    m.nav->groupButton(2)->click();
    EXPECT_FALSE(m.nav->isGroupExpanded(0));
    EXPECT_TRUE(m.nav->isGroupExpanded(2));
    m.nav->groupButton(2)->click();
    EXPECT_EQ(m.nav->firstExpandedGroup(), -1);
}

// IN rows open a tab, and a second click only selects that tab; MD rows open modally. An
// unregistered class, an unknown task name with menutype T and the unknown showtype XX each do
// nothing and show no message.
TEST_F(MainFrmTest, ItemsOpenByShowTypeAndASecondClickOnlySwitchesToThePage) {
    addMenu(1190, 11, QStringLiteral("测试页"), QStringLiteral("TfrmMainTestPage"), QStringLiteral("IN"));
    addMenu(1191, 11, QStringLiteral("测试对话框"), QStringLiteral("TfrmMainTestDialog"),
            QStringLiteral("MD"));
    addMenu(1192, 11, QStringLiteral("未注册的窗口"), QStringLiteral("TfrmNotYetBuilt"),
            QStringLiteral("IN"));
    addMenu(1193, 11, QStringLiteral("未知任务"), QStringLiteral("NoSuchTask"), QStringLiteral("IN"),
            QStringLiteral("T"));
    addMenu(1194, 11, QStringLiteral("未知方式"), QStringLiteral("TfrmMainTestPage"), QStringLiteral("XX"));
    Messages::Recorder rec;
    TfrmMain& m = makeMain();

    clickItem(QStringLiteral("测试页"));
    ASSERT_EQ(m.pager1->count(), 2);
    // PageWindow gets the work window from a tab's widget; its tag carries the menuid, 1190.
    auto* page = qobject_cast<TfrmInBase*>(PageWindow(m.pager1->widget(1)));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tag(), 1190);
    EXPECT_EQ(m.pager1->tabText(1), QStringLiteral("测试页"));
    m.imgHome->click();
    EXPECT_EQ(m.pager1->currentIndex(), 0);
    clickItem(QStringLiteral("测试页"));
    EXPECT_EQ(m.pager1->count(), 2);
    EXPECT_EQ(m.pager1->currentIndex(), 1);
    EXPECT_EQ(PageWindow(m.pager1->widget(1)), page);

    bool modal = false;
    // The modal dialog blocks inside clickItem, so a zero-delay timer runs within the dialog's
    // event loop to check and close it; without it the call would not return.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        modal = dynamic_cast<TfrmMainTestDialog*>(w) != nullptr;
        if (w)
            w->close();
    });
    clickItem(QStringLiteral("测试对话框"));
    EXPECT_TRUE(modal);

    // None of these three may add a tab or raise a message.
    for (const char* caption : {"未注册的窗口", "未知任务", "未知方式"})
        clickItem(QString::fromUtf8(caption));
    EXPECT_EQ(tabTexts(), (QStringList{"系统首页", "测试页"}));
    EXPECT_TRUE(rec.shown().empty());
}

// With home plus three pages, the last tab current, closing tab 2 asks its page once, drops the
// tab and makes tab 1 current. The window is deleted later, so DeferredDelete events are flushed
// before the QPointer is checked.
TEST_F(MainFrmTest, ClosingTheSecondOfThreePagesActivatesTheFirstAndFreesTheWindow) {
    TfrmMain& m = makeMain();
    for (const char* c : {"页一", "页二", "页三"})
        ASSERT_NE(OpenPageForm("TfrmMainTestPage", QString::fromUtf8(c), 1), nullptr);
    EXPECT_NE(m.pager1->tabBar()->tabButton(2, QTabBar::RightSide), nullptr); // pages have close buttons
    QPointer<QWidget> second = PageWindow(m.pager1->widget(2));
    // Makes the last page current, so the tab being closed is not the current one.
    m.pager1->setCurrentIndex(3);

    // The tab's close button emits this signal, so emitting it directly stands for the click.
    emit m.pager1->tabCloseRequested(2); // the close button of "页二"
    EXPECT_EQ(TfrmMainTestPage::asked, 1);
    EXPECT_EQ(tabTexts(), (QStringList{"系统首页", "页一", "页三"}));
    EXPECT_EQ(m.pager1->currentIndex(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

// ClosePage returns false and keeps the tab when CanClosePage answers no or throws, and the
// exception's text is shown as an error. Index 0, the home page, is refused as well.
TEST_F(MainFrmTest, APageStaysOpenWhenItsWindowRefusesOrFails) {
    TfrmMain& m = makeMain();
    OpenPageForm("TfrmMainTestPage", "页一", 1);
    OpenPageForm("TfrmMainTestPage", "页二", 1);

    TfrmMainTestPage::answer = TfrmMainTestPage::Answer::No;
    EXPECT_FALSE(m.ClosePage(2));
    EXPECT_EQ(m.pager1->count(), 3);
    EXPECT_EQ(m.pager1->currentIndex(), 2);

    Messages::Recorder rec;
    TfrmMainTestPage::answer = TfrmMainTestPage::Answer::Throw;
    EXPECT_FALSE(m.ClosePage(2));
    EXPECT_EQ(m.pager1->count(), 3);
    EXPECT_EQ(rec.shown(), (std::vector<Messages::Shown>{{Kind::Error, "错误", "关闭失败"}}));

    EXPECT_FALSE(m.ClosePage(0)); // the home page never closes
    EXPECT_EQ(m.pager1->count(), 3);
}

// The help item and the header button both open the same local file beside the program, caught by
// the recording opener. About opens a modal box, which the timer reads and closes before clickItem
// returns.
TEST_F(MainFrmTest, HelpTopicsOpensTheManualBesideTheProgramAndAboutShowsTheAboutBox) {
    TfrmMain& m = makeMain();
    clickItem(QStringLiteral("帮助主题"));
    m.imgHelp->click();
    const QUrl manual = QUrl::fromLocalFile(QDir(AppDir()).filePath(QStringLiteral("帮助文档.html")));
    EXPECT_EQ(opened, (std::vector<QUrl>{manual, manual}));

    QString title;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            title = w->windowTitle();
            w->close();
        }
    });
    clickItem(QStringLiteral("关于"));
    EXPECT_EQ(title, QStringLiteral("关于..."));
}

TEST_F(MainFrmTest, NewBillTaskStartsABillOnlyInAPageItOpensItself) {
    // The current registration is kept so that it can be put back at the end.
    const FormFactory saved = FindFormClass("TfrmDjCg");
    // The purchase-bill class is swapped for TfrmMainTestBill for this test only.
    RegisterFormClass("TfrmDjCg", [] { return new TfrmMainTestBill; });
    TfrmMainTestBill::appended = 0;
    TfrmMain& m = makeMain();

    // The shortcut opens the page for menuid 1101 and starts one bill. The navigation item for the
    // same task then only switches to that tab, so appended stays at 1.
    m.imgCg->click(); // home-page shortcut
    ASSERT_EQ(tabTexts(), (QStringList{"系统首页", "进货单"}));
    EXPECT_EQ(qobject_cast<TfrmInBase*>(PageWindow(m.pager1->widget(1)))->tag(), 1101);
    EXPECT_EQ(TfrmMainTestBill::appended, 1);
    m.imgHome->click();
    clickItem(QStringLiteral("进货单")); // navigation item of the same task
    EXPECT_EQ(m.pager1->count(), 2);
    EXPECT_EQ(m.pager1->currentIndex(), 1);
    EXPECT_EQ(TfrmMainTestBill::appended, 1); // the bill being entered is left alone

    // Puts the registry back; if no class was registered before, the name is removed instead.
    if (saved)
        RegisterFormClass("TfrmDjCg", saved);
    else
        UnregisterFormClass("TfrmDjCg");
}

// Seeds two purchase bills (type 101) and one retail bill (type 203) with a damaged bala. A1's
// purchase count is 30 where the bills add up to 15, and B2 has no row at all.
class StockReorganisation : public MainFrmTest {
  protected:
    void SetUp() override {
        MainFrmTest::SetUp();
        exec("insert into goods (spno, spname) values ('A1', '可乐'), ('B2', '饼干')");
        exec("insert into djm (pid, djtype, djno, djdate, psn_dj) values "
             "(1, '101', 'CG000001', '2024-03-01 00:00:00', 'admin'), "
             "(2, '101', 'CG000002', '2024-03-02 00:00:00', 'admin'), "
             "(3, '203', 'LS00000001', '2024-03-02 10:15:00', 'admin')");
        exec(
            "insert into djd (pid, xh, spno, sl, price, je) values "
            "(1, 1, 'A1', 10, 2, 20), (2, 1, 'A1', 5, 2, 10), (2, 2, 'B2', 4, 3, 12), (3, 1, 'A1', 3, 3, 9)");
        // Damaged: A1's purchases posted twice; B2 was never posted.
        exec("insert into bala (spno, qcsl, qcje, grsl, lssl) values ('A1', 7, 14, 30, 3)");
    }
    // Reads one column of one bala row; the column name is formatted into the SQL and spno is
    // bound.
    QVariant bala(const char* spno, const char* column) {
        return scalar(QStringLiteral("select %1 from bala where spno=:s").arg(QLatin1String(column)),
                      {{"s", QString::fromLatin1(spno)}});
    }
};

// A recorder built with false answers the confirmation no: one question is shown, bala is
// unchanged and no tab opens.
TEST_F(StockReorganisation, AnsweringNoChangesNothing) {
    TfrmMain& m = makeMain();
    Messages::Recorder rec(false);
    clickItem(QStringLiteral("库存整理"));
    EXPECT_EQ(rec.shown(),
              (std::vector<Messages::Shown>{{Kind::Question, "询问", "确认要进行库存整理吗？"}}));
    EXPECT_EQ(bala("A1", "grsl").toDouble(), 30);
    EXPECT_EQ(count("bala"), 1);
    EXPECT_EQ(m.pager1->count(), 1);
}

// Purchases recount to 10 + 5 = 15 for A1 and 4 for B2, and sales to 3. The opening qcsl 7 and
// qcje 14 stay as they were, and the messages are the question, then success.
TEST_F(StockReorganisation, RecountsEveryCounterFromTheStoredBillsAndKeepsTheOpeningBalance) {
    makeMain();
    Messages::Recorder rec(true);
    clickItem(QStringLiteral("库存整理"));
    EXPECT_EQ(rec.texts(), (std::vector<QString>{"确认要进行库存整理吗？", "整理成功"}));
    EXPECT_EQ(rec.shown().back().caption, QStringLiteral("提示"));
    EXPECT_EQ(bala("A1", "grsl").toDouble(), 15);
    EXPECT_EQ(bala("A1", "lssl").toDouble(), 3);
    EXPECT_EQ(bala("A1", "qcsl").toDouble(), 7);
    EXPECT_EQ(bala("A1", "qcje").toDouble(), 14);
    EXPECT_EQ(bala("B2", "grsl").toDouble(), 4);
}

TEST_F(StockReorganisation, AFailureRollsEverythingBackAndSaysWhy) {
    // The trigger makes every bala update abort with its own text, so the reorganisation fails
    // partway and that text must appear in the error.
    exec("create trigger bala_locked before update on bala begin select raise(abort, '库存表已锁定'); end");
    makeMain();
    Messages::Recorder rec(true);
    clickItem(QStringLiteral("库存整理"));
    ASSERT_EQ(rec.shown().size(), 2u);
    EXPECT_EQ(rec.shown()[1].kind, Kind::Error);
    EXPECT_EQ(rec.shown()[1].caption, QStringLiteral("错误"));
    EXPECT_TRUE(rec.shown()[1].text.startsWith(QStringLiteral("整理失败(")));
    EXPECT_TRUE(rec.shown()[1].text.contains(QStringLiteral("库存表已锁定")))
        << rec.shown()[1].text.toStdString();
    EXPECT_TRUE(rec.shown()[1].text.endsWith(QStringLiteral(")")));
    EXPECT_EQ(count("bala"), 1); // B2's new row went with the rollback
    EXPECT_EQ(bala("A1", "grsl").toDouble(), 30);
    // No transaction is left open after the failure.
    EXPECT_FALSE(dm->conn.inTransaction());
}

// Answering no makes close() return false and keeps the window visible, yet GroupIndex is already
// written as 4. After collapseAll, a yes closes the window and writes -1.
TEST_F(MainFrmTest, AnsweringNoToTheExitQuestionKeepsTheWindowAndTheOpenGroupIsSavedEitherWay) {
    TfrmMain& m = makeMain();
    m.show();
    m.nav->setGroupExpanded(4, true);
    {
        Messages::Recorder rec(false);
        EXPECT_FALSE(m.close());
        EXPECT_EQ(rec.shown(), (std::vector<Messages::Shown>{{Kind::Question, "询问", "确认要退出吗？"}}));
    }
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(ReadIniString("System", "GroupIndex", "none"), QStringLiteral("4"));

    m.nav->collapseAll();
    Messages::Recorder rec(true);
    EXPECT_TRUE(m.close());
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(ReadIniString("System", "GroupIndex", "none"), QStringLiteral("-1"));
}

// Once the toggle has collapsed the side panel, SetNavCollapsed(false) must give the splitter's
// first pane back exactly the width measured before.
TEST_F(MainFrmTest, TheSidePanelCollapsesAndComesBackAtItsWidth) {
    TfrmMain& m = makeMain();
    m.setWindowState(Qt::WindowNoState);
    m.resize(1366, 768);
    m.show();
    const int width = m.RzSizePanel1->width();
    ASSERT_GT(width, 100);
    m.btnNavToggle->click();
    EXPECT_TRUE(m.NavCollapsed());
    m.SetNavCollapsed(false);
    EXPECT_FALSE(m.NavCollapsed());
    EXPECT_EQ(m.splitter->sizes().value(0), width);
}

// ---- the main window without a mouse ----------------------------------------------

class MainFrmKeys : public MainFrmTest {
  protected:
    // Shows and activates the window and runs pending events, so the initial focus is in place
    // before the first key.
    TfrmMain& showMain() {
        TfrmMain& m = makeMain();
        m.show();
        QApplication::setActiveWindow(&m);
        QApplication::processEvents();
        return m;
    }
    // A key to whatever has the focus, as the keyboard sends it (after what
    // the event loop has pending, such as activating the window again when a
    // dialog closed).
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QApplication::processEvents();
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr) << "nothing has the focus";
        // The key arrives as an int and is cast back to Qt::Key for QTest.
        QTest::keyClick(f, Qt::Key(key), mods);
    }
    // keyClicks sends each character as its own key press, the way a scanner types.
    static void type(const QString& text) {
        QApplication::processEvents();
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClicks(f, text);
    }
    // Up to the top of the navigation, then Down until target has the focus.
    static void moveTo(QWidget* target) {
        // Up is pressed until the focus stops moving, at most 80 times, which reaches the top;
        // Down then runs at most 80 times, and a target never reached fails the ASSERT.
        for (int i = 0; i < 80; ++i) {
            QWidget* before = QApplication::focusWidget();
            press(Qt::Key_Up);
            if (QApplication::focusWidget() == before)
                break;
        }
        for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
            press(Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), target);
    }
    // Two goods with retail and member prices, a member type, member 8800001, payment type WX on
    // hotkey F5, and print mode 0 in the settings.
    void addShop() {
        exec("insert into goods(spno, spname, spdw, barcode, lsprice, vipprice) values"
             "('1001', '矿泉水', '瓶', '6901001', 2.5, 2), ('2002', '面包', '个', '6902002', 6, 5)");
        exec("insert into membertype(typeno, typename, zktype, zkd, jftype, jfrate) "
             "values('01', '金卡', 'VIP', 1, 'JE', 1)");
        exec("insert into member(membercode, membername, typeno, qcscore, state) values('8800001', '张三', '01', 0, '正常')");
        exec("insert into sktype(skno, skname, xh, shift, hotkey, stopflag, jfflag, zlflag, btnflag, sysflag) "
             "values('WX', '微信支付', 3, '', 'F5', 'F', 'F', 'T', 'T', 'F')");
        WriteIniString("Print", "Mode", "0");
    }
};

// Arrow keys move across the shortcut grid and stop at its edges; the sales shortcut holds the
// focus first.
TEST_F(MainFrmKeys, HomeShortcutsTakeTheFocusAndArrowsMoveBetweenThem) {
    TfrmMain& m = showMain();
    EXPECT_EQ(QApplication::focusWidget(), m.imgPos) << "the first shortcut of the grid";
    press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), m.imgCg);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), m.imgCb);
    press(Qt::Key_Down); // no row below: stays
    EXPECT_EQ(QApplication::focusWidget(), m.imgCb);
    press(Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), m.imgLs);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), m.imgPos);
    press(Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), m.imgPos);

    // Space opens the focused shortcut; Ctrl+W closes the page and the home page
    // has the focus again.
    press(Qt::Key_Space);
    ASSERT_EQ(m.pager1->count(), 2);
    EXPECT_EQ(m.pager1->tabText(1), "前台销售");
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(m.pager1->count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), m.imgPos);
}

// F10 puts the focus in the navigation. moveTo walks with arrows to the sales group, Return opens
// it if closed, and Return on the item opens the till with the focus in its input. The opened page
// leaves the navigation folded; F10 unfolds it with the focus there, and F10 again returns the
// focus to the page.
TEST_F(MainFrmKeys, F10ReachesTheNavigationWhereArrowsAndEnterWork) {
    TfrmMain& m = showMain();
    press(Qt::Key_F10);
    ASSERT_TRUE(m.nav->isAncestorOf(QApplication::focusWidget()));
    // To the header of the sales group, open it, then down to its item and Enter.
    int group = -1;
    // Finds the group holding the sales item; if several held it, the last one would be kept.
    for (int g = 0; g < m.nav->groupCount(); ++g)
        if (m.nav->groupItems(g).contains(itemOf("前台销售")))
            group = g;
    ASSERT_GE(group, 0);
    moveTo(m.nav->groupButton(group));
    if (!m.nav->isGroupExpanded(group))
        press(Qt::Key_Return);
    EXPECT_TRUE(m.nav->isGroupExpanded(group));
    moveTo(m.nav->itemButton(itemOf("前台销售")));
    press(Qt::Key_Return);
    ASSERT_EQ(m.pager1->count(), 2);
    auto* page = qobject_cast<TfrmDjLs*>(PageWindow(m.pager1->widget(1)));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), page->edtInput);
    // F10 from the page opens the folded navigation; F10 again is back in the page.
    EXPECT_TRUE(m.NavCollapsed());
    press(Qt::Key_F10);
    EXPECT_FALSE(m.NavCollapsed());
    EXPECT_TRUE(m.nav->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_F10);
    EXPECT_EQ(QApplication::focusWidget(), page->edtInput);
}

// The till driven from the main window by keys only: the page opened from the
// home page, items scanned at once, a member attached, the shop's WeChat payment
// taken, the sale saved, the page closed with an unpaid sale after a question.
TEST_F(MainFrmKeys, TheTillRunsFromTheHomePageByKeysAlone) {
    // Goods, member and payment type must exist before the window opens the till.
    addShop();
    TfrmMain& m = showMain();
    ModalDriver driver;
    Messages::Recorder messages;

    ASSERT_EQ(QApplication::focusWidget(), m.imgPos);
    press(Qt::Key_Return); // Enter on the focused shortcut
    ASSERT_EQ(m.pager1->count(), 2);
    auto* till = qobject_cast<TfrmDjLs*>(PageWindow(m.pager1->widget(1)));
    ASSERT_NE(till, nullptr);
    // A scanner types at once into whatever has the focus.
    type("6901001");
    // Keypad Enter adds a line like Return does.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    type("6902002");
    press(Qt::Key_Return);
    type("1001");
    press(Qt::Key_Return);
    // Three lines at retail prices: 2.5 + 6 + 2.5 = 11.
    ASSERT_EQ(till->sale.lineCount(), 3);
    EXPECT_EQ(till->sale.hjje(), 11);

    // The driver handles the next modal dialog of that type with the lambda. Here * opens the
    // member picker, and the member's prices make 2 + 5 + 2 = 9.
    driver.expect<TfrmSelMember>([](TfrmSelMember& d) {
        QTest::keyClicks(d.edt, "8800001");
        QTest::keyClick(d.edt, Qt::Key_Return);
    });
    press(Qt::Key_Asterisk);
    EXPECT_EQ(till->edtMCode->text(), "8800001");
    EXPECT_EQ(till->sale.hjje(), 9) << "the member's prices";

    // The expectations are nested: inside the payment dialog, F5 picks WX and opens the amount
    // dialog, which accepts its preset 9.00 on Return.
    driver.expect<TfrmCheck>([&driver](TfrmCheck& d) {
        EXPECT_EQ(d.lblYs->text(), "9.00");
        driver.expect<TfrmNewJe>([](TfrmNewJe& j) {
            EXPECT_EQ(j.lblYsje->text(), "9.00");
            QTest::keyClick(j.edtInput, Qt::Key_Return); // the amount due, as preset
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    });
    press(Qt::Key_Plus);
    // done() reports that every expected dialog was seen.
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(messages.texts().empty());
    // One payment row of WX 9.0, the member on the bill, and a member score of 9.
    EXPECT_EQ(scalar("select group_concat(skno || ':' || skje) from djsk").toString(), "WX:9.0");
    EXPECT_EQ(scalar("select membercode from djm").toString(), "8800001");
    EXPECT_DOUBLE_EQ(scalar("select hjscore from member").toDouble(), 9);
    EXPECT_TRUE(till->sale.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), till->edtInput);

    // The next customer's item, then the page is closed: asked first, No keeps it.
    type("2002");
    press(Qt::Key_Return);
    // answerNext decides the next question: false keeps the page, true closes it. The unpaid line
    // never reaches djm, which still holds one bill.
    messages.answerNext(false);
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), std::vector<QString>{kAskCloseUnpaidText});
    EXPECT_EQ(m.pager1->count(), 2);
    messages.answerNext(true);
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(m.pager1->count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), m.imgPos);
    EXPECT_EQ(count("djm"), 1);
}

// With an unpaid line on the till, the exit question names the page; answering no keeps the window
// visible.
TEST_F(MainFrmKeys, LeavingTheProgramWithAnUnpaidSaleSaysSo) {
    addShop();
    TfrmMain& m = showMain();
    press(Qt::Key_Return);
    type("1001");
    press(Qt::Key_Return);
    {
        Messages::Recorder no(false);
        EXPECT_FALSE(m.close());
        EXPECT_EQ(no.shown(), (std::vector<Messages::Shown>{
                                  {Kind::Question, "询问", "前台销售有尚未结账的单据，确认要退出吗？"}}));
    }
    EXPECT_TRUE(m.isVisible());
}

// Pictures of the main window worked by keys, for a person to look at: written
// only when TALLO_SHOT_DIR names a folder.
TEST_F(MainFrmKeys, ShotsOfTheKeyboardFocus) {
    const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
    // GTEST_SKIP ends the test body here when no folder is given.
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLO_SHOT_DIR not set";
    TfrmMain& m = showMain();
    // A fixed size gives comparable pictures. Right shows the focus on the home page, and F10 then
    // Down show it in the navigation.
    m.setWindowState(Qt::WindowNoState);
    m.resize(1366, 768);
    press(Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_TRUE(m.grab().save(QDir(dir).filePath("main_home_focus.png")));
    press(Qt::Key_F10);
    press(Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_TRUE(m.grab().save(QDir(dir).filePath("main_nav_focus.png")));
}

#include "MainFrmTest.moc"

/*
 * The main window of the program: a header with home, help and exit buttons, a side navigation
 * panel filled from the modules and menus tables, and a tab widget whose fixed first page is a
 * grid of six shortcut buttons. Each navigation item index maps to a TMyItemObject in m_items. A
 * click dispatches it to RunTask, OpenPageForm or ShowModalForm, and items without a record are
 * help entries. Keys first reach FormKeyDown through a KeyPreview, which moves the focus over
 * shortcuts and navigation. Closing asks for confirmation, naming any pending page work, and saves
 * the open group for the next BuildNav.
 */
#include "main/MainFrm.h"

#include "app/Application.h"
#include "app/FormRegistry.h"
#include "app/InBase.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "app/Style.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/CbFun.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "widgets/KeyNav.h"
#include "widgets/NavBar.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QSplitter>
#include <QStringList>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The one main window: the constructor sets it, and the destructor clears it only while it still
// points to that window.
TfrmMain* frmMain = nullptr;

namespace {

const QString kHelpGroup = QStringLiteral("系统帮助");
const QString kHelpTopics = QStringLiteral("帮助主题");
const QString kAbout = QStringLiteral("关于");
constexpr int kHelpImage = 2;

// A function-local static shared by every window; SetUrlOpener replaces it, and by default it
// opens URLs through QDesktopServices.
TfrmMain::UrlOpener& urlOpener() {
    static TfrmMain::UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Runs a user action; an error it lets through goes to the application-wide
// handler, as any error that escapes an event handler does.
template <typename F> void guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // Only std::exception-derived errors are caught here; anything else keeps propagating.
        HandleApplicationException(e);
    }
}

} // namespace

// The order matters: the splitter must exist before buildPages parents pager1 to it, pnlBk must
// exist before its stylesheet is set, and the status panels must exist before the guarded block
// writes them.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tallo进销存管理系统【V9.1.3】（Build 20141201）"));
    setWindowIcon(TalloIcon(QStringLiteral("app")));
    setMinimumSize(1000, 640);
    resize(1366, 768);
    // Starts maximized; the resize above is the geometry used when the window is restored.
    setWindowState(Qt::WindowMaximized);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    buildHeader();
    layout->addWidget(pnlTop);

    // Holds the navigation panel at index 0 and the pages at index 1; children may collapse, so
    // the panel can reach zero width.
    splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(true);
    splitter->setHandleWidth(5);
    layout->addWidget(splitter, 1);

    RzSizePanel1 = new QWidget(splitter);
    RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
    RzSizePanel1->setMinimumWidth(170);
    auto* side = new QVBoxLayout(RzSizePanel1);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    auto* navTitle = new QLabel(QStringLiteral("功能导航（F10）"), RzSizePanel1);
    navTitle->setObjectName(QStringLiteral("lblNavTitle"));
    side->addWidget(navTitle);
    nav = new NavBar(RzSizePanel1);
    nav->setSingleExpand(true);
    side->addWidget(nav, 1);
    // The click goes through guarded, so a database error raised while opening a form reaches the
    // application handler instead of escaping the slot.
    connect(nav, &NavBar::itemClicked, this, [this](int index) { guarded([&] { NavItemClick(index); }); });

    // Creates pager1, pageHome, pnlBk and the six shortcut buttons, which the splitter and the
    // stylesheets below need.
    buildPages();
    splitter->addWidget(RzSizePanel1);
    splitter->addWidget(pager1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Only the navigation panel can collapse; NavCollapsed relies on this by reading just the
    // width of index 0.
    splitter->setCollapsible(1, false);
    // 1366 matches the width given to resize above, so the pages take what the panel leaves.
    splitter->setSizes({m_navWidth, 1366 - m_navWidth});

    buildStatusBar();
    // Registers pager1 as the page control; the destructor unregisters it only if it is still the
    // registered one.
    SetPageControl(pager1);

    // The window works without a mouse: the home page's shortcuts take the focus,
    // arrows move between them, F10 reaches the navigation. Page windows see
    // their keys first (their previews are installed later). The focused
    // shortcut or item shows it.
    pnlBk->setStyleSheet(QStringLiteral("QToolButton[shortcutButton=\"true\"]:focus {"
                                        " border: 2px solid #2b7fc7; border-radius: 10px; background: #e2eefa; }"));
    RzSizePanel1->setStyleSheet(QStringLiteral("QToolButton#navItem:focus {"
                                               " color: #0f4a82; border-left: 3px solid #2b7fc7;"
                                               " background: #e3eefa; }"));
    // FormKeyDown returns true for the keys it handled.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return FormKeyDown(e, target); });
    connect(pager1, &QTabWidget::currentChanged, this, [this](int index) {
        // Returning to the home tab puts the focus on the first enabled shortcut.
        if (index == 0)
            FocusHome();
    });

    // Creation, in order: navigation, rights of the shortcuts, status bar.
    // A database error here is shown and the window still comes up.
    guarded([this] {
        BuildNav();
        applyShortcutRights();
        // The operator panel is only filled here; ReloadFromDatabase refreshes the unit panel but
        // not this one.
        StatusPanels[0]->setText(QStringLiteral("操作员：") + CurOperName);
        StatusPanels[1]->setText(QStringLiteral("业务日期：") +
                                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        StatusPanels[2]->setText(QStringLiteral("使用单位：") + GetParamValue(QStringLiteral("DW")));
    });
}

TfrmMain::~TfrmMain() {
    if (PageControl() == pager1)
        SetPageControl(nullptr);
    if (frmMain == this)
        frmMain = nullptr;
}

// An empty opener restores the QDesktopServices default instead of leaving a call with no target.
void TfrmMain::SetUrlOpener(UrlOpener opener) {
    urlOpener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// The help document is a file in the application directory, opened as a local-file URL by
// HelpClick.
QString TfrmMain::HelpDocumentPath() {
    return QDir(AppDir()).filePath(QStringLiteral("帮助文档.html"));
}

// ---- building the window ------------------------------------------------------

void TfrmMain::buildHeader() {
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(pnlTop);
    h->setContentsMargins(18, 8, 12, 8);
    h->setSpacing(14);

    auto* logo = new QLabel(pnlTop);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(TalloIcon(QStringLiteral("app")).pixmap(48, 48));
    h->addWidget(logo);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    lblTitle = new QLabel(QStringLiteral("Tallo进销存管理系统"), pnlTop);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblEdition = new QLabel(QStringLiteral("标准版"), pnlTop);
    lblEdition->setObjectName(QStringLiteral("lblEdition"));
    titleRow->addWidget(lblTitle);
    titleRow->addWidget(lblEdition, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    lblSlogan = new QLabel(QStringLiteral("简单、好用的进销存软件！"), pnlTop);
    lblSlogan->setObjectName(QStringLiteral("lblSlogan"));
    titles->addWidget(lblSlogan);
    h->addLayout(titles, 1);

    // Gives every header button one style; the headerButton property lets stylesheets select these
    // buttons.
    auto headerButton = [this, h](const QString& name, const QString& text, const QString& icon) {
        auto* b = new QToolButton(pnlTop);
        b->setObjectName(name);
        b->setProperty("headerButton", true);
        b->setText(text);
        b->setIcon(TalloIcon(icon));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(78);
        h->addWidget(b);
        return b;
    };
    imgHome = headerButton(QStringLiteral("imgHome"), QStringLiteral("系统首页"), QStringLiteral("home"));
    imgHelp = headerButton(QStringLiteral("imgHelp"), QStringLiteral("帮助主题"), QStringLiteral("help"));
    imgExit = headerButton(QStringLiteral("imgExit"), QStringLiteral("退出系统"), QStringLiteral("exit"));
    // setCurrentIndex(0) fires currentChanged only when another tab was current, so the focus is
    // moved explicitly as well.
    connect(imgHome, &QToolButton::clicked, this, [this] {
        pager1->setCurrentIndex(0);
        FocusHome();
    });
    connect(imgHelp, &QToolButton::clicked, this, [this] { HelpClick(kHelpTopics); });
    // Exit goes through close, so closeEvent still asks for confirmation and saves the open group.
    connect(imgExit, &QToolButton::clicked, this, &QWidget::close);
}

QToolButton* TfrmMain::makeShortcut(const QString& name, int menuid, const QString& label,
                                    const QIcon& icon) {
    // pnlBk must already exist: buildPages creates it before calling this.
    auto* b = new QToolButton(pnlBk);
    b->setObjectName(name);
    b->setProperty("shortcutButton", true);
    // The tag holds the menu id; applyShortcutRights checks it with HasRight and shortcutClick
    // passes it on as menuid.
    b->setProperty("tag", menuid);
    b->setText(label);
    b->setIcon(icon);
    b->setIconSize(QSize(56, 56));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(150, 124);
    b->setFocusPolicy(Qt::StrongFocus);
    connect(b, &QToolButton::clicked, this, [this, b] { guarded([&] { shortcutClick(b); }); });
    return b;
}

void TfrmMain::buildPages() {
    pager1 = new QTabWidget(splitter);
    pager1->setObjectName(QStringLiteral("pager1"));
    // Every close request goes through ClosePage, which refuses the home page and asks the page's
    // window.
    pager1->setTabsClosable(true);
    pager1->setMovable(false);
    pager1->setUsesScrollButtons(true);
    pager1->setDocumentMode(true);
    pager1->setElideMode(Qt::ElideNone);
    connect(pager1, &QTabWidget::tabCloseRequested, this, [this](int index) { ClosePage(index); });

    btnNavToggle = new QToolButton(pager1);
    btnNavToggle->setObjectName(QStringLiteral("btnNavToggle"));
    btnNavToggle->setIcon(TalloIcon(QStringLiteral("sidebar")));
    btnNavToggle->setToolTip(QStringLiteral("显示/隐藏功能导航"));
    btnNavToggle->setAutoRaise(true);
    connect(btnNavToggle, &QToolButton::clicked, this, [this] { SetNavCollapsed(!NavCollapsed()); });
    pager1->setCornerWidget(btnNavToggle, Qt::TopLeftCorner);

    btnPageList = new QToolButton(pager1);
    btnPageList->setObjectName(QStringLiteral("btnPageList"));
    btnPageList->setIcon(TalloIcon(QStringLiteral("pagelist")));
    btnPageList->setToolTip(QStringLiteral("已打开的页面"));
    btnPageList->setAutoRaise(true);
    btnPageList->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnPageList);
    menu->setObjectName(QStringLiteral("mnuPageList"));
    btnPageList->setMenu(menu);
    // The list is rebuilt each time the menu opens, so it always shows the tabs present at that
    // moment.
    connect(menu, &QMenu::aboutToShow, this, &TfrmMain::fillPageList);
    pager1->setCornerWidget(btnPageList, Qt::TopRightCorner);

    pageHome = new QWidget;
    pageHome->setObjectName(QStringLiteral("pageHome"));
    pageHome->setAttribute(Qt::WA_StyledBackground);
    // Stretching rows and columns 0 and 2 keeps pnlBk centred in cell (1,1) at any page size.
    auto* center = new QGridLayout(pageHome);
    center->setRowStretch(0, 1);
    center->setRowStretch(2, 1);
    center->setColumnStretch(0, 1);
    center->setColumnStretch(2, 1);

    pnlBk = new QWidget(pageHome);
    pnlBk->setObjectName(QStringLiteral("pnlBk"));
    pnlBk->setAttribute(Qt::WA_StyledBackground);
    auto* bk = new QVBoxLayout(pnlBk);
    bk->setContentsMargins(36, 26, 36, 34);
    bk->setSpacing(18);
    auto* welcome = new QLabel(QStringLiteral("常用功能"), pnlBk);
    welcome->setObjectName(QStringLiteral("lblHomeTitle"));
    bk->addWidget(welcome);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridShortcuts"));
    grid->setHorizontalSpacing(22);
    grid->setVerticalSpacing(22);
    imgKc = makeShortcut(QStringLiteral("imgKc"), 1307, QStringLiteral("库 存"), NavImage(24));
    imgPos = makeShortcut(QStringLiteral("imgPos"), 1102, QStringLiteral("前台销售"), NavImage(13));
    imgCg = makeShortcut(QStringLiteral("imgCg"), 1101, QStringLiteral("进货单"), NavImage(12));
    imgLs = makeShortcut(QStringLiteral("imgLs"), 1103, QStringLiteral("销售日明细"), NavImage(14));
    imgCb = makeShortcut(QStringLiteral("imgCb"), 1202, QStringLiteral("计算成本"), NavImage(16));
    imgLr = makeShortcut(QStringLiteral("imgLr"), 1309, QStringLiteral("经营利润"), NavImage(26));
    // The grid order differs from creation order: index i goes to row i/3, column i%3, so imgKc at
    // index 2 sits at (0,2) and imgLs at index 3 at (1,0). shortcutOrder uses the same order, so
    // arrow steps of 1 and 3 move by column and by row.
    const QList<QToolButton*> buttons{imgPos, imgCg, imgKc, imgLs, imgCb, imgLr};
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], i / 3, i % 3);
    bk->addLayout(grid);
    center->addWidget(pnlBk, 1, 1);

    pager1->addTab(pageHome, TalloIcon(QStringLiteral("home-tab")), QStringLiteral("系统首页"));
    // The home page cannot be closed.
    pager1->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    pager1->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
}

void TfrmMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // Three panels: operator, business date and using unit; only the third stretches and it is the
    // widest at 320.
    const char* names[3] = {"lblOperator", "lblBizDate", "lblUnit"};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setObjectName(QString::fromLatin1(names[i]));
        StatusPanels[i]->setMinimumWidth(i == 2 ? 320 : 200);
        bar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
}

// Operator "001" keeps all six shortcuts as buildPages laid them out.
void TfrmMain::applyShortcutRights() {
    if (CurOperNo == QLatin1String("001"))
        return;
    // An operator sees only the shortcuts of the items he may use, packed
    // together in their order; without any, the panel is not shown.
    auto* grid = pnlBk->findChild<QGridLayout*>(QStringLiteral("gridShortcuts"));
    // Counts the shown buttons and gives each its packed cell; if only imgCg and imgLs are
    // allowed, they land at (0,0) and (0,1).
    int shown = 0;
    for (QToolButton* b : {imgPos, imgCg, imgKc, imgLs, imgCb, imgLr}) {
        const bool right = HasRight(b->property("tag").toInt());
        b->setVisible(right);
        // Every button leaves the grid, allowed or not, so the allowed ones can be re-added in
        // order with no gaps.
        grid->removeWidget(b);
        if (right) {
            grid->addWidget(b, shown / 3, shown % 3);
            ++shown;
        }
    }
    pnlBk->setVisible(shown > 0);
}

// ---- navigation -----------------------------------------------------------------

void TfrmMain::BuildNav() {
    // Clearing both keeps nav item indices and m_items in step when the navigation is rebuilt by
    // ReloadFromDatabase.
    nav->clear();
    m_items.clear();

    const bool allRights = CurOperNo == QLatin1String("001");
    // Two shared queries are needed because modules stays open while menus is re-run once for each
    // module.
    Query& modules = dmMain->qryExec;
    Query& menus = dmMain->qryExec2;
    modules.setSql(QStringLiteral("select * from modules order by moduleid"));
    modules.open();
    for (modules.first(); !modules.eof(); modules.next()) {
        const QString caption = modules.fieldText(QStringLiteral("modulename"));
        const int group =
            nav->addGroup(caption, NavImage(modules.field(QStringLiteral("imageindex")).toInt()));
        // The help group gets two fixed items and no records; their m_items entries stay empty,
        // which NavItemClick reads as a help entry.
        if (caption == kHelpGroup) {
            for (const QString& help : {kHelpTopics, kAbout}) {
                const int item = nav->addItem(group, help, NavImage(kHelpImage));
                // addItem returns an index across all groups, so m_items grows to cover it and
                // stays indexable by any item.
                m_items.resize(item + 1);
            }
        } else {
            // Only menus with flag 0 are listed; other operators are further limited to the menu
            // ids given to them in rolelist.
            QString sql = QStringLiteral("select * from menus where moduleid=:moduleid and flag=0");
            if (!allRights)
                sql += QStringLiteral(" and menuid in (select menuid from rolelist where operno=:operno)");
            sql += QStringLiteral(" order by menuid");
            menus.setSql(sql);
            menus.bind(QStringLiteral("moduleid"), modules.field(QStringLiteral("moduleid")).toInt());
            if (!allRights)
                menus.bind(QStringLiteral("operno"), CurOperNo);
            menus.open();
            for (menus.first(); !menus.eof(); menus.next()) {
                TMyItemObject obj;
                obj.menuid = menus.field(QStringLiteral("menuid")).toInt();
                obj.caption = menus.fieldText(QStringLiteral("menuname"));
                obj.classname = menus.fieldText(QStringLiteral("classname"));
                obj.showtype = menus.fieldText(QStringLiteral("showtype"));
                obj.imageindex = menus.field(QStringLiteral("imageindex")).toInt();
                obj.menutype = menus.fieldText(QStringLiteral("menutype"));
                const int item = nav->addItem(group, obj.caption, NavImage(obj.imageindex));
                m_items.resize(item + 1);
                m_items[item] = obj;
            }
            menus.close();
        }
        // A module with no permitted menus is hidden rather than shown empty.
        nav->setGroupVisible(group, !nav->groupItems(group).isEmpty());
    }
    modules.close();

    // The group that was open when the program last closed. A value that is
    // no number opens no group, like an index outside the groups.
    bool ok = false;
    // A missing key reads as "1", so group 1 opens the first time.
    const int index =
        ReadIniString(QStringLiteral("System"), QStringLiteral("GroupIndex"), QStringLiteral("1"))
            .trimmed()
            .toInt(&ok);
    // Everything is collapsed first, so at most the saved group is open.
    nav->collapseAll();
    if (ok)
        nav->setGroupExpanded(index, true);
}

const TMyItemObject* TfrmMain::ItemObject(int itemIndex) const {
    // Out-of-range indices and empty entries (help items) both give nullptr.
    if (itemIndex < 0 || itemIndex >= m_items.size() || !m_items[itemIndex])
        return nullptr;
    return &*m_items[itemIndex];
}

void TfrmMain::NavItemClick(int itemIndex) {
    const TMyItemObject* obj = ItemObject(itemIndex);
    if (!obj) {
        HelpClick(nav->itemCaption(itemIndex));
        return;
    }
    // BuildNav clears m_items, so the pointer could dangle once the action starts; the record is
    // copied first.
    const TMyItemObject item = *obj; // the navigation may be rebuilt meanwhile
    // menutype "T" takes priority over showtype; a showtype other than IN or MD does nothing.
    if (item.menutype == QLatin1String("T"))
        RunTask(item.classname, item.menuid, item.caption);
    else if (item.showtype == QLatin1String("IN"))
        OpenPageForm(item.classname, item.caption, item.menuid);
    else if (item.showtype == QLatin1String("MD"))
        ShowModalForm(item.classname);
}

void TfrmMain::HelpClick(const QString& caption) {
    // Captions other than the two help constants are ignored.
    if (caption == kHelpTopics)
        urlOpener()(QUrl::fromLocalFile(HelpDocumentPath()));
    else if (caption == kAbout)
        ShowModalForm(QStringLiteral("TfrmAbout"));
}

void TfrmMain::RunTask(const QString& taskName, int menuid, const QString& caption) {
    // OpenPageForm returns a widget only for a page it has just opened; btnAppendClick is called
    // by name on it, in the same call stack.
    if (taskName == QLatin1String("TfrmDjCg") || taskName == QLatin1String("TfrmDjPd")) {
        // A new bill: only a page opened just now starts one; an open page of
        // this caption is brought forward with its bill untouched.
        if (QWidget* w = OpenPageForm(taskName, caption, menuid))
            QMetaObject::invokeMethod(w, "btnAppendClick", Qt::DirectConnection);
    } else if (taskName == QLatin1String("Yewh")) {
        // Stock reorganisation: every counter recounted from the stored bills,
        // all or nothing.
        if (!Messages::question(QStringLiteral("确认要进行库存整理吗？"), QStringLiteral("询问")))
            return;
        // commit runs only after both steps succeed; an exception from either one skips it, and
        // the error text is shown.
        try {
            Transaction t(dmMain->conn);
            EnsureBalaRows();
            RebuildBalaCounters();
            t.commit();
        } catch (const std::exception& e) {
            Messages::error(QStringLiteral("整理失败(") + ErrorText(e) + QStringLiteral(")"),
                            QStringLiteral("错误"));
            return;
        }
        Messages::information(QStringLiteral("整理成功"), QStringLiteral("提示"));
    }
}

// ---- pages ------------------------------------------------------------------------

bool TfrmMain::ClosePage(int index) {
    // Returns false for an invalid index, for the home page, for a refusing window, or when
    // CanClosePage throws; only true means the tab is gone.
    QWidget* page = pager1->widget(index);
    if (!page || page == pageHome)
        return false;
    // Only TfrmInBase windows are asked; any other page closes without a question.
    if (auto* window = qobject_cast<TfrmInBase*>(PageWindow(page))) {
        bool allow = false;
        try {
            allow = window->CanClosePage();
        } catch (const std::exception& e) {
            HandleApplicationException(e);
            return false;
        }
        if (!allow)
            return false;
    }
    // The left neighbour becomes current before removal; when that is the home page,
    // currentChanged moves the focus to the shortcuts.
    if (index > 0)
        pager1->setCurrentIndex(index - 1);
    pager1->removeTab(pager1->indexOf(page));
    // Deleted later, so the page is not destroyed while one of its own signals may still be
    // running.
    page->deleteLater();
    return true;
}

bool TfrmMain::CloseAllPages() {
    // Goes from the last tab down to 1 and stops at the first refusal, so the pages left of the
    // refusing one stay open.
    for (int i = pager1->count() - 1; i > 0; --i)
        if (!ClosePage(i))
            return false;
    // Pages go with deleteLater: their windows and queries are gone before the
    // caller touches the connection.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// To be called after the database changes: navigation, shortcut rights and the unit panel are
// reread; the operator and date panels stay as they are.
void TfrmMain::ReloadFromDatabase() {
    BuildNav();
    applyShortcutRights();
    StatusPanels[2]->setText(QStringLiteral("使用单位：") + GetParamValue(QStringLiteral("DW")));
}

void TfrmMain::fillPageList() {
    QMenu* menu = btnPageList->menu();
    menu->clear();
    for (int i = 0; i < pager1->count(); ++i) {
        QAction* a = menu->addAction(pager1->tabText(i));
        a->setCheckable(true);
        a->setChecked(i == pager1->currentIndex());
        QWidget* page = pager1->widget(i);
        // Captures the page rather than the index and looks it up again when triggered; a page
        // closed meanwhile is ignored.
        connect(a, &QAction::triggered, this, [this, page] {
            const int idx = pager1->indexOf(page);
            if (idx >= 0)
                pager1->setCurrentIndex(idx);
        });
    }
}

void TfrmMain::shortcutClick(QToolButton* b) {
    // The shortcut's menu id is passed as the page's menuid.
    const int tag = b->property("tag").toInt();
    if (b == imgKc)
        OpenPageForm(QStringLiteral("TfrmKcQry"), QStringLiteral("库存数量查询"), tag);
    else if (b == imgPos)
        OpenPageForm(QStringLiteral("TfrmDjLs"), QStringLiteral("前台销售"), tag);
    else if (b == imgCg)
        RunTask(QStringLiteral("TfrmDjCg"), tag, QStringLiteral("进货单"));
    else if (b == imgLs)
        OpenPageForm(QStringLiteral("TfrmDjLsQry"), QStringLiteral("销售查询"), tag);
    else if (b == imgCb)
        ShowModalForm(QStringLiteral("TfrmCbCalc"));
    else if (b == imgLr)
        OpenPageForm(QStringLiteral("TfrmSpMlb"), QStringLiteral("经营利润分析"), tag);
}

// ---- side panel ---------------------------------------------------------------------

void TfrmMain::SetNavCollapsed(bool collapsed) {
    // Returning early when nothing changes keeps m_navWidth from being overwritten with 0 while
    // the panel is already collapsed.
    if (collapsed == NavCollapsed())
        return;
    QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (collapsed) {
        // Traced: sizes {220, 1140} give total 1360; collapsing stores 220 and sets {0, 1360}, and
        // expanding sets {220, 1140} again. The minimum width keeps a panel narrowed by dragging
        // from coming back narrower than 170.
        m_navWidth = std::max(sizes.value(0), RzSizePanel1->minimumWidth());
        splitter->setSizes({0, total});
    } else {
        splitter->setSizes({m_navWidth, std::max(0, total - m_navWidth)});
    }
}

bool TfrmMain::NavCollapsed() const {
    // Zero width counts as collapsed whether the toggle button or a drag of the splitter handle
    // did it.
    return splitter->sizes().value(0) == 0;
}

// ---- closing --------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Work a page would drop (a sale not yet paid) is named in the question.
    const QString pending = PendingWork();
    const QString ask = QStringLiteral("确认要退出吗？");
    // Traced: with pending text P the question reads P, the full-width comma, then the usual exit
    // question.
    const bool yes = Messages::question(pending.isEmpty() ? ask : pending + QStringLiteral("，") + ask,
                                        QStringLiteral("询问"));
    // The open group is remembered whatever the answer. A settings file that
    // cannot be written is reported but never keeps the program from closing.
    guarded([&] {
        // Written before the event is accepted or ignored; BuildNav reads it back at the next
        // start.
        WriteIniString(QStringLiteral("System"), QStringLiteral("GroupIndex"),
                       QString::number(nav->firstExpandedGroup()));
    });
    if (yes)
        event->accept();
    else
        event->ignore();
}

QString TfrmMain::PendingWork() const {
    QStringList texts;
    // Starts at 1 to skip the home page; only pages whose window has a PendingWorkText() method
    // are asked, and empty answers are dropped.
    for (int i = 1; i < pager1->count(); ++i) {
        QWidget* w = PageWindow(pager1->widget(i));
        // indexOfMethod needs the normalised signature, hence the parentheses in the name.
        if (!w || w->metaObject()->indexOfMethod("PendingWorkText()") < 0)
            continue;
        QString text;
        QMetaObject::invokeMethod(w, "PendingWorkText", Qt::DirectConnection, Q_RETURN_ARG(QString, text));
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(QStringLiteral("；"));
}

// ---- keyboard -------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The focus moves only when the home page is current and holds none of it yet, so a focus
    // already placed inside is kept.
    if (pager1->currentIndex() == 0 && !pageHome->isAncestorOf(focusWidget()))
        FocusHome();
}

QList<QToolButton*> TfrmMain::shortcutOrder() const {
    return {imgPos, imgCg, imgKc, imgLs, imgCb, imgLr};
}

// Top to bottom: each visible group's button, followed by the item buttons of the groups that are
// expanded.
QList<QWidget*> TfrmMain::navOrder() const {
    QList<QWidget*> order;
    for (int g = 0; g < nav->groupCount(); ++g) {
        if (!nav->isGroupVisible(g))
            continue;
        order << nav->groupButton(g);
        if (nav->isGroupExpanded(g))
            for (int item : nav->groupItems(g))
                order << nav->itemButton(item);
    }
    return order;
}

void TfrmMain::FocusHome() {
    // Takes the first enabled shortcut in grid order; when none is enabled, the focus stays where
    // it is.
    for (QToolButton* b : shortcutOrder()) {
        if (b->isEnabled()) {
            b->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TfrmMain::FocusNav() {
    // The panel is expanded first, because a widget in a zero-width panel cannot usefully take the
    // focus.
    SetNavCollapsed(false);
    const QList<QWidget*> order = navOrder();
    // The first item of the open group, else the first group.
    for (QWidget* w : order) {
        if (qobject_cast<QToolButton*>(w) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            nav->ensureWidgetVisible(w);
            return;
        }
    }
    if (!order.isEmpty())
        order.first()->setFocus(Qt::OtherFocusReason);
}

// Returns true when the key is used up; false lets it go on to its target.
bool TfrmMain::FormKeyDown(QKeyEvent* e, QWidget* target) {
    const int key = e->key();
    // Ctrl+W or Ctrl+F4 closes the current page (the home page stays).
    if (e->modifiers() == Qt::ControlModifier && (key == Qt::Key_W || key == Qt::Key_F4)) {
        const int index = pager1->currentIndex();
        // Ctrl+W is taken even on the home page, where it closes nothing; the focus returns home
        // only when the close ended on tab 0.
        if (index > 0 && ClosePage(index) && pager1->currentIndex() == 0)
            FocusHome();
        return true;
    }
    // Any modifier except keypad lets the key pass, so Shift+arrow and the like reach the page.
    if (e->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (key == Qt::Key_F10) {
        // F10 toggles: from inside the navigation it goes back to the page, from anywhere else to
        // the navigation.
        if (nav->isAncestorOf(target)) {
            // Back to the page: its window decides where the focus goes.
            if (pager1->currentIndex() == 0)
                FocusHome();
            else if (QWidget* w = PageWindow(pager1->currentWidget()))
                w->setFocus(Qt::OtherFocusReason);
        } else {
            FocusNav();
        }
        return true;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;

    // The home page: a grid of three columns.
    const QList<QToolButton*> shortcuts = shortcutOrder();
    if (const int at = shortcuts.indexOf(qobject_cast<QToolButton*>(target)); at >= 0) {
        // Traced: from imgCg (index 1) Down steps to 4 (imgCb); Up reaches -2 and moves nothing
        // but still takes the key; disabled buttons are stepped over in the same direction.
        const int step = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : key == Qt::Key_Up ? -3 : 3;
        for (int i = at + step; i >= 0 && i < shortcuts.size(); i += step) {
            if (shortcuts[i]->isEnabled()) {
                shortcuts[i]->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        return true;
    }
    // The navigation: up and down through the shown groups and items.
    if (nav->isAncestorOf(target) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        const QList<QWidget*> order = navOrder();
        const int at = order.indexOf(target);
        // A target missing from the order, such as an item of a collapsed group, leaves the key to
        // its widget.
        if (at < 0)
            return false;
        const int step = key == Qt::Key_Up ? -1 : 1;
        for (int i = at + step; i >= 0 && i < order.size(); i += step) {
            if (order[i]->isEnabled()) {
                order[i]->setFocus(Qt::OtherFocusReason);
                nav->ensureWidgetVisible(order[i]);
                break;
            }
        }
        return true;
    }
    // Left and Right inside the navigation, and arrows anywhere else, go on to their target.
    return false;
}

#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QUrl>
#include <QVector>
#include <functional>
#include <optional>

class NavBar;
class QKeyEvent;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolButton;

// The record behind one navigation item built from a menus row.
struct TMyItemObject {
    int menuid = 0;
    QString caption;
    QString classname;
    QString showtype; // "IN" tab page, "MD" modal dialog
    int imageindex = 0;
    QString menutype; // "T": a task the main window runs itself
};

// The main window: navigation built from the database under the operator's
// rights, work windows in tab pages, the home page with six shortcuts, the
// status bar. Closing it ends the program.
class TfrmMain final : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Opens a document or address with the desktop's default viewer;
    // replaceable (tests). The result is not looked at.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);
    // The user manual beside the executable.
    static QString HelpDocumentPath();

    // Rebuilds the groups and items from modules and menus for CurOperNo and
    // expands the group saved in the settings file.
    void BuildNav();
    // The record of a navigation item, nullptr for items without one (help).
    const TMyItemObject* ItemObject(int itemIndex) const;
    void NavItemClick(int itemIndex);
    void HelpClick(const QString& caption);
    // Tasks of navigation items of menu type "T" and of the purchase shortcut.
    void RunTask(const QString& taskName, int menuid, const QString& caption);
    // Closes a tab page if its window allows it; true when it closed.
    bool ClosePage(int index);
    // Closes every work page, last first, each asked as by its close button;
    // the windows are destroyed before it returns. False when one stayed open.
    bool CloseAllPages();
    // After the database was replaced (restore) or emptied (initialisation):
    // navigation, shortcut rights and status bar read again.
    void ReloadFromDatabase();

    // The side panel with the navigation (the front desk collapses it).
    void SetNavCollapsed(bool collapsed);
    bool NavCollapsed() const;

    // Keyboard: the home page's first usable shortcut takes the focus and arrows
    // move between the shortcuts; F10 moves the focus into the navigation (opening
    // the side panel), where Up and Down move, and back to the page; Ctrl+W or
    // Ctrl+F4 closes the current page. Enter or Space presses a focused button.
    void FocusHome();
    void FocusNav();
    // What pages hold that closing the program would drop (their
    // PendingWorkText), joined; "" when nothing.
    QString PendingWork() const;

    QWidget* pnlTop = nullptr;
    QToolButton* imgHome = nullptr;
    QToolButton* imgHelp = nullptr;
    QToolButton* imgExit = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblEdition = nullptr;
    QLabel* lblSlogan = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* RzSizePanel1 = nullptr;
    NavBar* nav = nullptr;
    QTabWidget* pager1 = nullptr;
    QWidget* pageHome = nullptr;
    QWidget* pnlBk = nullptr;
    QToolButton* imgKc = nullptr;
    QToolButton* imgPos = nullptr;
    QToolButton* imgCg = nullptr;
    QToolButton* imgLs = nullptr;
    QToolButton* imgCb = nullptr;
    QToolButton* imgLr = nullptr;
    QToolButton* btnNavToggle = nullptr;
    QToolButton* btnPageList = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildHeader();
    void buildPages();
    void buildStatusBar();
    void applyShortcutRights();
    void shortcutClick(QToolButton* button);
    void fillPageList();
    bool FormKeyDown(QKeyEvent* e, QWidget* target);
    // The shortcuts in the order of their grid (three a row), and the
    // navigation's headers and items as shown from top to bottom.
    QList<QToolButton*> shortcutOrder() const;
    QList<QWidget*> navOrder() const;
    QToolButton* makeShortcut(const QString& name, int menuid, const QString& label, const QIcon& icon);

    // Slot k holds the record of navigation item k (empty for help items).
    QVector<std::optional<TMyItemObject>> m_items;
    int m_navWidth = 220;
};

// The main window while it exists.
extern TfrmMain* frmMain;

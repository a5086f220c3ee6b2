/*
 * Exercises the form registry. A class registered with REGISTER_FORM_CLASS can be created by its
 * exact class name, opened as a tab in the widget given to SetPageControl, or run modally by
 * ShowModalForm. The fixture supplies a tab widget holding one home page at index 0, so new pages
 * start at index 1. TearDown clears the page control before the tab widget is destroyed. The modal
 * tests act from a zero-delay QTimer that fires inside ShowModalForm's event loop, because that
 * call returns only once the window is gone.
 */
#include "app/FormRegistry.h"
#include "app/InBase.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class TfrmRegPage final : public TfrmInBase {
  public:
    // The construction counter proves that switching to an existing page builds no second window.
    TfrmRegPage() { ++created; }
    static inline int created = 0;
};

class TfrmRegDialog final : public QDialog {
  public:
    // Counting live instances shows that exactly one dialog exists while it is modal and that none
    // are left after it closes.
    TfrmRegDialog() { ++alive; }
    ~TfrmRegDialog() override { --alive; }
    static inline int alive = 0;
};

class TfrmRegFailing final : public TfrmInBase {
  public:
    // A constructor that throws checks that OpenPageForm cleans up when building the window fails.
    TfrmRegFailing() { throw std::runtime_error("构造失败"); }
};

} // namespace

REGISTER_FORM_CLASS(TfrmRegPage);
REGISTER_FORM_CLASS(TfrmRegDialog);
REGISTER_FORM_CLASS(TfrmRegFailing);

class FormRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pager.addTab(new QWidget, QStringLiteral("系统首页"));
        SetPageControl(&pager);
        // The counter is static and so survives from test to test, so each test starts it from
        // zero.
        TfrmRegPage::created = 0;
    }
    void TearDown() override { SetPageControl(nullptr); }
    QTabWidget pager;
};

TEST_F(FormRegistryTest, ClassesRegisterUnderTheirClassNameWhenTheirUnitLoads) {
    EXPECT_TRUE(IsFormClassRegistered(QStringLiteral("TfrmRegPage")));
    // A window of the program, registered in its own unit.
    EXPECT_TRUE(IsFormClassRegistered(QStringLiteral("TfrmAbout")));
    EXPECT_FALSE(IsFormClassRegistered(QStringLiteral("tfrmregpage"))); // exact names only
    // CreateForm returns a parentless widget, which the test owns and deletes itself.
    std::unique_ptr<QWidget> w(CreateForm(QStringLiteral("TfrmRegPage")));
    EXPECT_NE(dynamic_cast<TfrmRegPage*>(w.get()), nullptr);
    EXPECT_EQ(CreateForm(QStringLiteral("TfrmNoSuchWindow")), nullptr);
}

TEST_F(FormRegistryTest, OpenPageFormEmbedsTheWindowInANewCurrentPageWithTheMenuIdAsTag) {
    // The last argument, a menu id, ends up as the window's tag.
    QWidget* w = OpenPageForm(QStringLiteral("TfrmRegPage"), QStringLiteral("库存数量查询"), 1307);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(pager.count(), 2);
    EXPECT_EQ(pager.currentIndex(), 1);
    EXPECT_EQ(pager.tabText(1), QStringLiteral("库存数量查询"));
    EXPECT_EQ(PageWindow(pager.widget(1)), w);
    EXPECT_TRUE(pager.widget(1)->isAncestorOf(w)); // owned by its page
    EXPECT_FALSE(w->isWindow());
    EXPECT_EQ(static_cast<TfrmInBase*>(w)->tag(), 1307);
    // The home page was added directly, so PageWindow finds no registered window in it.
    EXPECT_EQ(PageWindow(pager.widget(0)), nullptr);
}

TEST_F(FormRegistryTest, ASecondOpenWithTheSameCaptionOnlySwitchesToThePage) {
    QWidget* first = OpenPageForm(QStringLiteral("TfrmRegPage"), QStringLiteral("前台销售"), 1102);
    ASSERT_NE(first, nullptr);
    OpenPageForm(QStringLiteral("TfrmRegPage"), QStringLiteral("销售查询"), 1103);
    // Moving back to the home page first makes the later switch to index 1 observable.
    pager.setCurrentIndex(0);

    // A nullptr return here signals that the existing page was only activated and no window was
    // made.
    EXPECT_EQ(OpenPageForm(QStringLiteral("TfrmRegPage"), QStringLiteral("前台销售"), 1102), nullptr);
    EXPECT_EQ(pager.count(), 3);
    EXPECT_EQ(pager.currentIndex(), 1);
    EXPECT_EQ(PageWindow(pager.widget(1)), first);
    // Two windows were created, by the opens with captions "前台销售" and "销售查询".
    EXPECT_EQ(TfrmRegPage::created, 2);
}

TEST_F(FormRegistryTest, UnregisteredNamesOpenNothing) {
    EXPECT_EQ(OpenPageForm(QStringLiteral("TfrmNoSuchWindow"), QStringLiteral("新页"), 1), nullptr);
    // Not even the page of that caption is looked for.
    EXPECT_EQ(OpenPageForm(QStringLiteral("TfrmNoSuchWindow"), QStringLiteral("系统首页"), 1), nullptr);
    EXPECT_EQ(pager.count(), 1);
    ShowModalForm(QStringLiteral("TfrmNoSuchWindow")); // returns at once
}

TEST_F(FormRegistryTest, AWindowThatFailsToBuildLeavesNoEmptyPage) {
    EXPECT_THROW(OpenPageForm(QStringLiteral("TfrmRegFailing"), QStringLiteral("坏页"), 1),
                 std::runtime_error);
    // The exception propagates unchanged, and the tab count stays at the single home page.
    EXPECT_EQ(pager.count(), 1);
}

TEST_F(FormRegistryTest, ShowModalFormShowsTheDialogModallyAndFreesItAfterwards) {
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TfrmRegDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // This is evaluated inside the modal loop, while the dialog is still alive.
        wasModal = d->isModal() && TfrmRegDialog::alive == 1;
        d->accept();
    });
    ShowModalForm(QStringLiteral("TfrmRegDialog"));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(TfrmRegDialog::alive, 0);
}

TEST_F(FormRegistryTest, ShowModalFormAlsoRunsAPlainWindowUntilItCloses) {
    QPointer<QWidget> seen;
    QTimer::singleShot(0, [&] {
        seen = QApplication::activeModalWidget();
        ASSERT_NE(seen, nullptr);
        seen->close();
    });
    // TfrmRegPage is not a QDialog, yet it is still shown modally and blocks until it closes.
    ShowModalForm(QStringLiteral("TfrmRegPage"));
    // The QPointer becomes null once the window is deleted, which shows it was freed on close.
    EXPECT_TRUE(seen.isNull()); // freed when it closed
}

TEST_F(FormRegistryTest, TheWindowBelowIsActiveAgainAfterAModalWindowCloses) {
    QWidget below;
    below.show();
    QApplication::setActiveWindow(&below);
    ASSERT_EQ(QApplication::activeWindow(), &below);
    QTimer::singleShot(0, [] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            QApplication::setActiveWindow(d);
            d->close();
        }
    });
    ShowModalForm(QStringLiteral("TfrmRegDialog"));
    // Pending activation events are delivered first, so the active-window check sees their effect.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &below);
}

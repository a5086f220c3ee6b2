// What a cashier sees at the common screen sizes: nothing cut off, nothing
// outside its page. Set TALLO_SCREENSHOT_DIR to also get the pictures.

#include "app/Messages.h"
#include "main/About.h"
#include "main/Login.h"
#include "main/MainFrm.h"
#include "support/TestDb.h"
#include "widgets/NavBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// Readable test names: "1366x768" rather than bytes.
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}

namespace {

// Nothing is grabbed unless TALLO_SCREENSHOT_DIR is set; the file name is joined to that folder.
void saveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TALLO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name));
}

// The widget shows its whole text: laid out at least as wide as it asks.
void expectFits(QWidget* w) {
    // An ASSERT in a void helper returns only from the helper, so a null widget ends this check
    // but not the test.
    ASSERT_NE(w, nullptr);
    // Width is held to sizeHint but height only to minimumSizeHint: a control may be squeezed
    // vertically to its minimum, but never narrower than its text asks.
    EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
}

// Maps the widget's origin into area's coordinates and requires the whole rectangle to lie within
// area. mapTo needs area to be an ancestor of w.
void expectInside(QWidget* w, QWidget* area) {
    const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
    EXPECT_TRUE(area->rect().contains(r)) << w->objectName().toStdString();
}

// Parameterised over screen sizes; PrintTo above makes gtest print them as widthxheight.
class LookTest : public TestDb, public ::testing::WithParamInterface<QSize> {};

} // namespace

// The window is un-maximised and resized to the parameter so the layout is checked at exactly that
// size, and the size is confirmed after showing.
TEST_P(LookTest, MainWindowKeepsEveryTextWholeAndTheShortcutsOnTheHomePage) {
    Messages::Recorder rec(true);
    TfrmMain m;
    m.setWindowState(Qt::WindowNoState);
    m.resize(GetParam());
    m.show();
    QApplication::processEvents();
    EXPECT_EQ(m.size(), GetParam());

    for (QWidget* w :
         std::initializer_list<QWidget*>{m.lblTitle, m.lblEdition, m.lblSlogan, m.imgHome, m.imgHelp,
                                         m.imgExit, m.StatusPanels[0], m.StatusPanels[1], m.StatusPanels[2]})
        expectFits(w);
    for (QToolButton* b : {m.imgKc, m.imgPos, m.imgCg, m.imgLs, m.imgCb, m.imgLr}) {
        expectInside(b, m.pageHome);
        // Each home shortcut must be at least 16 pixels wider than the width of its text.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 16, b->width()) << b->text().toStdString();
    }
    // Every navigation item fits the panel's width without being cut.
    const int navWidth = m.nav->viewport()->width();
    for (int i = 0; i < m.nav->itemCount(); ++i)
        EXPECT_LE(m.nav->itemButton(i)->sizeHint().width(), navWidth) << m.nav->itemCaption(i).toStdString();
    for (int g = 0; g < m.nav->groupCount(); ++g)
        EXPECT_LE(m.nav->groupButton(g)->minimumSizeHint().width(), navWidth);

    // The longest group open, with a work page beside the home page.
    int longest = 0;
    // Picks the group with the most items, keeping the first on a tie, because opening it makes
    // the navigation tallest.
    for (int g = 0; g < m.nav->groupCount(); ++g)
        if (m.nav->groupItems(g).size() > m.nav->groupItems(longest).size())
            longest = g;
    m.nav->setGroupExpanded(longest, true);
    QApplication::processEvents();
    // Every item of the open group must lie inside the main window rather than run below it.
    for (int item : m.nav->groupItems(longest))
        expectInside(m.nav->itemButton(item), &m);
    // The file name carries the size, for example main-1366x768.png.
    saveShot(&m, QStringLiteral("main-%1x%2.png").arg(GetParam().width()).arg(GetParam().height()));
}

// The lambda builds test names such as 1366x768 from the QSize.
INSTANTIATE_TEST_SUITE_P(Screens, LookTest, ::testing::Values(QSize(1366, 768), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

class LoginLook : public TestDb {};

// Each listed control must fit its text and lie inside the dialog. Then every QLabel child is
// checked for fit, whether or not it is in the list.
TEST_F(LoginLook, LoginDialogShowsItsControlsWhole) {
    TfrmLogin dlg;
    dlg.show();
    QApplication::processEvents();
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.edtCode, dlg.edtPwd, dlg.edtName, dlg.btnOk,
                                                      dlg.btnCancel, dlg.findChild<QLabel*>("lblHint")}) {
        expectFits(w);
        expectInside(w, &dlg);
    }
    for (QLabel* l : dlg.findChildren<QLabel*>())
        expectFits(l);
    saveShot(&dlg, QStringLiteral("login.png"));
}

// Uses no database fixture. The picture and the button are found by the object names Image1 and
// btnOk; both must lie inside the box, and only the button is checked for text fit.
TEST(AboutLook, AboutBoxShowsItsPictureAndButtonWhole) {
    TfrmAbout about;
    about.show();
    QApplication::processEvents();
    QWidget* picture = about.findChild<QWidget*>(QStringLiteral("Image1"));
    QWidget* ok = about.findChild<QWidget*>(QStringLiteral("btnOk"));
    expectInside(picture, &about);
    expectInside(ok, &about);
    expectFits(ok);
    saveShot(&about, QStringLiteral("about.png"));
}

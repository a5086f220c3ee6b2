/*
 * Checks the defaults of the two base windows. A page window allows closing and starts with tag 0.
 * A modal dialog keeps a fixed size, has a close button but no maximize button, is centred on the
 * primary screen's available area, and is rejected and hidden by Esc.
 */
#include "app/InBase.h"
#include "app/ModalBase.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(BaseWindows, APageWindowMayCloseUnlessItSaysOtherwise) {
    TfrmInBase w;
    EXPECT_TRUE(w.CanClosePage());
    EXPECT_EQ(w.tag(), 0);
}

TEST(BaseWindows, AModalDialogKeepsItsSizeSitsInTheMiddleOfTheScreenAndEscCancels) {
    TfrmModalBase d;
    auto* layout = new QVBoxLayout(&d);
    auto* edit = new QLineEdit(&d);
    layout->addWidget(edit);
    d.resize(420, 260);
    d.show();
    // Activating the dialog and focusing the line edit sends Esc to a child, so the test shows
    // that the key reaches the dialog through its child.
    QApplication::setActiveWindow(&d);
    edit->setFocus();

    EXPECT_EQ(d.size(), QSize(420, 260));
    EXPECT_EQ(d.minimumSize(), d.maximumSize()); // a single border: no sizing
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The 10-pixel Manhattan tolerance absorbs uneven window-frame widths around the centre.
    EXPECT_LE((d.frameGeometry().center() - screenCentre).manhattanLength(), 10); // allow for the frame

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
}

// The tallo program: start-up in the order of the house design — the
// application and its title, the data module with its connection, the login,
// the main window, the event loop.

#include "app/Application.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "app/Style.h"
#include "db/SqlError.h"
#include "main/Login.h"
#include "main/MainFrm.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace {

// TEST-ONLY: when the environment variable TALLO_TEST_AUTO_ANSWER is set
// (to anything), every modal window that appears — message boxes and
// dialogs alike — is written to standard error as one line
//   tallo-test: modal <class> [<title>] <text>
// and then answered with the Esc key, as a user would: a message box with
// one button is acknowledged, a question is answered No, a dialog such as the
// login is cancelled. The windows are real and shown; only the key press is
// automatic. The end-to-end tests use it to run the real program headless.
// It is not a user setting and changes nothing when the variable is unset.
void InstallTestAutoAnswer(QApplication& app) {
    if (qEnvironmentVariableIsEmpty("TALLO_TEST_AUTO_ANSWER"))
        return;
    auto* timer = new QTimer(&app);
    auto* last = new QPointer<QWidget>;
    QObject::connect(timer, &QTimer::timeout, &app, [last] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last->data() || !modal->isVisible())
            return;
        *last = modal;
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        const QString line =
            QStringLiteral("tallo-test: modal %1 [%2] %3\n")
                .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), text);
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
        QTimer::singleShot(50, modal, [modal] {
            auto* press = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::postEvent(modal, press);
        });
    });
    timer->start(100);
}

} // namespace

int main(int argc, char** argv) {
    TalloApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallo进销存管理系统"));
    ApplyTalloStyle(app);
    InstallTestAutoAnswer(app);

    // The data module: the database beside the executable, never the
    // working directory, or the server jxct.ini names.
    TdmMain dm;
    dmMain = &dm;
    try {
        dm.Connect(DatabaseTarget());
    } catch (const std::exception& e) {
        Messages::error(ConnectFailedText(ErrorText(e)), QStringLiteral("提示"));
        return 1;
    }

    // No window is open between the login and the main window.
    app.setQuitOnLastWindowClosed(false);
    {
        TfrmLogin login;
        if (login.exec() != QDialog::Accepted)
            return 0; // cancelled: nothing has been written
    }

    TfrmMain mainWindow;
    mainWindow.showMaximized();
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}

/*
 * Delivers every event inside a try block so that an exception from any handler becomes a message
 * and the event loop carries on. The constructor installs the Enter-key filter before any window
 * exists, and both catch paths end in HandleApplicationError.
 */
#include "app/Application.h"

#include "app/Messages.h"
#include "db/SqlError.h"
#include "widgets/KeyNav.h"

TalloApplication::TalloApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // First of the application's filters, so every window's key preview runs before it.
    InstallEnterPressesButtons(this);
}

bool TalloApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleApplicationException(e);
    } catch (...) {
        HandleApplicationError(QStringLiteral("未知错误"));
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

void HandleApplicationError(const QString& text) {
    if (text.contains(QLatin1String("gdi")))
        return;
    Messages::error(text, QStringLiteral("错误"));
}

void HandleApplicationException(const std::exception& e) {
    HandleApplicationError(ErrorText(e));
}

// main() of the window tests: the program's own application object (with its
// application-wide error handler and its style) on the offscreen platform, a fixed locale,
// the settings file in a temporary folder, and a safety net that fails the
// test when a message box appears that no test expected (instead of
// blocking the run on an invisible box). Built with TALLO_TEST_POSTGRES for the
// programs that run the same window tests against a throwaway PostgreSQL server.

#include "app/Application.h"
#include "app/Messages.h"
#include "app/Style.h"
#include "lib/MyFun.h"
#ifdef TALLO_TEST_POSTGRES
#include "support/PgServer.h"
#include "support/TestDb.h"
#endif

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // gtest_discover_tests runs us without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    TalloApplication app(argc, argv);
    ApplyTalloStyle(app); // the program's own look, so layouts are tested as shown
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TALLO_TEST_POSTGRES
    SetTestEngine(TestEngine::PostgreSQL);
    ::testing::AddGlobalTestEnvironment(new PgEnvironment);
#endif

    QTemporaryDir iniDir;
    SetIniFilePathForTesting(QDir(iniDir.path()).filePath(QStringLiteral("jxct.ini")));

    Messages::ScopedHandler unexpected([](Messages::Kind, const QString& caption, const QString& text) {
        ADD_FAILURE() << "unexpected message box [" << caption.toStdString() << "] " << text.toStdString();
        return false;
    });
    return RUN_ALL_TESTS();
}

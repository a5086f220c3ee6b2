// The real program at a till of a shop kept on a PostgreSQL server: the demo
// shop moved from its file onto a throwaway server ("tallo-admin migrate"),
// the program started against the server by its jxct.ini under Xvfb, logged
// in and a sale rung up and paid by keys (xdotool), the same sale rung on a
// copy of the file, and then the reports of both read the same. Set
// TALLO_SHOT_DIR for pictures of the till against the server.

#include "db/Connection.h"
#include "db/Query.h"
#include "support/PgServer.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result Run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {}) {
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Result r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Result Admin(const QStringList& args) {
    return Run(QStringLiteral(TALLO_ADMIN_PATH), args);
}

std::string Show(const Result& r) {
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(r.code).arg(r.out, r.err).toStdString();
}

// An X server of our own (a free display number chosen by Xvfb itself),
// with keys sent through xdotool and pictures taken by tallo_screen_grab.
class VirtualScreen {
  public:
    ~VirtualScreen() {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000)) {
                m_xvfb.kill();
                m_xvfb.waitForFinished();
            }
        }
    }

    // False with the reason when Xvfb or xdotool is missing or does not start.
    bool start(QString* why) {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                *why = QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(tool);
                return false;
            }
        }
        // -displayfd 1: Xvfb picks a free display and writes its number to stdout.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        QDeadlineTimer deadline(30000);
        while (!m_xvfb.canReadLine() && !deadline.hasExpired() && m_xvfb.state() != QProcess::NotRunning)
            m_xvfb.waitForReadyRead(500);
        const QString number = QString::fromLatin1(m_xvfb.readLine()).trimmed();
        if (number.isEmpty()) {
            *why = QStringLiteral("Xvfb did not start: ") +
                   QString::fromLocal8Bit(m_xvfb.readAllStandardError());
            return false;
        }
        m_display = u':' + number;
        return true;
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("TALLO_TEST_AUTO_ANSWER"));
        return env;
    }

    Result xdotool(const QStringList& args) const {
        return Run(QStringLiteral("xdotool"), args, environment());
    }

    // The visible top-level window whose title matches, once it is there
    // (empty after the timeout).
    QString waitForWindow(const QString& title, int timeoutMs = 60000) const {
        QDeadlineTimer deadline(timeoutMs);
        do {
            const Result r = xdotool(
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
            const QStringList ids = r.out.split(u'\n', Qt::SkipEmptyParts);
            if (!ids.isEmpty())
                return ids.last();
            QThread::msleep(200);
        } while (!deadline.hasExpired());
        return {};
    }

    // Gives the window the keyboard (there is no window manager to do it),
    // then types: plain text, or key names such as "Return" and "plus".
    void focus(const QString& window) const {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }
    void type(const QString& text) const {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
        QThread::msleep(300);
    }
    void keys(const QStringList& names) const {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")} + names);
        QThread::msleep(500);
    }

    void shot(const QString& name) const {
        const QString dir = qEnvironmentVariable("TALLO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const Result r = Run(QStringLiteral(TALLO_SCREEN_GRAB), {QDir(dir).filePath(name)}, environment());
        EXPECT_EQ(r.code, 0) << Show(r);
    }

  private:
    QProcess m_xvfb;
    QString m_display;
};

struct Item {
    QString spno, barcode;
    double price = 0;
};

class ServerTill : public ::testing::Test {
  protected:
    void SetUp() override {
        server = PgServer::instance();
        ASSERT_TRUE(server && server->running()) << PgServerStartError().toStdString();
        ASSERT_TRUE(root.isValid());
        QString why;
        ASSERT_TRUE(screen.start(&why)) << why.toStdString();
    }

    // A folder with the program and its settings file; the receipt printer
    // is a file (ESC/POS bytes) in the same folder.
    QString installProgram(const QString& name, const QString& databaseSection) {
        const QString dir = QDir(root.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(dir + QStringLiteral("/data")));
        const QString exe = QDir(dir).filePath(QStringLiteral("tallo"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TALLO_EXE), exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(QDir(dir).filePath(QStringLiteral("jxct.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((databaseSection + QStringLiteral("[Print]\nMode=2\nEscDevice=%1\n")
                                         .arg(QDir(dir).filePath(QStringLiteral("receipt.bin"))))
                      .toUtf8());
        return dir;
    }

    // Starts the program, logs in as 001 (no password), opens the till from
    // the home page, scans the items, pays cash by keys and waits until the
    // bill is stored. Pictures are named after prefix.
    void ringSale(const QString& dir, const QString& database, const QList<Item>& items, double cash,
                  const QString& prefix) {
        const int billsBefore = countSales(database);
        QProcess program;
        program.setProcessEnvironment(screen.environment());
        program.setWorkingDirectory(root.path());
        program.start(QDir(dir).filePath(QStringLiteral("tallo")), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        struct Stop {
            QProcess& p;
            ~Stop() {
                // The program is left as a cashier leaves it at night: nothing unsaved.
                p.terminate();
                if (!p.waitForFinished(5000)) {
                    p.kill();
                    p.waitForFinished();
                }
            }
        } stop{program};

        // What the program said, for a failure.
        const auto said = [&program, &prefix] {
            return QStringLiteral("[%1] program %2 (exit %3): %4")
                .arg(prefix, program.state() == QProcess::NotRunning ? QStringLiteral("ended")
                                                                     : QStringLiteral("running"))
                .arg(program.exitCode())
                .arg(QString::fromLocal8Bit(program.readAllStandardError()))
                .toStdString();
        };
        const QString login = screen.waitForWindow(QStringLiteral("系统登陆"));
        ASSERT_FALSE(login.isEmpty()) << "no login window; " << said();
        screen.focus(login);
        screen.type(QStringLiteral("001"));
        screen.keys({QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")});

        const QString main = screen.waitForWindow(QStringLiteral("Tallo进销存管理系统"));
        ASSERT_FALSE(main.isEmpty()) << "no main window; " << said();
        QThread::msleep(500);
        screen.focus(main);
        screen.shot(prefix + QStringLiteral("-1-home.png"));
        screen.keys({QStringLiteral("Return")}); // the focused shortcut: 前台销售
        for (const Item& item : items) {
            screen.type(item.barcode);
            screen.keys({QStringLiteral("Return")});
        }
        screen.shot(prefix + QStringLiteral("-2-items.png"));
        screen.keys({QStringLiteral("plus")});
        const QString check = screen.waitForWindow(QStringLiteral("结账窗口"), 20000);
        ASSERT_FALSE(check.isEmpty()) << "the checkout did not open; " << said();
        screen.focus(check);
        screen.type(QString::number(cash, 'f', 2));
        screen.shot(prefix + QStringLiteral("-3-checkout.png"));
        screen.keys({QStringLiteral("Return")});

        QDeadlineTimer deadline(20000);
        while (countSales(database) == billsBefore && !deadline.hasExpired())
            QThread::msleep(200);
        ASSERT_EQ(countSales(database), billsBefore + 1) << said();
        QThread::msleep(500);
        screen.shot(prefix + QStringLiteral("-4-saved.png"));
        EXPECT_EQ(program.state(), QProcess::Running) << "the program still runs after the sale";
    }

    static int countSales(const QString& database) {
        Connection c;
        c.open(database);
        Query q(c);
        q.setSql(QStringLiteral("select count(*) from djm where djtype='203'"));
        q.open();
        return q.field(0).toInt();
    }

    static QString text(const QString& database, const QString& sql) {
        const Result r = Admin({QStringLiteral("sql"), sql, QStringLiteral("--db"), database});
        EXPECT_EQ(r.code, 0) << Show(r);
        return r.out;
    }

    PgServer* server = nullptr;
    QTemporaryDir root;
    VirtualScreen screen;
};

TEST_F(ServerTill, TheDemoShopMovedToTheServerSellsAtTheTillByKeysAndReportsAsTheFileDoes) {
    // The demo shop in a file, moved onto an empty database of the server.
    const QString file = QDir(root.path()).filePath(QStringLiteral("shop.db"));
    for (const QStringList& args : {QStringList{"init", "--db", file}, QStringList{"demo", "--db", file}}) {
        const Result r = Admin(args);
        ASSERT_EQ(r.code, 0) << Show(r);
    }
    server->admin(QStringLiteral("create database till_shop"));
    const QString uri = server->uri(QStringLiteral("till_shop"));
    const Result moved = Admin({"migrate", "--db", file, "--to", uri});
    ASSERT_EQ(moved.code, 0) << Show(moved);

    // One till against the server, one against a copy of the file.
    const QString serverTill = installProgram(
        QStringLiteral("till-server"), QStringLiteral("[Database]\nEngine=PostgreSQL\nHost=%1\nPort=%2\n"
                                                      "Name=till_shop\nUser=tallo\n")
                                           .arg(server->socketDir())
                                           .arg(server->port()));
    const QString fileTill = installProgram(QStringLiteral("till-file"), QString());
    const QString copy = QDir(fileTill).filePath(QStringLiteral("data/vendra.db"));
    ASSERT_TRUE(QFile::copy(file, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    // Two items of the shop with bar codes, at their retail prices.
    QList<Item> items;
    {
        Connection c;
        c.open(uri);
        Query q(c);
        q.setSql(QStringLiteral(
            "select spno, barcode, lsprice from goods where barcode<>'' and lsprice between 1 and 20 "
            "order by spno"));
        q.open();
        for (q.first(); !q.eof() && items.size() < 2; q.next())
            items.append({q.fieldText(QStringLiteral("spno")), q.fieldText(QStringLiteral("barcode")),
                          q.fieldFloat(QStringLiteral("lsprice"))});
    }
    ASSERT_EQ(items.size(), 2);
    const double due = items[0].price + items[1].price;
    const double cash = std::ceil(due) + 10;

    const QString to = QDate::currentDate().toString(Qt::ISODate);
    const QString from = QDate::currentDate().addDays(-27).toString(Qt::ISODate);
    const auto report = [&](const QString& name, const QString& database) {
        const Result r =
            Admin({"report", name, "--from", from, "--to", to, "--format", "csv", "--db", database});
        EXPECT_EQ(r.code, 0) << Show(r);
        return r.out;
    };
    const QString goodsBefore = report(QStringLiteral("goods-sales-sum"), uri);
    ASSERT_EQ(goodsBefore, report(QStringLiteral("goods-sales-sum"), file));

    ringSale(serverTill, uri, items, cash, QStringLiteral("server"));
    if (HasFatalFailure())
        return;
    ringSale(fileTill, copy, items, cash, QStringLiteral("file"));
    if (HasFatalFailure())
        return;

    // The new bill on the server: the next number, the two items, cash less change.
    const QString bill =
        QStringLiteral("select djno, hjje, skje, zlje, psn_dj from djm where pid=(select max(pid) from "
                       "djm where djtype='203')");
    const QString lines =
        QStringLiteral("select d.xh, d.spno, d.sl, d.price, d.je from djd d where d.pid=(select "
                       "max(pid) from djm where djtype='203') order by d.xh");
    const QString pays =
        QStringLiteral("select s.skno, s.skje from djsk s where s.pid=(select max(pid) from djm "
                       "where djtype='203') order by s.xh");
    const QString serverBill = text(uri, bill);
    EXPECT_EQ(serverBill, text(copy, bill));
    EXPECT_EQ(text(uri, lines), text(copy, lines));
    EXPECT_EQ(text(uri, pays), text(copy, pays));
    EXPECT_TRUE(serverBill.contains(
        QStringLiteral("\t%1\t%2\t%3\tadmin")
            .arg(QString::number(due), QString::number(cash), QString::number(cash - due))))
        << serverBill.toStdString();
    const QStringList lineRows = text(uri, lines).split(u'\n', Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(lineRows.size(), 2);
    EXPECT_TRUE(lineRows[0].startsWith(QStringLiteral("1\t") + items[0].spno + u'\t'))
        << lineRows[0].toStdString();
    EXPECT_TRUE(lineRows[1].startsWith(QStringLiteral("2\t") + items[1].spno + u'\t'))
        << lineRows[1].toStdString();

    // The receipt came out of the server's till: the bill's time, what was
    // paid and the change.
    const QString time =
        text(uri, QStringLiteral("select djdate from djm where pid=(select max(pid) from djm where "
                                 "djtype='203')"))
            .split(u'\n')
            .value(1);
    QFile receipt(QDir(serverTill).filePath(QStringLiteral("receipt.bin")));
    ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
    const QByteArray printed = receipt.readAll();
    for (const QString& part : {time, QString::number(cash, 'f', 2), QString::number(cash - due, 'f', 2)})
        EXPECT_TRUE(printed.contains(part.toLatin1()))
            << part.toStdString() << " in " << printed.toStdString();

    // The reports read the same on both, and the sale is in them.
    for (const QString name : {"goods-sales-sum", "payments-sum", "purchase-sum"}) {
        SCOPED_TRACE(name.toStdString());
        const QString a = report(name, uri);
        EXPECT_GT(a.count(QStringLiteral("\r\n")), 1);
        EXPECT_EQ(a, report(name, copy));
    }
    EXPECT_NE(report(QStringLiteral("goods-sales-sum"), uri), goodsBefore);

    // And the books of the server add up.
    const Result check = Admin({"check", "--db", uri});
    EXPECT_EQ(check.code, 0) << Show(check);
}

} // namespace

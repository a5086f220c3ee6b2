// ESC/POS receipt printers: the byte stream, GBK text, the device file and the
// raw CUPS queue (a stand-in "lp" records what it was given).

#include "pos/EscPos.h"

#include "PosFixture.h"
#include "lib/MyFun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns a hex string into bytes so the expected output can be written compactly.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Text goes out in GBK, and a character GBK lacks becomes one ? for each screen cell it takes. For
// every sample the byte count therefore equals GbkLength, which keeps receipt columns aligned.
TEST(EscPosTest, TextIsGbkAndWhatGbkLacksKeepsItsCells) {
    EXPECT_EQ(ToGbk(U("可口可乐")), Hex("bfc9bfdabfc9c0d6"));
    EXPECT_EQ(ToGbk(U("合计:12.50")), Hex("bacfbcc6") + QByteArray(":12.50"));
    EXPECT_EQ(ToGbk(U("a\u0E01b")), QByteArray("a?b")) << "one cell";
    EXPECT_EQ(ToGbk(U("茶😀")), Hex("b2e8") + QByteArray("??")) << "two cells, as GbkLength counts them";
    for (const QString& s : {U("可口可乐 3.50"), U("a\u0E01b"), U("茶😀x")})
        EXPECT_EQ(ToGbk(s).size(), GbkLength(s)) << s.toStdString();
}

// The expected output is the init bytes, then each line in GBK ending in a newline, so an empty
// line gives a bare newline. The cut bytes follow when the second argument is true, and the drawer
// bytes when the third is. EscPosDrawerOnly gives the first init part followed by the drawer
// bytes.
TEST(EscPosTest, DocumentIsInitTextCutAndDrawer) {
    const QStringList lines{U("欢迎光临"), QString(), QStringLiteral("A 1.00")};
    const QByteArray text = Hex("bbb6d3adb9e2c1d9") + "\n" + "\n" + "A 1.00\n";
    const QByteArray init = Hex("1b40") + Hex("1c26");
    const QByteArray cut = Hex("1d564200");
    const QByteArray kick = Hex("1b700019fa");
    EXPECT_EQ(EscPosDocument(lines, true, true), init + text + cut + kick);
    EXPECT_EQ(EscPosDocument(lines, true, false), init + text + cut);
    EXPECT_EQ(EscPosDocument(lines, false, false), init + text);
    EXPECT_EQ(EscPosDocument(lines, false, true), init + text + kick);
    EXPECT_EQ(EscPosDrawerOnly(), Hex("1b40") + kick);
}

// A second write to the same file appends after the first, so receipts follow one another. A path
// that cannot be opened throws EscPosError, and its message starts with the fixed text.
TEST(EscPosTest, DeviceFileGetsTheBytesOneReceiptAfterAnother) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lp0");
    WriteEscPosDevice(path, "one");
    WriteEscPosDevice(path, Hex("00ff1b"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one") + Hex("00ff1b"));
    try {
        WriteEscPosDevice(dir.filePath("no/such/dir/lp0"), "x");
        ADD_FAILURE() << "no error";
    } catch (const EscPosError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(U("无法打开小票打印机"))) << e.what();
    }
}

// Gives each test its own temporary folder holding a script named lp, whose path the tests pass to
// SendEscPosToQueue.
class EscPosQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Records its arguments, one a line, and its standard input; fails for the queue "broken".
        lp = dir.filePath("lp");
        QFile f(lp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The second argument is the queue name, because lp is called with -d first.
        f.write(QStringLiteral("#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                               "cat > '%2'\n"
                               "if [ \"$2\" = broken ]; then echo 'lp: The printer or class does not exist.' >&2; exit 1; fi\n")
                    .arg(dir.filePath("args"), dir.filePath("stdin"))
                    .toUtf8());
        f.close();
        // Without the owner's execute bit the script could not be run as lp.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Returns empty bytes when the file was never written, which is how a test tells that lp never
    // ran.
    QByteArray read(const char* name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString lp;
};

TEST_F(EscPosQueueTest, RawQueueGetsTheBytesOnStandardInput) {
    const QByteArray bytes = EscPosDocument({U("小票")}, true, true);
    SendEscPosToQueue("POS58", bytes, lp);
    // The queue follows -d and raw mode is asked for with -o raw, as four separate arguments.
    EXPECT_EQ(read("args"), QByteArray("-d\nPOS58\n-o\nraw\n"));
    EXPECT_EQ(read("stdin"), bytes);
}

// Names that are empty, start with a dash, or contain a space, slash, # or quote are refused
// before lp is started.
TEST_F(EscPosQueueTest, QueueNamesThatCouldBeOptionsOrCommandsAreRefused) {
    for (const QString& q : {QString(), QStringLiteral("-h evil"), QStringLiteral("a b"), QStringLiteral("x/y"),
                             QStringLiteral("q#1"), QStringLiteral("it's")})
        EXPECT_THROW(SendEscPosToQueue(q, "x", lp), EscPosError) << q.toStdString();
    EXPECT_TRUE(read("args").isEmpty()) << "lp never ran";
    // A ";" is harmless without a shell in between: one argument.
    SendEscPosToQueue("a;rm", "x", lp);
    EXPECT_EQ(read("args"), QByteArray("-d\na;rm\n-o\nraw\n"));
}

// The error text carries what lp wrote to standard error. A missing lp program also ends in
// EscPosError.
TEST_F(EscPosQueueTest, AFailingQueueReportsWhatLpSaid) {
    try {
        SendEscPosToQueue("broken", "x", lp);
        ADD_FAILURE() << "no error";
    } catch (const EscPosError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), U("发送到打印队列broken失败(lp: The printer or class does not exist.)"));
    }
    EXPECT_THROW(SendEscPosToQueue("POS58", "x", dir.filePath("missing-lp")), EscPosError);
}

// Points the ini file at a fresh temporary folder so each test starts from the default settings,
// and removes the override afterwards.
class EscPosSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { SetIniFilePathForTesting(dir.filePath("jxct.ini")); }
    void TearDown() override { SetIniFilePathForTesting(QString()); }
    QTemporaryDir dir;
};

// The defaults are width 32, cut on and drawer off. Qian set to 1 turns the drawer on, and EscCut
// set to 0 turns the cut off.
TEST_F(EscPosSettingsTest, SettingsAndWhereTheBytesGo) {
    EscPosSettings s = ReadEscPosSettings();
    EXPECT_TRUE(s.device.isEmpty());
    EXPECT_TRUE(s.queue.isEmpty());
    EXPECT_EQ(s.width, 32);
    EXPECT_TRUE(s.cut);
    EXPECT_FALSE(s.drawer);
    EXPECT_THROW(SendEscPos("x", s), EscPosError) << "no device, no queue";

    WriteIniString("Print", "EscDevice", dir.filePath("lp0"));
    WriteIniString("Print", "EscQueue", "POS80");
    WriteIniString("Print", "EscWidth", "48");
    WriteIniString("Print", "EscCut", "0");
    WriteIniString("Print", "Qian", "1");
    s = ReadEscPosSettings();
    EXPECT_EQ(s.width, 48);
    EXPECT_FALSE(s.cut);
    EXPECT_TRUE(s.drawer);
    SendEscPos("abc", s); // the device wins over the queue
    QFile f(dir.filePath("lp0"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "abc");
    WriteIniString("Print", "EscWidth", "7");
    // A width of 7 falls back to 32.
    EXPECT_EQ(ReadEscPosSettings().width, 32) << "an unusable width: 58 mm";
}

} // namespace

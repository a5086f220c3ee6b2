/*
 * Unit tests for the helper library, written with GoogleTest: fixed-decimal rounding and
 * formatting, text and variant conversions that throw ConvertError, category code rules, hot-key
 * codes, GBK byte-width receipt text, and the ini settings reader and writer. Most tests run a
 * table of inputs through a helper and compare exact results. Only the MyFunIni fixture has shared
 * state. Its SetUp points the settings path at a fresh temporary folder, and its TearDown clears
 * that override, so no ini test touches the file beside the executable.
 */
#include "lib/MyFun.h"

#include "app/MainDM.h"
#include "db/SqlError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iconv.h>
#include <limits>
#include <ostream>
#include <unistd.h>

// Readable failure output for texts (found by argument-dependent lookup).
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds a QString from UTF-8 bytes, so Chinese literals in the tables give the right characters
// whatever the compiler's execution charset is.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// ---- rounding and formatting ---------------------------------------------------

struct RoundCase {
    double x;
    int n;
    const char* text;
};

// Halves round away from zero, but they are judged on the value written with 18 significant
// digits, not on the exact binary value. 2.675 is stored as 2.67499999999999982 and gives 2.67,
// while 99.995 is 99.9950000000000045 and carries to 100.00.
TEST(MyFunRound, HalvesGoAwayFromZeroOnThe18DigitText) {
    const RoundCase cases[] = {
        {0.125, 2, "0.13"}, // exact halves; printf would give 0.12
        {-0.125, 2, "-0.13"},
        {0.375, 2, "0.38"},
        {-0.375, 2, "-0.38"},
        {2.675, 2, "2.67"},
        {-2.675, 2, "-2.67"}, // 2.67499999999999982
        {1.005, 2, "1.00"},
        {1.115, 2, "1.11"},    // 1.11499999999999999
        {99.995, 2, "100.00"}, // 99.9950000000000045 -> carry
        {9.995, 2, "9.99"},
        {0.45, 1, "0.5"},
        {-0.005, 2, "-0.01"},
        {999.9951, 2, "1000.00"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {9.5, 0, "10"},
        {1234.4, 0, "1234"},
        {-1234.6, 0, "-1235"},
        {0.0, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {0.004, 2, "0.00"},
        {-0.004, 2, "0.00"},
        {-0.4, 0, "0"},
        {1e-300, 2, "0.00"},
        {-1e-300, 2, "0.00"},
        {0.1 + 0.2, 2, "0.30"},
        {12.3, 2, "12.30"},
        {7.0, 4, "7.0000"},
        {123456789.125, 2, "123456789.13"},
        {1234567890123.455, 2, "1234567890123.46"}, // 1234567890123.45508
        {4503599627370495.5, 0, "4503599627370496"},
        {1000000000000000.125, 2, "1000000000000000.12"}, // only 18 digits count
        {1e20, 2, "100000000000000000000.00"},
        {-98765432.105, 2, "-98765432.11"},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " n=" << c.n);
        EXPECT_EQ(FormatFixed(c.x, c.n), QString::fromLatin1(c.text));
        // strtod turns the expected text into its nearest double, so RoundFixed must return
        // exactly the number its own formatted text stands for.
        EXPECT_EQ(RoundFixed(c.x, c.n), std::strtod(c.text, nullptr));
    }
}

// A negative input that rounds to zero must come back as +0.0, so it can never print as "-0.00".
// Infinities come back unchanged and NaN stays NaN.
TEST(MyFunRound, ZeroResultsCarryNoSignAndNonFiniteValuesPassThrough) {
    EXPECT_FALSE(std::signbit(RoundFixed(-0.001, 2)));
    EXPECT_FALSE(std::signbit(RoundFixed(-0.0, 2)));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RoundFixed(inf, 2), inf);
    EXPECT_EQ(RoundFixed(-inf, 2), -inf);
    EXPECT_TRUE(std::isnan(RoundFixed(std::nan(""), 2)));
}

TEST(MyFunRound, RoundedValueIsStableAndSumsOfCentsStayExact) {
    // Rounding an already rounded amount changes nothing (no drift on re-save).
    for (int cents = -100000; cents <= 100000; cents += 7) {
        const double v = RoundFixed(cents / 100.0, 2);
        ASSERT_EQ(RoundFixed(v, 2), v) << cents;
        ASSERT_EQ(FormatFixed(v, 2), FormatFixed(cents / 100.0, 2)) << cents;
    }
    // 0.1 * 3 is 0.30000000000000004. Once rounded, subtracting 0.3 must leave a difference that
    // formats as "0.00", not "-0.00" or "0.01".
    EXPECT_EQ(FormatFixed(RoundFixed(0.1 * 3, 2) - 0.3, 2), "0.00");
}

// ---- conversions -------------------------------------------------------------------

TEST(MyFunConvert, TrimStrToIntAndFloat) {
    // Empty or blank text gives 0, surrounding spaces are trimmed, and a leading sign or leading
    // zeros are accepted.
    const struct {
        const char* text;
        int i;
    } ints[] = {{"", 0}, {"   ", 0}, {" 42 ", 42}, {"-7", -7}, {"+5", 5}, {"007", 7}};
    for (const auto& c : ints)
        EXPECT_EQ(TrimStrToInt(Q(c.text)), c.i) << c.text;

    const struct {
        const char* text;
        double d;
    } floats[] = {{"", 0}, {" 3.25 ", 3.25}, {"-0.5", -0.5}, {"12", 12}, {"1e3", 1000}};
    for (const auto& c : floats)
        EXPECT_EQ(TrimStrToFloat(Q(c.text)), c.d) << c.text;
}

// The integer parser rejects decimals, digit grouping, trailing letters, values beyond int range
// and non-ASCII characters. The error text must contain both the rejected input and the fixed
// Chinese phrase.
TEST(MyFunConvert, NonNumericTextThrowsConvertErrorNamingTheText) {
    for (const char* bad : {"abc", "12.5", "1,000", "12a", "99999999999", "一"}) {
        SCOPED_TRACE(bad);
        try {
            TrimStrToInt(Q(bad));
            // The try block alone cannot fail the test when nothing is thrown, so reaching this
            // line records the failure.
            ADD_FAILURE() << "no exception";
        } catch (const ConvertError& e) {
            EXPECT_TRUE(e.message().contains(Q(bad)));
            EXPECT_TRUE(e.message().contains(Q("不是有效的")));
        }
    }
    // "inf" and "nan" must be rejected even though strtod would accept them.
    for (const char* bad : {"abc", "1.2.3", "1,5", "inf", "nan", "--1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TrimStrToFloat(Q(bad)), ConvertError);
    }
}

// The width counts the minus sign, so -7 at width 4 is "-007". A number already longer than the
// width is never cut.
TEST(MyFunConvert, ZeroPadInt) {
    const struct {
        qint64 n;
        int width;
        const char* text;
    } cases[] = {{7, 4, "0007"}, {12345, 4, "12345"}, {1234, 4, "1234"},    {0, 3, "000"},
                 {42, 0, "42"},  {-7, 4, "-007"},     {-12345, 3, "-12345"}};
    for (const auto& c : cases)
        EXPECT_EQ(ZeroPadInt(c.n, c.width), QString::fromLatin1(c.text)) << c.n << "/" << c.width;
}

// The prefix is stripped and the rest is parsed as a number. A bill number that is only the prefix
// gives 0.
TEST(MyFunConvert, BillNoToNumber) {
    EXPECT_EQ(BillNoToNumber("CG000042", "CG"), 42);
    EXPECT_EQ(BillNoToNumber("000042", ""), 42);
    EXPECT_EQ(BillNoToNumber("CG", "CG"), 0);
    EXPECT_EQ(BillNoToNumber("CG100", "CG"), 100);
}

TEST(MyFunConvert, BillNoToNumberOfNonNumericRestThrows) {
    // With an empty prefix the letters stay in the rest, so parsing fails.
    EXPECT_THROW(BillNoToNumber("CG000042", ""), ConvertError);
    EXPECT_THROW(BillNoToNumber("CGX00042", "CG"), ConvertError);
    EXPECT_THROW(BillNoToNumber("LS20240305001", "LS"), ConvertError); // beyond maxno's range
}

// Null variants, whether untyped or typed, give 0 or empty text. String variants are trimmed and
// then parsed like TrimStrToFloat, so bad text throws ConvertError.
TEST(MyFunConvert, Variants) {
    EXPECT_EQ(VariantToFloat(QVariant()), 0);
    EXPECT_EQ(VariantToFloat(QVariant(QMetaType(QMetaType::Double))), 0); // typed Null
    EXPECT_EQ(VariantToFloat(QVariant(12.5)), 12.5);
    EXPECT_EQ(VariantToFloat(QVariant(qlonglong(-3))), -3);
    EXPECT_EQ(VariantToFloat(QVariant(Q(" 2.25 "))), 2.25);
    EXPECT_THROW(VariantToFloat(QVariant(Q("abc"))), ConvertError);

    EXPECT_EQ(VariantToStr(QVariant()), "");
    EXPECT_EQ(VariantToStr(QVariant(QMetaType(QMetaType::QString))), "");
    EXPECT_EQ(VariantToStr(QVariant(Q("可乐"))), Q("可乐"));
    EXPECT_EQ(VariantToStr(QVariant(12.5)), "12.5");
    EXPECT_EQ(VariantToStr(QVariant(qlonglong(42))), "42");
    // Dates come out as year-month-day with zero-padded fields. Date-times add a space and the
    // time with seconds.
    EXPECT_EQ(VariantToStr(QVariant(QDate(2024, 3, 5))), "2024-03-05");
    EXPECT_EQ(VariantToStr(QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))), "2024-03-05 14:07:09");
}

// These expectations require the text to begin with "[" and contain a "]" for a code to be
// returned. A missing bracket or an empty pair gives empty text, and only the first "]" ends the
// code.
TEST(MyFunConvert, BracketCode) {
    const struct {
        const char* text;
        const char* code;
    } cases[] = {
        {"[01]食品", "01"}, {"[0101]饮料[冷]", "0101"}, {"[]空", ""}, {"食品", ""},
        {"[01 食品", ""},   {"01] 食品", ""},           {"][x", ""},  {"", ""},
        {"x[ab]c", "[ab"}, // second character up to the first "]", as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(BracketCode(Q(c.text)), Q(c.code)) << c.text;
}

// ---- category codes ------------------------------------------------------------------

const CodeRule R222{3, 2, 2, 2, 0, 0, 0};
// The first field is the level count and the following six are digit widths per level, as
// FormatCodeRule shows: R1234 formats as one, two, three and four asterisks.
const CodeRule R1234{4, 1, 2, 3, 4, 0, 0};

// Each level prints as its width in asterisks followed by one space. A rule with no levels gives
// empty text.
TEST(MyFunCodes, FormatCodeRule) {
    EXPECT_EQ(FormatCodeRule(R222), "** ** ** ");
    EXPECT_EQ(FormatCodeRule(R1234), "* ** *** **** ");
    EXPECT_EQ(FormatCodeRule(CodeRule{}), "");
}

// A code's level is how many leading widths sum to its length, and its parent is the code cut to
// the previous level's total. For R1234, "102003" is 1+2+3 = 6, so level 3 with parent "102".
// "1020" matches no total, so it gets level 0, an empty parent and no fit.
TEST(MyFunCodes, LevelParentAndFit) {
    const struct {
        const CodeRule& rule;
        const char* code;
        int level;
        const char* parent;
        bool fits;
    } cases[] = {
        {R222, "01", 1, "", true},         {R222, "0101", 2, "01", true},
        {R222, "010101", 3, "0101", true}, {R222, "010", 0, "", false},
        {R222, "0", 0, "", false},         {R222, "", 0, "", false},
        {R222, "01010101", 0, "", false}, // levels ran out
        {R1234, "1", 1, "", true},         {R1234, "102", 2, "1", true},
        {R1234, "102003", 3, "102", true}, {R1234, "1020030004", 4, "102003", true},
        {R1234, "1020", 0, "", false},    // went below 0 at level 3
        {CodeRule{}, "01", 0, "", false}, // no levels at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CodeLevel(Q(c.code), c.rule), c.level);
        EXPECT_EQ(ParentCode(Q(c.code), c.rule), Q(c.parent));
        EXPECT_EQ(CodeFitsRule(Q(c.code), c.rule), c.fits);
    }
}

// A level count of 99 is bounded by the six width fields. Six one-digit levels give level 6, and a
// seventh digit fits nothing.
TEST(MyFunCodes, LevelCountBeyondTheArrayIsBounded) {
    const CodeRule broken{99, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(CodeLevel("111111", broken), 6);
    EXPECT_FALSE(CodeFitsRule("1111111", broken));
    EXPECT_EQ(FormatCodeRule(broken), "* * * * * * ");
}

// ---- keys -------------------------------------------------------------------------------

TEST(MyFunKeys, HotKeyNamesMatchExactlyAndAgreeWithQtKeys) {
    // Names must match exactly, and the key code from a Qt key must equal the code from the
    // matching name, so both input paths produce the same numbers.
    const struct {
        const char* name;
        int vk;
        int qtKey;
    } known[] = {
        {"F1", 0x70, Qt::Key_F1},      {"F2", 0x71, Qt::Key_F2},         {"F9", 0x78, Qt::Key_F9},
        {"F10", 0x79, Qt::Key_F10},    {"F12", 0x7B, Qt::Key_F12},       {"+", 0x6B, Qt::Key_Plus},
        {"*", 0x6A, Qt::Key_Asterisk}, {"/", 0x6F, Qt::Key_Slash},       {"DEL", 0x2E, Qt::Key_Delete},
        {"ESC", 0x1B, Qt::Key_Escape}, {"[", 0xDB, Qt::Key_BracketLeft}, {"]", 0xDD, Qt::Key_BracketRight},
    };
    for (const auto& k : known) {
        EXPECT_EQ(HotKeyCode(Q(k.name)), k.vk) << k.name;
        EXPECT_EQ(QtKeyToHotKeyCode(k.qtKey), k.vk) << k.name;
    }
    // Qt's F1 to F12 keys are consecutive values, so Key_F1 + i walks the function keys in name
    // order.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(QtKeyToHotKeyCode(Qt::Key_F1 + i), HotKeyCode("F" + QString::number(i + 1)));

    // Lower or mixed case, leading zeros, surrounding spaces and names outside the table all give
    // 0.
    for (const char* other : {"f1", "F13", "F0", "F01", "F", "del", "Esc", "-", "", " F1", "Enter"})
        EXPECT_EQ(HotKeyCode(Q(other)), 0) << other;
    // Unmapped Qt keys, including 0, give 0.
    for (int qt : {int(Qt::Key_F13), int(Qt::Key_A), int(Qt::Key_Minus), int(Qt::Key_Return), 0})
        EXPECT_EQ(QtKeyToHotKeyCode(qt), 0) << qt;
}

TEST(MyFunKeys, ModifierIndexAndOperatorChars) {
    // Only the exact spellings give an index. Other case, extra spaces or unknown names give -1.
    EXPECT_EQ(ShiftKeyIndex("Shift"), 0);
    EXPECT_EQ(ShiftKeyIndex("Alt"), 1);
    EXPECT_EQ(ShiftKeyIndex("Ctrl"), 2);
    for (const char* other : {"", "shift", "CTRL", "Win", "Alt "})
        EXPECT_EQ(ShiftKeyIndex(Q(other)), -1) << other;

    // Only the five ASCII characters count as operators. Minus and the full-width plus do not.
    for (char c : {'*', '+', '/', '[', ']'})
        EXPECT_TRUE(IsOperatorChar(QChar::fromLatin1(c))) << c;
    for (char c : {'-', '0', 'a', ' ', '.', '\\'})
        EXPECT_FALSE(IsOperatorChar(QChar::fromLatin1(c))) << c;
    EXPECT_FALSE(IsOperatorChar(QChar(0xFF0B))); // full-width plus
}

// ---- fixed-width receipt text ----------------------------------------------------------

TEST(MyFunGbk, LengthCountsGbkBytes) {
    // Lengths count GBK bytes: ASCII is 1 byte and Chinese is 2. "可乐500ml" is 2*2 + 5 = 9.
    const struct {
        const char* text;
        int len;
    } cases[] = {
        {"", 0},        {"abc", 3}, {"中文", 4}, {"可乐500ml", 9},
        {"￥12.50", 7}, {"€", 1},   {"é", 2},    {"😀", 2}, // not in GBK, wide
        {"ő", 1},                                          // not in GBK, narrow
    };
    for (const auto& c : cases)
        EXPECT_EQ(GbkLength(Q(c.text)), c.len) << c.text;
}

TEST(MyFunGbk, RepeatChar) {
    // A count of zero or below gives empty text rather than failing.
    EXPECT_EQ(RepeatChar(u'-', 3), "---");
    EXPECT_EQ(RepeatChar(u'-', 0), "");
    EXPECT_EQ(RepeatChar(u'-', -2), "");
    EXPECT_EQ(RepeatChar(QChar(0x3000), 2), QString(2, QChar(0x3000)));
}

// Start is a 1-based byte position, and a start below 1 is treated as 1 without shortening the
// count. A count past the end stops at the end. ASCII spaces are trimmed from the result, and a
// Chinese character cut in half is dropped. In "中文字" from byte 2 for 4 bytes, half of 中, all of 文
// and half of 字 are covered, so only 文 remains.
TEST(MyFunGbk, TrimCopyCutsBytesAndDropsHalfCharacters) {
    const struct {
        const char* text;
        int start, count;
        const char* out;
    } cases[] = {
        {"abcdef", 1, 4, "abcd"},
        {"abcdef", 3, 2, "cd"},
        {"abcdef", 5, 10, "ef"},
        {"abc", 0, 2, "ab"},
        {"abc", -3, 2, "ab"},
        {"abc", 4, 2, ""},
        {"abc", 2, 0, ""},
        {"abc", 2, -1, ""},
        {"  ab  ", 1, 6, "ab"},
        {"ab  cd", 1, 4, "ab"},
        {"中文字", 1, 4, "中文"},
        {"中文字", 1, 5, "中文"},
        {"中文字", 2, 4, "文"},
        {"中文字", 3, 4, "文字"},
        {"a中b", 1, 2, "a"},
        {"a中b", 2, 3, "中b"},
        {"a中b", 3, 2, "b"},
        {"中", 1, 1, ""},
        {"\xe3\x80\x80中", 1, 4, "\xe3\x80\x80中"}, // full-width blank is text
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimCopy(Q(c.text), c.start, c.count), Q(c.out))
            << c.text << " " << c.start << "," << c.count;
}

// Align 0 pads on the right, 1 on the left, and 2 centres with the odd fill on the right: "ab" at
// width 5 is "-ab--". Other aligns return the text as is. Over-wide text is first cut to the width
// in bytes, then padded back up to it.
TEST(MyFunGbk, PadText) {
    const struct {
        const char* text;
        char16_t fill;
        int width, align;
        const char* out;
    } cases[] = {
        {"ab", u'-', 5, 2, "-ab--"},     {"ab", u'-', 6, 2, "--ab--"},
        {"ab", u'-', 5, 0, "ab---"},     {"ab", u'-', 5, 1, "---ab"},
        {"ab", u'-', 5, 3, "ab"},        {"ab", u'-', 5, -1, "ab"},
        {"abcdef", u' ', 4, 0, "abcd"},  {"abcd", u' ', 4, 1, "abcd"},
        {"中文", u' ', 6, 0, "中文  "},  {"中文", u'*', 6, 1, "**中文"},
        {"中文", u'-', 7, 2, "-中文--"}, {"中文", u' ', 4, 2, "中文"},
        {"中文字", u' ', 5, 0, "中文 "}, // half of 字 dropped, one fill added
        {" abc ", u'.', 3, 0, "ab."},    // trimmed, still one fill only
        {"", u'-', 3, 2, "---"},         {"", u'-', 0, 0, ""},
    };
    for (const auto& c : cases) {
        const QString out = PadText(Q(c.text), QChar(c.fill), c.width, c.align);
        EXPECT_EQ(out, Q(c.out)) << c.text << " w=" << c.width << " a=" << c.align;
    }
}

// ---- settings file ----------------------------------------------------------------------

class MyFunIni : public ::testing::Test {
  protected:
    // Every test gets its own empty folder, and the override sends all reads and writes there.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("jxct.ini");
        SetIniFilePathForTesting(path);
    }
    // Clearing the override lets the following tests start from the default path rather than a
    // folder that is about to be deleted.
    void TearDown() override { SetIniFilePathForTesting({}); }

    // Writes raw bytes with no conversion, so tests control the exact line endings and encoding.
    // The ASSERT can only leave this helper, not the test.
    void writeFile(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file reads as an empty array rather than failing.
    QByteArray readFile() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The temporary folder is deleted together with its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QString path;
};

// An empty override restores the default location, the settings file in AppDir().
TEST_F(MyFunIni, PathIsBesideTheExecutableUnlessOverridden) {
    EXPECT_EQ(IniFilePath(), path);
    SetIniFilePathForTesting({});
    EXPECT_EQ(IniFilePath(), QDir(AppDir()).filePath("jxct.ini"));
}

// A read must never create the file. A missing file, section or key all give the default.
TEST_F(MyFunIni, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(ReadIniString("System", "GroupIndex", "1"), "1");
    EXPECT_FALSE(QFile::exists(path)) << "reading must not create the file";
    WriteIniString("Print", "Mode", "1");
    EXPECT_EQ(ReadIniString("Backup", "BkDir", "d:\\"), "d:\\");
    EXPECT_EQ(ReadIniString("Print", "Size", "10"), "10");
    EXPECT_EQ(ReadIniString("Print", "Mode", "0"), "1");
}

// Section and key names match case-insensitively. A write with another spelling replaces the value
// but keeps the spelling already stored. A new file gets UTF-8 text, "\n" endings and sections in
// the order of their first write.
TEST_F(MyFunIni, RoundTripOfChineseValuesAndCaseInsensitiveNames) {
    WriteIniString("Backup", "BkDir", Q("d:\\备份\\"));
    WriteIniString("Print", "Mode", "1");
    WriteIniString("LsskSum", "col3", "0");
    EXPECT_EQ(ReadIniString("Backup", "BkDir", ""), Q("d:\\备份\\"));
    EXPECT_EQ(ReadIniString("PRINT", "mode", "0"), "1");

    WriteIniString("print", "MODE", "0"); // same key, other spelling
    EXPECT_EQ(ReadIniString("Print", "Mode", "9"), "0");
    EXPECT_EQ(readFile().count("Mode="), 1);
    EXPECT_EQ(QString::fromUtf8(readFile()),
              Q("[Backup]\nBkDir=d:\\备份\\\n[Print]\nMode=0\n[LsskSum]\ncol3=0\n"));
}

// Existing CRLF endings, comments and blank lines are kept. New lines take CRLF too, and spaces
// around "=" are accepted when reading.
TEST_F(MyFunIni, WritingKeepsEveryOtherLine) {
    writeFile("; settings\r\n"
              "[System]\r\n"
              "GroupIndex = 2\r\n"
              "\r\n"
              "[Print]\r\n"
              "Mode=1\r\n"
              "Size=12\r\n"
              "\r\n"
              "[KcQry]\r\n"
              "col0=1\r\n");
    WriteIniString("Print", "Size", "14");     // change in place
    WriteIniString("Print", "Preview", "1");   // new key at the end of its section
    WriteIniString("Backup", "BkDir", "e:\\"); // new section at the end
    EXPECT_EQ(readFile(), QByteArray("; settings\r\n"
                                     "[System]\r\n"
                                     "GroupIndex = 2\r\n"
                                     "\r\n"
                                     "[Print]\r\n"
                                     "Mode=1\r\n"
                                     "Size=14\r\n"
                                     "Preview=1\r\n"
                                     "\r\n"
                                     "[KcQry]\r\n"
                                     "col0=1\r\n"
                                     "[Backup]\r\n"
                                     "BkDir=e:\\\r\n"));
    EXPECT_EQ(ReadIniString("System", "GroupIndex", "1"), "2");
}

// Only the first matching section is searched, so Size in the second [Print] is never found. The
// first of two Mode keys wins, and a comment line is not a key.
TEST_F(MyFunIni, FirstOfDuplicateSectionsAndKeysWins) {
    writeFile("[Print]\nMode=1\nMode=2\n[Print]\nSize=9\n");
    EXPECT_EQ(ReadIniString("Print", "Mode", ""), "1");
    EXPECT_EQ(ReadIniString("Print", "Size", "10"), "10");
    EXPECT_EQ(ReadIniString("Print", "; settings", "x"), "x");
}

// The file is built in GBK with iconv. Each Chinese character is 3 bytes in UTF-8 and 2 in GBK, so
// a buffer twice the input size is ample, and outLeft tells how much of it was filled.
TEST_F(MyFunIni, ReadsAFileInTheOldLocalCodePage) {
    const QByteArray utf8 = Q("[Backup]\r\nBkDir=d:\\备份\\\r\n").toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    QByteArray src = utf8, gbk(utf8.size() * 2, '\0');
    char* in = src.data();
    char* out = gbk.data();
    size_t inLeft = src.size(), outLeft = gbk.size();
    ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    gbk.truncate(gbk.size() - qsizetype(outLeft));
    writeFile(gbk);

    EXPECT_EQ(ReadIniString("Backup", "BkDir", ""), Q("d:\\备份\\"));
    WriteIniString("Print", "Mode", "1");
    // After any write the file is stored as UTF-8 with its CRLF endings kept.
    EXPECT_EQ(readFile(), Q("[Backup]\r\nBkDir=d:\\备份\\\r\n[Print]\r\nMode=1\r\n").toUtf8());
}

// Every call reads the file again, so outside edits and deletion show at once.
TEST_F(MyFunIni, NothingIsCached) {
    WriteIniString("Print", "Mode", "1");
    EXPECT_EQ(ReadIniString("Print", "Mode", "0"), "1");
    writeFile("[Print]\nMode=2\n");
    EXPECT_EQ(ReadIniString("Print", "Mode", "0"), "2");
    QFile::remove(path);
    EXPECT_EQ(ReadIniString("Print", "Mode", "0"), "0");
}

// Each failure must throw FileError. A value with a newline, a key with "=", a section with "]" or
// an empty name is rejected before anything is written, so the file keeps its bytes.
TEST_F(MyFunIni, FailedWritesThrowFileErrorAndLeaveTheFileAlone) {
    // The folder of the file is a plain file.
    QFile blocker(dir.filePath("notadir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetIniFilePathForTesting(dir.filePath("notadir/jxct.ini"));
    EXPECT_THROW(WriteIniString("Print", "Mode", "1"), FileError);
    EXPECT_EQ(ReadIniString("Print", "Mode", "0"), "0");

    // The settings path is a folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    SetIniFilePathForTesting(dir.filePath("folder.ini"));
    EXPECT_THROW(WriteIniString("Print", "Mode", "1"), FileError);

    // Values that would break the one-line format.
    SetIniFilePathForTesting(path);
    writeFile("[Print]\nMode=1\n");
    EXPECT_THROW(WriteIniString("Print", "Mode", "1\n[System]"), FileError);
    EXPECT_THROW(WriteIniString("Print", "a=b", "1"), FileError);
    EXPECT_THROW(WriteIniString("Pr]int", "Mode", "1"), FileError);
    EXPECT_THROW(WriteIniString("", "Mode", "1"), FileError);
    EXPECT_THROW(WriteIniString("Print", "", "1"), FileError);
    EXPECT_EQ(readFile(), QByteArray("[Print]\nMode=1\n"));
}

// The superuser ignores permission bits, so the throw could not be tested. Write permission is
// restored at the end so the temporary folder can be removed.
TEST_F(MyFunIni, ReadOnlyFileCannotBeWrittenButIsRead) {
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    writeFile("[Print]\nMode=1\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    EXPECT_THROW(WriteIniString("Print", "Mode", "0"), FileError);
    EXPECT_EQ(ReadIniString("Print", "Mode", "0"), "1");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Without write permission on the folder, the file cannot be created there. The permission is
// restored at the end so cleanup can delete the folder.
TEST_F(MyFunIni, ReadOnlyFolderCannotBeWritten) {
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    const QString sub = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(sub));
    ASSERT_TRUE(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    SetIniFilePathForTesting(sub + "/jxct.ini");
    EXPECT_THROW(WriteIniString("Print", "Mode", "0"), FileError);
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

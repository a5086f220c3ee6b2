#include "lib/Pinyin.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* code;
};

class PinyinTest : public ::testing::TestWithParam<Case> {};

TEST_P(PinyinTest, InitialsOfTheName) {
    const Case& c = GetParam();
    EXPECT_EQ(PinyinInitials(QString::fromUtf8(c.name)).toStdString(), c.code) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Names, PinyinTest,
                         ::testing::Values(
                             // common items
                             Case{"可口可乐", "KKKL"}, Case{"雪碧零度", "XBLD"}, Case{"康师傅红烧牛肉面", "KSFHSNRM"},
                             Case{"乐事薯片", "LSSP"}, Case{"行李箱", "XLX"},
                             // polyphonic characters: the phrase list wins over the per-character reading
                             Case{"长城干红", "CCGH"}, Case{"银行卡", "YHK"}, Case{"音乐贺卡", "YYHK"},
                             Case{"重庆火锅底料", "CQHGDL"}, Case{"长白山人参", "CBSRS"}, Case{"调味品", "TWP"},
                             Case{"长", "Z"}, // alone it is read as ICU reads it
                             // Latin letters and digits kept, upper case; the rest left out
                             Case{"农夫山泉550ml", "NFSQ550ML"}, Case{"iPhone 15 手机壳", "IPHONE15SJK"},
                             Case{"百事（Pepsi）可乐-330ml", "BSPEPSIKL330ML"}, Case{"ＡＢＣ饼干１２", "ABCBG12"},
                             Case{"", ""}, Case{"  ·、！", ""},
                             // no longer than the column
                             Case{"一二三四五六七八九十一二三四五六七八九十一二三", "YESSWLQBJSYESSWLQBJS"}));

TEST(HelpCode, ATypedCodeIsKept) {
    EXPECT_EQ(HelpCodeFor("kl", QString::fromUtf8("可口可乐")), "kl");
    EXPECT_EQ(HelpCodeFor("  ", QString::fromUtf8("可口可乐")), "KKKL");
    EXPECT_EQ(HelpCodeFor("", ""), "");
}

} // namespace

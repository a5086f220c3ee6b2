// Bar codes of a label scale: layouts, check digits, the item and the amount or
// weight they put on the sale, and ordinary bar codes that start with the prefix.

#include "pos/ScaleCode.h"

#include "PosFixture.h"
#include "db/SqlError.h"

#include <gtest/gtest.h>

namespace {

// The twelve digits with their check digit.
QString Label(const QString& first12) { return first12 + QString::number(Ean13CheckDigit(first12)); }

ScaleLayout Layout(const QString& prefix, int code, int value, ScaleValueKind kind, int decimals) {
    ScaleLayout l;
    l.prefix = prefix;
    l.codeDigits = code;
    l.valueDigits = value;
    l.kind = kind;
    l.decimals = decimals;
    return l;
}

TEST(ScaleCodeRules, CheckDigitsOfKnownCodes) {
    EXPECT_EQ(Ean13CheckDigit("690123456789"), 2);
    EXPECT_EQ(Ean13CheckDigit("400638133393"), 1); // 4006381333931
    EXPECT_EQ(Ean13CheckDigit("200123401250"), 8);
    EXPECT_EQ(Ean13CheckDigit("20012340125"), -1);
    EXPECT_EQ(Ean13CheckDigit("20012340125x"), -1);
}

struct LabelCase {
    const char* name;
    ScaleLayout layout;
    QString text;
    ScaleLabel::Status status;
    QString itemCode;
    double value;
};

class ScaleLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ScaleLabels, SplitByTheLayout) {
    const LabelCase& c = GetParam();
    const ScaleLabel l = ParseScaleLabel(c.text, c.layout);
    EXPECT_EQ(l.status, c.status);
    EXPECT_EQ(l.itemCode, c.itemCode);
    EXPECT_DOUBLE_EQ(l.value, c.value);
}

const ScaleLayout kDefault;
const ScaleLayout kWeight21 = Layout("21", 5, 5, ScaleValueKind::Weight, 3);
const ScaleLayout kGap = Layout("2", 4, 5, ScaleValueKind::Amount, 2); // two unused digits

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScaleLabels,
    ::testing::Values(
        LabelCase{"DefaultAmount", kDefault, Label("200123401250"), ScaleLabel::Status::Ok, "001234", 12.50},
        LabelCase{"WeightWithTwoDigitPrefix", kWeight21, Label("210123401250"), ScaleLabel::Status::Ok, "01234",
                  1.25},
        LabelCase{"UnusedDigitsBetweenCodeAndValue", kGap, Label("201239900500"), ScaleLabel::Status::Ok, "0123",
                  5.00},
        LabelCase{"NoDecimals", Layout("2", 6, 5, ScaleValueKind::Amount, 0), Label("200123400012"),
                  ScaleLabel::Status::Ok, "001234", 12},
        LabelCase{"WrongCheckDigit", kDefault, "2001234012504", ScaleLabel::Status::BadCheckDigit, "", 0},
        LabelCase{"OtherPrefix", kWeight21, Label("220123401250"), ScaleLabel::Status::NotScale, "", 0},
        LabelCase{"OrdinaryEan", kDefault, "6901234567892", ScaleLabel::Status::NotScale, "", 0},
        LabelCase{"TwelveDigits", kDefault, "200123401250", ScaleLabel::Status::NotScale, "", 0},
        LabelCase{"NotDigits", kDefault, "2001234O12503", ScaleLabel::Status::NotScale, "", 0},
        LabelCase{"PrefixEmptyTurnsItOff", Layout("", 6, 5, ScaleValueKind::Amount, 2), Label("200123401250"),
                  ScaleLabel::Status::NotScale, "", 0},
        LabelCase{"UnusableLayoutReadsNothing", Layout("2", 8, 5, ScaleValueKind::Amount, 2), Label("200123401250"),
                  ScaleLabel::Status::NotScale, "", 0}),
    [](const ::testing::TestParamInfo<LabelCase>& i) { return std::string(i.param.name); });

TEST(ScaleCodeRules, LayoutsThatCannotWorkSaySo) {
    EXPECT_TRUE(kDefault.problem().isEmpty());
    EXPECT_TRUE(Layout("", 0, 0, ScaleValueKind::Amount, 9).problem().isEmpty()) << "off: nothing to check";
    EXPECT_EQ(Layout("2a", 6, 5, ScaleValueKind::Amount, 2).problem(),
              U("条码秤前缀应为1至3位数字（为空则不识别条码秤条码）"));
    EXPECT_EQ(Layout("2", 0, 5, ScaleValueKind::Amount, 2).problem(), U("条码秤商品编码位数应为1至10位"));
    EXPECT_EQ(Layout("2", 6, 8, ScaleValueKind::Amount, 2).problem(), U("条码秤金额（重量）位数应为1至7位"));
    EXPECT_EQ(Layout("22", 6, 5, ScaleValueKind::Amount, 2).problem(),
              U("前缀、商品编码和金额（重量）共13位，超过了12位（第13位是校验位）"));
    EXPECT_EQ(Layout("2", 6, 2, ScaleValueKind::Weight, 3).problem(),
              U("条码秤小数位数应为0至4位，且不超过金额（重量）位数"));

    // The part to correct, for the box the settings window focuses.
    using Part = ScaleLayout::Part;
    const std::pair<ScaleLayout, Part> parts[] = {
        {kDefault, Part::None},
        {Layout("2a", 6, 5, ScaleValueKind::Amount, 2), Part::Prefix},
        {Layout("2", 0, 5, ScaleValueKind::Amount, 2), Part::CodeDigits},
        {Layout("22", 6, 5, ScaleValueKind::Amount, 2), Part::ValueDigits},
        {Layout("2", 6, 2, ScaleValueKind::Weight, 3), Part::Decimals}};
    for (const auto& [layout, want] : parts) {
        Part got = Part::Prefix;
        layout.problem(&got);
        EXPECT_EQ(got, want) << layout.prefix.toStdString() << " " << layout.codeDigits << " " << layout.valueDigits;
    }
}

class ScaleCodeTest : public PosTest {
  protected:
    void SetUp() override {
        PosTest::SetUp();
        addGoods("1234", U("散装苹果"), 25.00, 20.00);
        addGoods("5678", U("牛肉"), 99.80);
        addGoods("9000", U("无价商品"), 0);
    }
};

TEST_F(ScaleCodeTest, LayoutIsStoredInParamsWithDefaults) {
    EXPECT_EQ(LoadScaleLayout(), ScaleLayout()) << "no rows: the defaults";
    SaveScaleLayout(kWeight21);
    EXPECT_EQ(LoadScaleLayout(), kWeight21);
    EXPECT_EQ(scalar("select pvalue from params where pcode='SCALEKIND'").toString(), "WEIGHT");
    EXPECT_EQ(scalar("select pvalue from params where pcode='SCALEPREFIX'").toString(), "21");
    SaveScaleLayout(kDefault); // rows replaced, not doubled
    EXPECT_EQ(count("params where pcode like 'SCALE%'"), 5);
    EXPECT_EQ(LoadScaleLayout(), kDefault);

    EXPECT_THROW(SaveScaleLayout(Layout("2", 9, 5, ScaleValueKind::Amount, 2)), ConvertError);
    EXPECT_EQ(LoadScaleLayout(), kDefault) << "a refused layout changes nothing";

    exec("update params set pvalue='x' where pcode='SCALECODELEN'");
    exec("delete from params where pcode='SCALEDEC'");
    EXPECT_EQ(LoadScaleLayout().codeDigits, 6) << "unreadable: its default";
    EXPECT_EQ(LoadScaleLayout().decimals, 2);
    exec("update params set pvalue='' where pcode='SCALEPREFIX'");
    EXPECT_FALSE(LoadScaleLayout().enabled()) << "an empty prefix is kept: scale codes off";
}

TEST_F(ScaleCodeTest, AmountLabelAddsTheItemAtTheLabelsAmount) {
    SaleBill s = newSale();
    const ScaleEntry e = EnterScaleCode(s, Label("200123401250"), kDefault); // 001234 -> item 1234, 12.50
    ASSERT_TRUE(e.handled);
    EXPECT_TRUE(e.message.isEmpty());
    ASSERT_EQ(e.line, 0);
    const SaleLine& l = s.line(0);
    EXPECT_EQ(l.spno, "1234");
    EXPECT_EQ(l.spname, U("散装苹果"));
    EXPECT_DOUBLE_EQ(l.sl, 0.5);
    EXPECT_DOUBLE_EQ(l.price, 25.00);
    EXPECT_DOUBLE_EQ(l.je, 12.50);
    EXPECT_DOUBLE_EQ(s.hjje(), 12.50);
}

TEST_F(ScaleCodeTest, AmountLabelQuantityHasTheDecimalsTheAmountNeeds) {
    // 12.34 / 99.80 = 0.12364...: 0.124 would charge 12.38, 0.1236 charges 12.34.
    SaleBill s = newSale();
    const ScaleEntry e = EnterScaleCode(s, Label("200567801234"), kDefault);
    ASSERT_EQ(e.line, 0);
    EXPECT_DOUBLE_EQ(s.line(0).sl, 0.1236);
    EXPECT_DOUBLE_EQ(s.line(0).je, 12.34);
}

TEST_F(ScaleCodeTest, WeightLabelSellsThatWeightAtTheLinePrice) {
    addMemberType("01", "ZK", 0.9, "NOT", 0);
    addMember("M1", "01");
    SaleBill s = newSale();
    ASSERT_TRUE(s.AttachMember(picked("M1")));
    const ScaleEntry e = EnterScaleCode(s, Label("210123401250"), kWeight21); // 1.250 kg
    ASSERT_EQ(e.line, 0);
    EXPECT_DOUBLE_EQ(s.line(0).sl, 1.25);
    EXPECT_DOUBLE_EQ(s.line(0).price, 22.50) << "the member's discount applies";
    EXPECT_DOUBLE_EQ(s.line(0).je, 28.13); // 28.125 rounded half away from zero
}

TEST_F(ScaleCodeTest, RefusedLabelsAddNothingAndSayWhy) {
    SaleBill s = newSale();
    struct Case {
        QString text;
        QString message;
    } cases[] = {
        {"2001234012504", U("条码2001234012504的校验位不对，请重新扫描或手工输入商品")},
        {Label("200777701250"), U("条码秤商品007777不存在")},
        {Label("200123400000"), U("条码") + Label("200123400000") + U("中的金额为0")},
        {Label("200900001250"), U("商品9000没有零售价，不能按条码中的金额计算数量")},
    };
    for (const Case& c : cases) {
        const ScaleEntry e = EnterScaleCode(s, c.text, kDefault);
        EXPECT_TRUE(e.handled) << c.text.toStdString();
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.line, -1);
    }
    EXPECT_TRUE(s.isEmpty());
    const ScaleEntry w = EnterScaleCode(s, Label("210123400000"), kWeight21);
    EXPECT_EQ(w.message, U("条码") + Label("210123400000") + U("中的重量为0"));
}

TEST_F(ScaleCodeTest, AnItemWithExactlyThatBarCodeOrCodeWins) {
    // In-store codes that start with the prefix stay ordinary bar codes, even one
    // whose check digit a scale would refuse.
    const QString shelf = Label("200123401250");
    exec("insert into goods(spno, spname, barcode, lsprice) values('S1', :n, :b, 8)", {{"n", U("店内码商品")}, {"b", shelf}});
    exec("insert into goods(spno, spname, barcode, lsprice) values('2001234012504', :n, '', 3)", {{"n", U("编码像条码")}});
    SaleBill s = newSale();
    EXPECT_FALSE(EnterScaleCode(s, shelf, kDefault).handled);
    EXPECT_FALSE(EnterScaleCode(s, "2001234012504", kDefault).handled);
    EXPECT_FALSE(EnterScaleCode(s, "6901234567892", kDefault).handled) << "no prefix";
    EXPECT_FALSE(EnterScaleCode(s, "1234", kDefault).handled);
    EXPECT_TRUE(s.isEmpty());
}

TEST_F(ScaleCodeTest, TheLongestItemCodeOnFileWins) {
    addGoods("01234", U("五位编码"), 10);
    SaleBill s = newSale();
    ASSERT_EQ(EnterScaleCode(s, Label("200123401250"), kDefault).line, 0);
    EXPECT_EQ(s.line(0).spno, "01234") << "001234 finds 01234 before 1234";
    addGoods("001234", U("六位编码"), 10);
    ASSERT_EQ(EnterScaleCode(s, Label("200123401250"), kDefault).line, 1);
    EXPECT_EQ(s.line(1).spno, "001234");
}

} // namespace

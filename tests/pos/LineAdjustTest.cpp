#include "pos/LineAdjust.h"

#include "PosFixture.h"
#include "lib/MyFun.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A line as (sl, price1, zkd, price, opertype); its amount follows sl × price.
struct L {
    // opertype defaults to the plain sale kind, so only gift and return lines need to name it.
    double sl, price1, zkd, price;
    const char* opertype = "销售";
};

// name also becomes the gtest test name through CaseName, so it must stay letters and digits.
struct AdjustCase {
    const char* name;
    std::vector<L> before;
    std::function<bool(SaleBill&)> adjust; // on line 0 as the current line
    std::vector<L> after;
};
// Makes gtest print a case by its name instead of dumping its bytes.
void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.name; }

class LineAdjustTest : public PosTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(LineAdjustTest, Figures) {
    const AdjustCase& c = GetParam();
    addGoods(QStringLiteral("A1"), U("饼干"), 10);
    SaleBill s = newSale();
    // Each line starts as A1 at list 10 and is then overwritten with the row's figures and kind.
    for (std::size_t i = 0; i < c.before.size(); ++i) {
        s.AddItem(QStringLiteral("A1"));
        const L& b = c.before[i];
        setLine(s, int(i), b.sl, b.price1, b.zkd, b.price, U(b.opertype));
    }
    ASSERT_TRUE(c.adjust(s));
    ASSERT_EQ(std::size_t(s.lineCount()), c.after.size());
    double total = 0;
    for (std::size_t i = 0; i < c.after.size(); ++i) {
        SCOPED_TRACE(i);
        const SaleLine& l = s.line(int(i));
        const L& a = c.after[i];
        EXPECT_DOUBLE_EQ(l.sl, a.sl);
        EXPECT_DOUBLE_EQ(l.price1, a.price1);
        EXPECT_DOUBLE_EQ(l.zkd, a.zkd);
        EXPECT_DOUBLE_EQ(l.price, a.price);
        EXPECT_EQ(l.opertype, U(a.opertype));
        // je is checked against the expected sl × price, so a case lists only the four figures.
        EXPECT_DOUBLE_EQ(l.je, RoundFixed(a.sl * a.price, 2));
        total += l.je;
    }
    EXPECT_DOUBLE_EQ(s.hjje(), RoundFixed(total, 2));
}

std::string CaseName(const ::testing::TestParamInfo<AdjustCase>& i) { return i.param.name; }

// The case names pair the modes: for rates, 1 is one line and 2 all lines, with 3 and 4 applied on
// top of the existing factor. For quantities, 1 and 2 set one or all lines and 3 and 4 multiply.
// For amounts, 1 takes off one line and 2 off the total. Rate on rate: 0.96 × 0.9 = 0.864 is
// stored as 0.86, so the price is 8.6. Times-all: 1.5 × 0.333 = 0.4995 rounds to 0.5. Five off a 2
// × 10 line leaves 15, so the price is 7.5 and the factor 0.75.
INSTANTIATE_TEST_SUITE_P(
    Adjust, LineAdjustTest,
    ::testing::Values(
        AdjustCase{"RateSingle", {{1, 12.5, 1, 12.5}, {1, 10, 1, 10}},
                   [](SaleBill& s) { return ApplyDiscountRate(s, 0, 1, 0.8); },
                   {{1, 12.5, 0.8, 10.0}, {1, 10, 1, 10}}},
        AdjustCase{"RateAll", {{1, 12.5, 1, 12.5}, {2, 10, 0.5, 5}},
                   [](SaleBill& s) { return ApplyDiscountRate(s, 0, 2, 0.9); },
                   {{1, 12.5, 0.9, 11.25}, {2, 10, 0.9, 9}}},
        AdjustCase{"RateOnRateSingle", {{1, 10, 0.96, 9.6}, {1, 10, 0.96, 9.6}},
                   [](SaleBill& s) { return ApplyDiscountRate(s, 0, 3, 0.9); },
                   {{1, 10, 0.86, 8.6}, {1, 10, 0.96, 9.6}}},
        AdjustCase{"RateOnRateAll", {{1, 10, 0.96, 9.6}, {3, 10, 1, 10}},
                   [](SaleBill& s) { return ApplyDiscountRate(s, 0, 4, 0.9); },
                   {{1, 10, 0.86, 8.6}, {3, 10, 0.9, 9}}},
        // A gift line stays free whatever reprices it.
        AdjustCase{"RateKeepsGiftFree", {{1, 10, 1, 0, "赠送"}, {1, 10, 1, 10}},
                   [](SaleBill& s) { return ApplyDiscountRate(s, 0, 2, 0.5); },
                   {{1, 10, 0.5, 0, "赠送"}, {1, 10, 0.5, 5}}},
        AdjustCase{"QtySingle", {{2, 10, 1, 10}, {1, 10, 1, 10}},
                   [](SaleBill& s) { return ApplyQuantity(s, 0, 1, 5); }, {{5, 10, 1, 10}, {1, 10, 1, 10}}},
        AdjustCase{"QtyAllTurnsReturnsPositive", {{2, 10, 1, 10}, {-3, 10, 1, 10, "退货"}},
                   [](SaleBill& s) { return ApplyQuantity(s, 0, 2, 1); },
                   {{1, 10, 1, 10}, {1, 10, 1, 10, "退货"}}},
        AdjustCase{"QtyTimesSingle", {{2, 10, 1, 10}, {2, 10, 1, 10}},
                   [](SaleBill& s) { return ApplyQuantity(s, 0, 3, 3); }, {{6, 10, 1, 10}, {2, 10, 1, 10}}},
        AdjustCase{"QtyTimesAllRounds", {{1.5, 10, 1, 10}, {-1, 10, 1, 10, "退货"}},
                   [](SaleBill& s) { return ApplyQuantity(s, 0, 4, 0.333); },
                   {{0.5, 10, 1, 10}, {-0.33, 10, 1, 10, "退货"}}},
        AdjustCase{"QtyZero", {{2, 10, 1, 10}}, [](SaleBill& s) { return ApplyQuantity(s, 0, 1, 0); },
                   {{0, 10, 1, 10}}},
        AdjustCase{"AmountOffLine", {{2, 10, 1, 10}}, [](SaleBill& s) { return ApplyDiscountAmount(s, 0, 1, 5); },
                   {{2, 10, 0.75, 7.5}}},
        AdjustCase{"AmountOffLineNegativeRaisesPrice", {{2, 10, 1, 10}},
                   [](SaleBill& s) { return ApplyDiscountAmount(s, 0, 1, -4); }, {{2, 10, 1.2, 12}}},
        AdjustCase{"AmountOffLineZeroQtyKeepsPrice", {{0, 10, 1, 10}},
                   [](SaleBill& s) { return ApplyDiscountAmount(s, 0, 1, 5); }, {{0, 10, 1, 10}}},
        AdjustCase{"AmountOffLineListPriceZeroKeepsFactor", {{2, 0, 0.9, 10}},
                   [](SaleBill& s) { return ApplyDiscountAmount(s, 0, 1, 5); }, {{2, 0, 0.9, 7.5}}},
        AdjustCase{"AmountOffTotal", {{5, 10, 1, 10}, {2, 25, 1, 25}},
                   [](SaleBill& s) { return ApplyDiscountAmount(s, 0, 2, 10); },
                   {{5, 10, 0.9, 9}, {2, 25, 0.9, 22.5}}},
        // Total 20 at a charged list amount of 20 (the gift's list price counts
        // for nothing): the factor (20 - 8) / 20 replaces every discount, and the
        // gift line stays free.
        AdjustCase{"AmountOffTotalReplacesDiscountsAndKeepsGiftsFree",
                   {{1, 100, 0.8, 0, "赠送"}, {1, 20, 1, 20}},
                   [](SaleBill& s) { return ApplyDiscountAmount(s, 0, 2, 8); },
                   {{1, 100, 0.6, 0, "赠送"}, {1, 20, 0.6, 12}}},
        AdjustCase{"NewPriceOnGiftKeepsItFree", {{1, 10, 1, 0, "赠送"}},
                   [](SaleBill& s) { return ApplyNewPrice(s, 0, 8); }, {{1, 10, 0.8, 0, "赠送"}}},
        AdjustCase{"NewPrice", {{2, 10, 1, 10}}, [](SaleBill& s) { return ApplyNewPrice(s, 0, 8.5); },
                   {{2, 10, 0.85, 8.5}}},
        AdjustCase{"NewPriceZero", {{2, 10, 1, 10}}, [](SaleBill& s) { return ApplyNewPrice(s, 0, 0); },
                   {{2, 10, 0, 0}}},
        AdjustCase{"NewPriceListZeroKeepsFactor", {{2, 0, 0.7, 0}}, [](SaleBill& s) { return ApplyNewPrice(s, 0, 3); },
                   {{2, 0, 0.7, 3}}},
        AdjustCase{"GiftOfReturnLine", {{-2, 10, 0.9, 9, "退货"}}, [](SaleBill& s) { return MarkGift(s, 0); },
                   {{2, 10, 0.9, 0, "赠送"}}},
        AdjustCase{"ReturnOfGiftLine", {{2, 10, 0.9, 0, "赠送"}}, [](SaleBill& s) { return MarkReturn(s, 0); },
                   {{-2, 10, 0.9, 9, "退货"}}},
        AdjustCase{"ReturnOfNewPriceLine", {{1, 10, 0.85, 8.5}, {1, 10, 1, 10}},
                   [](SaleBill& s) { return MarkReturn(s, 0); }, {{-1, 10, 0.85, 8.5, "退货"}, {1, 10, 1, 10}}}),
    CaseName);

// Each adjustment returns false and changes nothing when the index has no line, as on an empty
// sale, or when given an unknown quantity mode such as 5.
TEST_F(PosTest, AdjustmentsDoNothingOnEmptySaleOrBadLine) {
    SaleBill s = newSale();
    EXPECT_FALSE(ApplyDiscountRate(s, 0, 2, 0.5));
    EXPECT_FALSE(ApplyQuantity(s, 0, 2, 3));
    EXPECT_FALSE(ApplyDiscountAmount(s, 0, 2, 1));
    EXPECT_FALSE(ApplyNewPrice(s, 0, 1));
    EXPECT_FALSE(MarkGift(s, 0));
    EXPECT_FALSE(MarkReturn(s, 0));
    addGoods(QStringLiteral("A1"), U("饼干"), 10);
    s.AddItem(QStringLiteral("A1"));
    EXPECT_FALSE(ApplyNewPrice(s, 1, 1));
    EXPECT_FALSE(ApplyQuantity(s, 0, 5, 1));
    EXPECT_EQ(s.line(0).price, 10);
}

// With a list amount of 0, no factor can be worked out from it, so the factor and the price are
// both set to 0.
TEST_F(PosTest, AmountOffTotalWithoutListAmountSetsFactorZero) {
    addGoods(QStringLiteral("A1"), U("饼干"), 0);
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    ASSERT_TRUE(ApplyDiscountAmount(s, 0, 2, 0));
    EXPECT_EQ(s.line(0).zkd, 0);
    EXPECT_EQ(s.line(0).price, 0);
}

// What a number would make of the sale is refused before it is applied: a
// quantity multiplied past the limit, a whole-sale discount that is no discount.
TEST_F(PosTest, AdjustmentsThatWouldMakeTheSaleAbsurdAreRefused) {
    addGoods(QStringLiteral("A1"), U("饼干"), 10);
    addGoods(QStringLiteral("A2"), U("大件"), 900000);
    SaleBill s = newSale();
    s.AddItem(QStringLiteral("A1"));
    setLine(s, 0, 50000, 10, 1, 10);
    // 50000 × 2 = 100000 passes the quantity limit of 99999, while 50000 × 1.5 = 75000 stays under
    // it.
    EXPECT_EQ(CheckAdjustedSale(s, [](SaleBill& t) { return ApplyQuantity(t, 0, 3, 2); }), U("数量不能超过99999"));
    EXPECT_EQ(CheckAdjustedSale(s, [](SaleBill& t) { return ApplyQuantity(t, 0, 3, 1.5); }), QString());
    EXPECT_EQ(s.line(0).sl, 50000) << "only a copy is tried";
    s.AddItem(QStringLiteral("A2"));
    // Twenty of A2 at 900000 make 18000000, above the amount limit.
    EXPECT_EQ(CheckAdjustedSale(s, [](SaleBill& t) { return ApplyQuantity(t, 1, 1, 20); }), U("金额不能超过9999999.99"));

    SaleBill w = newSale();
    w.AddItem(QStringLiteral("A1"));
    w.AddItem(QStringLiteral("A1"));
    ASSERT_TRUE(MarkGift(w, 1)); // total 10, charged list amount 10
    // Off 5 the factor is (10 - 5) / 10 = 0.5, and off 9.9 it is 0.01, so both are allowed. Off 10
    // it is 0 and off -2 it is 1.2, so both are refused.
    EXPECT_EQ(CheckWholeSaleDiscount(w, 5), QString());
    EXPECT_EQ(CheckWholeSaleDiscount(w, 9.9), QString());
    EXPECT_EQ(CheckWholeSaleDiscount(w, 10), U("合计优惠后的折扣为0，折扣值必须在0-1之间（不含0），请检查优惠金额"));
    EXPECT_EQ(CheckWholeSaleDiscount(w, -2), U("合计优惠后的折扣为1.2，折扣值必须在0-1之间（不含0），请检查优惠金额"));
}

struct CheckCase {
    const char* name;
    std::function<QString()> check;
    const char* message; // "" when accepted
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class DialogCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DialogCheckTest, Message) { EXPECT_EQ(GetParam().check(), QString::fromUtf8(GetParam().message)); }

// Rates are accepted from above 0 up to 1, so 95 typed for 95折 is refused. Quantities must be 0 to
// 99999 and prices 0 to 999999.99. CheckDiscountAmount takes mode, amount, line amount and total.
// It checks the amount against the line amount in mode 1 and against the total in mode 2, and
// allows a negative amount unless its size passes 9999999.99. The BarCode cases feed in numbers as
// long as a scanned code.
INSTANTIATE_TEST_SUITE_P(
    Checks, DialogCheckTest,
    ::testing::Values(
        CheckCase{"RateOne", [] { return CheckDiscountRate(1); }, ""},
        CheckCase{"RateSmall", [] { return CheckDiscountRate(0.01); }, ""},
        // A factor is written 0.95 for 95折; 0 would give the goods away.
        CheckCase{"RateZero", [] { return CheckDiscountRate(0); }, "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        CheckCase{"RateAboveOne", [] { return CheckDiscountRate(1.0001); },
                  "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        CheckCase{"RateTypedAsPercent", [] { return CheckDiscountRate(95); },
                  "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        CheckCase{"RateNegative", [] { return CheckDiscountRate(-0.01); },
                  "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        CheckCase{"QtyZero", [] { return CheckQuantity(0); }, ""},
        CheckCase{"QtyNegative", [] { return CheckQuantity(-1); }, "数量值不能小于0"},
        CheckCase{"QtyAtLimit", [] { return CheckQuantity(99999); }, ""},
        CheckCase{"QtyBarCode", [] { return CheckQuantity(99999999999999.0); }, "数量不能超过99999"},
        CheckCase{"LineAmountEqual", [] { return CheckDiscountAmount(1, 20, 20, 100); }, ""},
        CheckCase{"LineAmountAbove", [] { return CheckDiscountAmount(1, 20.01, 20, 100); },
                  "优惠金额不能大于单项金额(20)"},
        CheckCase{"LineAmountNegative", [] { return CheckDiscountAmount(1, -5, 20, 100); }, ""},
        CheckCase{"TotalEqual", [] { return CheckDiscountAmount(2, 12.5, 3, 12.5); }, ""},
        CheckCase{"TotalAbove", [] { return CheckDiscountAmount(2, 12.51, 3, 12.5); },
                  "优惠金额不能大于合计金额(12.5)"},
        CheckCase{"TotalModeIgnoresLine", [] { return CheckDiscountAmount(2, 50, 3, 100); }, ""},
        CheckCase{"AmountBarCode", [] { return CheckDiscountAmount(1, -6901234567890.0, 20, 100); },
                  "优惠金额不能超过9999999.99"},
        CheckCase{"PriceZero", [] { return CheckPrice(0); }, ""},
        CheckCase{"PriceNegative", [] { return CheckPrice(-0.01); }, "价格不能小于0"},
        CheckCase{"PriceAtLimit", [] { return CheckPrice(999999.99); }, ""},
        CheckCase{"PriceBarCode", [] { return CheckPrice(6901234567890.0); }, "价格不能超过999999.99"}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

} // namespace

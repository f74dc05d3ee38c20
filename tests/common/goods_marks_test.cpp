/*
 * Checks small shop rules by calling their functions directly, with no window or database. One
 * table covers the colour marks of a goods row; the other tests cover the counterparty type filter
 * and the card texts.
 */
#include <gtest/gtest.h>

#include "common/core/shop/counterparty_types.h"
#include "common/core/shop/goods_marks.h"
#include "data/data_error.h"

namespace common {
namespace {

// The rules compare day numbers with the day passed in, so a fixed one keeps the results
// independent of the clock.
constexpr long kToday = 1000;

TEST(GoodsMarksTest, ColourRulesInTheirOrder) {
  struct Case {
    const char* what;
    GoodsRowFacts row;
    GoodsMarkSettings settings;
    GoodsMarks expected;
  };
  const GoodsMarkSettings defaults;
  // A price counts as new for 3 days: at day 998 its age is 2 and it is marked, at 997 it is 3 and
  // it is not.
  const GoodsMarkSettings new_price_3{3, true};
  const GoodsMarkSettings no_zero_mark{-1, false};
  // Row values are stock, price date, best-before date and warning date. Zero stock wins over
  // expiry, and a stock of 0.01 still counts as nothing.
  const Case cases[] = {
      {"plain row", {5, kToday - 100, std::nullopt, std::nullopt}, defaults, {}},
      {"price two days old, 3 days marked", {5, kToday - 2, {}, {}}, new_price_3, {GoodsBack::kNewPrice, {}}},
      {"price three days old is not new", {5, kToday - 3, {}, {}}, new_price_3, {}},
      {"the default -1 marks no price", {5, kToday, {}, {}}, defaults, {}},
      {"a hundredth short of stock is none",
       {0.005, {}, kToday, kToday},
       defaults,
       {{}, GoodsText::kZeroStock}},
      {"zero stock unmarked when switched off", {0, {}, {}, {}}, no_zero_mark, {}},
      {"warning date passed", {1, {}, kToday + 10, kToday - 1}, defaults, {{}, GoodsText::kExpiring}},
      {"warning date today is not passed", {1, {}, kToday + 10, kToday}, defaults, {}},
      {"best before today", {1, {}, kToday, {}}, defaults, {{}, GoodsText::kExpiring}},
      {"best before tomorrow", {1, {}, kToday + 1, {}}, defaults, {}},
      {"expired but nothing in stock", {0.01, {}, kToday - 5, {}}, no_zero_mark, {}},
      {"new price and expiring together",
       {2, kToday, kToday, {}},
       new_price_3,
       {GoodsBack::kNewPrice, GoodsText::kExpiring}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkGoodsRow(c.row, kToday, c.settings), c.expected) << c.what;
  }
}

TEST(CounterpartyTypesTest, TypeListBecomesAConditionOfIntegersOnly) {
  EXPECT_FALSE(CounterpartyTypeFilter("").has_value());
  EXPECT_FALSE(CounterpartyTypeFilter("  ").has_value());
  EXPECT_EQ(CounterpartyTypeFilter("0,4")->text(), "CTYPE in (0, 4)");
  EXPECT_EQ(CounterpartyTypeFilter(" 2 , 5 ")->text(), "CTYPE in (2, 5)");
  // The list ends up as SQL text, so anything but whole numbers has to throw.
  for (const char* bad : {"0) or (1=1", "2; drop table r_contragents", "a", "1.5"}) {
    EXPECT_THROW(CounterpartyTypeFilter(bad), data::Error) << bad;
  }
}

// A card code has exactly 13 characters and starts with 99; codes of 8 and 14 are refused.
TEST(CounterpartyTypesTest, LoyaltyCardCodesAndNullTexts) {
  EXPECT_TRUE(IsLoyaltyCardCode("9900000000174"));
  EXPECT_FALSE(IsLoyaltyCardCode("2000000000015"));
  EXPECT_FALSE(IsLoyaltyCardCode("99000001"));
  EXPECT_FALSE(IsLoyaltyCardCode("99000000001745"));
  EXPECT_TRUE(IsNullCardText(""));
  EXPECT_TRUE(IsNullCardText("-1"));
  EXPECT_FALSE(IsNullCardText("-10"));
}

}  // namespace
}  // namespace common

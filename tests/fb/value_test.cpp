/*
 * Tests the numeric and variant value types on their own, with no database. A Numeric is a 64-bit
 * integer with a decimal scale, and the cases press on the ends of that range, on rounding and on
 * conversions that would lose something. The rule throughout is an exact result or an fb::Error,
 * except that Rescaled may round.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fb/error.h"
#include "fb/value.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(NumericTest, TextRoundTripsExactly) {
  const struct {
    fb::Numeric value;
    const char* text;
  } cases[] = {
      {{0, 0}, "0"},
      {{5, -4}, "0.0005"},
      {{-5, -4}, "-0.0005"},
      {{-123400, -4}, "-12.3400"},
      {{kMax, -4}, "922337203685477.5807"},
      {{kMin, -4}, "-922337203685477.5808"},
      {{kMin, 0}, "-9223372036854775808"},
  };
  // The scale must survive too: "-12.3400" parses to -123400 at scale -4, not to -1234 at -2. kMin
  // is the delicate case, since its magnitude does not fit a positive int64.
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.ToString(), c.text);
    const fb::Numeric parsed = fb::Numeric::Parse(c.text);
    EXPECT_EQ(parsed.value, c.value.value) << c.text;
    EXPECT_EQ(parsed.scale, c.value.scale) << c.text;
  }
}

TEST(NumericTest, ParseRefusesWhatIsNoExactNumber) {
  // The last two texts lie one step beyond kMax and kMin.
  for (const char* text : {"", "-", "1e3", "1.2.3", "12a", "9223372036854775808", "-9223372036854775809"}) {
    EXPECT_THROW(fb::Numeric::Parse(text), fb::Error) << text;
  }
}

TEST(NumericTest, RescaleRoundsHalfAwayFromZeroAndDetectsOverflow) {
  // 1.25 is 12.5 tenths, a tie that goes to 13, and to -13 for the negative; 1.24 is 12.4 tenths
  // and gives 12.
  EXPECT_EQ(fb::Numeric({125, -2}).Rescaled(-1).value, 13);
  EXPECT_EQ(fb::Numeric({-125, -2}).Rescaled(-1).value, -13);
  EXPECT_EQ(fb::Numeric({124, -2}).Rescaled(-1).value, 12);
}

TEST(NumericTest, RescaleOverflowThrows) {
  EXPECT_THROW(fb::Numeric({kMax / 10 + 1, 0}).Rescaled(-1), fb::Error);
  // Even the value 1 overflows here, as 10^19 exceeds the int64 maximum of about 9.22 * 10^18.
  EXPECT_THROW(fb::Numeric({1, 0}).Rescaled(-19), fb::Error);
}

TEST(ValueTest, ConversionsKeepExactnessOrRefuse) {
  EXPECT_EQ(fb::Value(fb::Numeric{1500, -2}).AsInt64(), 15);
  // 15.00 above is a whole number and converts; 15.50 would lose its fraction, so it throws.
  EXPECT_THROW(fb::Value(fb::Numeric{1550, -2}).AsInt64(), fb::Error);
  EXPECT_THROW(fb::Value(2.5).AsInt64(), fb::Error);
  EXPECT_THROW(fb::Value().AsInt64(), fb::Error);
  EXPECT_EQ(fb::Value("-7.25").AsNumeric(), (fb::Numeric{-725, -2}));
  EXPECT_EQ(fb::Value(fb::Timestamp{{2024, 2, 29}, {23, 59, 58, 1234}}).AsString(),
            "2024-02-29 23:59:58.1234");
  EXPECT_TRUE(fb::Value(std::int16_t{3}).Is<std::int16_t>());
  // The stored type follows the C++ argument: a plain literal 3 is an int and is kept as 32 bits.
  EXPECT_TRUE(fb::Value(3).Is<std::int32_t>());
  EXPECT_TRUE(fb::Value(std::int64_t{3}).Is<std::int64_t>());
  EXPECT_TRUE(fb::Value("text").Is<std::string>());
  EXPECT_TRUE(fb::Value(true).Is<bool>());
}

}  // namespace

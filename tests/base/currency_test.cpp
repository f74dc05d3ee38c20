/*
 * Checks Currency, a 64-bit count of ten-thousandths, in arithmetic, range checks, rounding and
 * parsing. Most expectations compare the raw count, so no error can hide behind a conversion to
 * double.
 */
#include "base/numbers/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

// Builds an amount from its raw count: Raw(15000) is 1.5.
Currency Raw(int64_t raw) {
  return Currency::FromRaw(raw);
}

TEST(Currency, ExactArithmeticRoundsToEvenInTheFourthDecimal) {
  struct Case {
    Currency actual;
    int64_t raw;
  };
  // A product is divided by 10000 and a quotient multiplied by it before rounding. Raw(3) *
  // Raw(5000) is 15000 / 10000 = 1.5, which goes to 2, while Raw(1) / Currency(2) is 0.5 and goes
  // to 0.
  const Case cases[] = {
      {Raw(15000) + Raw(22500), 37500},
      {Raw(15000) - Raw(22500), -7500},
      {Raw(12345) * Currency(2), 24690},
      {Raw(1) * Raw(5000), 0},  // 0.00005 rounds to even 0
      {Raw(3) * Raw(5000), 2},  // 0.00015 rounds to even 0.0002
      {Raw(-3) * Raw(5000), -2},
      {Currency(10) / Currency(3), 33333},
      {Currency(2) / Currency(3), 6667},
      {Currency(-2) / Currency(3), -6667},
      {Currency(2) / Currency(-3), -6667},
      {Raw(1) / Currency(2), 0},
      {Raw(3) / Currency(2), 2},
      {-Raw(5), -5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual.Raw(), c.raw);
  }
  EXPECT_LT(Currency(1), Raw(10001));
  EXPECT_EQ(Currency(1), Raw(10000));
  EXPECT_DOUBLE_EQ(Raw(-12345).ToDouble(), -1.2345);
}

TEST(Currency, LeavingTheRangeIsAnError) {
  EXPECT_THROW(Currency::Max() + Raw(1), CurrencyError);
  EXPECT_THROW(Currency::Min() - Raw(1), CurrencyError);
  // The negative end of the range reaches one unit further than the positive end, so Min has no
  // opposite. Dividing it by Raw(-10000), which is -1, fails for the same reason.
  EXPECT_THROW(-Currency::Min(), CurrencyError);
  EXPECT_THROW(Currency::Max() * Currency(2), CurrencyError);
  EXPECT_THROW(Currency::Min() / Raw(-10000), CurrencyError);
  EXPECT_THROW(Currency(1) / Currency(), CurrencyError);
  EXPECT_THROW(Currency::FromInt64(922337203685478), CurrencyError);
  // The largest whole amount that fits: one more, times 10000, would pass 9223372036854775807.
  EXPECT_EQ(Currency::FromInt64(922337203685477).Raw(), 9223372036854770000);
  EXPECT_THROW(Currency::FromDouble(1e300), CurrencyError);
  EXPECT_THROW(Currency::FromDouble(922337203685477.6), CurrencyError);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), CurrencyError);
  EXPECT_THROW(Currency::Max().Round(0), CurrencyError);  // rounds up past the top
}

TEST(Currency, RoundingModes) {
  using enum RoundingMode;
  struct Case {
    int64_t raw;
    int decimals;
    int64_t bankers;
    int64_t half_away;
  };
  // The modes differ on exact halves alone: 2.5 gives 2 or 3, and 1.245 to two decimals gives 1.24
  // or 1.25. 1.2449 is below the half and gives 1.24 in both.
  const Case cases[] = {
      {25000, 0, 20000, 30000}, {35000, 0, 40000, 40000}, {-25000, 0, -20000, -30000},
      {12350, 2, 12400, 12400}, {12450, 2, 12400, 12500}, {-12450, 2, -12400, -12500},
      {12449, 2, 12400, 12400}, {12345, 4, 12345, 12345}, {5, 3, 0, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Raw(c.raw).Round(c.decimals, kBankers).Raw(), c.bankers) << c.raw;
    EXPECT_EQ(Raw(c.raw).Round(c.decimals, kHalfAwayFromZero).Raw(), c.half_away) << c.raw;
  }
  // Without a mode, ToInt64 rounds 2.5 to the even 2.
  EXPECT_EQ(Raw(25000).ToInt64(), 2);
  EXPECT_EQ(Raw(-25000).ToInt64(kHalfAwayFromZero), -3);
  EXPECT_EQ(Currency::FromDouble(0.125).Raw(), 1250);
  EXPECT_EQ(Currency::FromDouble(1.23456).Raw(), 12346);
  EXPECT_EQ(Currency::FromDouble(-1.23456).Raw(), -12346);
  EXPECT_EQ(Currency::FromDouble(0.00025).Raw(), 2);  // a half in the fourth decimal goes to even
  EXPECT_EQ(Currency::FromDouble(0.00025, kHalfAwayFromZero).Raw(), 3);
  // Four decimals are all that is stored, so a request for five is an error.
  EXPECT_THROW(Raw(1).Round(5), CurrencyError);
}

TEST(Currency, ParsesWithTheSettings) {
  const FormatSettings& uk = UkrainianFormatSettings();
  struct Case {
    const char* text;
    int64_t raw;
  };
  // 1,23455 is 12345.5 units and goes up to 12346, while 1,23445 is 12344.5 and goes down to
  // 12344. Spaces around the number are accepted.
  const Case cases[] = {
      {"1234,5678", 12345678},
      {" -12 ", -120000},
      {"1e3", 10000000},
      {",5", 5000},
      {"1,23455", 12346},  // the fifth decimal rounds to even
      {"1,23445", 12344},
      {"-0,00005", 0},
      {"0,00015", 2},
      {"0,0000000000000000000000000000001", 0},
      {"922337203685477,5807", 9223372036854775807},
      {"-922337203685477,5808", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToCurr(c.text, uk).Raw(), c.raw) << c.text;
  }
  // Beyond the range, these fail on a full stop as separator, on trailing text, on a space between
  // digits and on empty text.
  for (const char* bad : {"922337203685477,5808", "1e20", "abc", "1.5", "", "1,5 грн", "1 000"}) {
    EXPECT_THROW(StrToCurr(bad, uk), ConvertError) << bad;
  }
  EXPECT_EQ(StrToCurrDef("x", Currency(7), uk), Currency(7));
  EXPECT_EQ(StrToCurr("1.5", InvariantFormatSettings()).Raw(), 15000);
}

}  // namespace
}  // namespace base

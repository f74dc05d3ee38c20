/*
 * Exercises a decimal number held as a 64-bit integer and a scale, so Decimal(-5, 3) is -0.005.
 * Values come from text, doubles or raw digits, go through arithmetic and rescaling, and are
 * compared mostly as text, which shows the scale as well as the number. Rounding goes half away
 * from zero, and a result that doesn't fit in 64 bits throws DecimalOverflow instead of wrapping.
 */
#include "base/numbers/decimal.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace base {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Decimal, TextAndDoublesBecomeExactDigitsAtTheirScale) {
  struct Case {
    Decimal value;
    std::string text;
  };
  // The smallest 64-bit value parses although its positive twin is refused below, since the
  // negative range reaches one further. Rescaling 123.4565 from four places to two gives 123.46.
  const Case cases[] = {
      {*Decimal::Parse("0.10"), "0.10"},
      {*Decimal::Parse("-12.340"), "-12.340"},
      {*Decimal::Parse(".5"), "0.5"},
      {*Decimal::Parse("9999999999999999.99"), "9999999999999999.99"},
      {*Decimal::Parse("-9223372036854775808"), "-9223372036854775808"},
      {Decimal(kMin, 2), "-92233720368547758.08"},
      {Decimal(-5, 3), "-0.005"},
      // A double is read as the digits it was written with, then rounded half away from zero.
      {Decimal::FromDouble(2.675, 2), "2.68"},
      {Decimal::FromDouble(1.005, 2), "1.01"},
      {Decimal::FromDouble(-1.005, 2), "-1.01"},
      {Decimal::FromDouble(0.1 + 0.2, 2), "0.30"},
      {Decimal::FromDouble(1e-20, 2), "0.00"},
      {Decimal::FromDouble(123456789.0, 0), "123456789"},
      {Decimal::FromDouble(1.5e3, 1), "1500.0"},
      {Decimal(1234567, 2).Rescaled(4), "12345.6700"},
      {Decimal(1234565, 4).Rescaled(2), "123.46"},
      {Decimal(-1234565, 4).Rescaled(2), "-123.46"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.ToString(), c.text);
  }
  for (const char* bad : {"", "-", ".", "1e3", "1.2.3", "12a", "9223372036854775808", "1 2"}) {
    EXPECT_FALSE(Decimal::Parse(bad).has_value()) << bad;
  }
  EXPECT_EQ(Decimal(-125, 2).ToString(","), "-1,25");
}

TEST(Decimal, ArithmeticIsExactAndRefusesToOverflow) {
  // A binary double can't hold 0.01 exactly, so a million additions would gather error there; here
  // the sum must be exact. The sum also takes on the cent's scale of 2.
  const Decimal cent(1, 2);
  Decimal sum;
  for (int i = 0; i < 1000000; ++i) {
    sum = sum + cent;
  }
  EXPECT_EQ(sum.ToString(), "10000.00");
  EXPECT_EQ(Decimal(1, 1) + Decimal(2, 1), Decimal(3, 1));
  EXPECT_EQ((Decimal(150, 2) * Decimal(20, 1)).ToString(), "3.000");  // scales add up, as the server's
  EXPECT_EQ((Decimal(5, 0) - Decimal(125, 2)).ToString(), "3.75");
  EXPECT_EQ((Decimal(1, 10) * Decimal(1, 10)).ToString(), "0.00000000000000000001");

  // Lambdas delay each calculation until the try block; evaluated here, the first would throw
  // while the array is being built. The last one overflows because bringing both operands to scale
  // 30 needs far more digits than 64 bits hold, tiny as the added number is.
  const std::function<Decimal()> overflows[] = {
      [] { return Decimal(kMax, 0) + Decimal(1, 0); },
      [] { return Decimal(kMin, 0) - Decimal(1, 0); },
      [] { return -Decimal(kMin, 0); },
      [] { return Decimal(999999999999999999, 2) * Decimal(10, 0); },
      [] { return Decimal(11234567891, 10) * Decimal(11234567891, 10); },
      [] { return Decimal(kMax, 0) + Decimal(1, 30); },
  };
  for (const auto& overflow : overflows) {
    try {
      overflow();
      ADD_FAILURE() << "no overflow";
    } catch (const DecimalOverflow& error) {
      EXPECT_EQ(error.what(), std::string(kIntegerOverflowText));
    }
  }
  // One more decimal place multiplies the stored digits by 10, which the maximum can't take.
  EXPECT_THROW(Decimal(kMax, 0).Rescaled(1), DecimalOverflow);
  EXPECT_THROW(Decimal::FromDouble(1e19, 0), DecimalOverflow);
  EXPECT_THROW(Decimal::FromDouble(std::numeric_limits<double>::quiet_NaN(), 2), DecimalOverflow);
}

TEST(Decimal, ComparesNumbersAndConvertsToOtherKinds) {
  EXPECT_EQ(Decimal(150, 2), Decimal(15, 1));
  EXPECT_LT(Decimal(-1, 0), Decimal(1, 36));
  // Bringing these two to a common scale would need about 55 digits, more than even 128 bits hold,
  // so the comparison can't rely on plain scaling.
  EXPECT_GT(Decimal(kMax, 0), Decimal(kMax, 36));
  EXPECT_EQ(Decimal(999999999999999999, 2).ToDouble(), 9999999999999999.99);
  EXPECT_EQ(Decimal(1, 1).ToDouble(), 0.1);
  EXPECT_EQ(Decimal(25, 1).ToInt64(), 3);  // half away from zero, as the server casts
  EXPECT_EQ(Decimal(-25, 1).ToInt64(), -3);
  EXPECT_EQ(Decimal(24, 1).ToInt64(), 2);
  // The stored digits decide, not the value: 327.67 is kept as 32767 and fits 16 bits, while
  // 327.68 is kept as 32768 and doesn't.
  EXPECT_TRUE(Decimal(32767, 2).FitsStorage(16));
  EXPECT_FALSE(Decimal(32768, 2).FitsStorage(16));
  EXPECT_TRUE(Decimal(-2147483648, 0).FitsStorage(32));
  EXPECT_FALSE(Decimal(2147483648, 0).FitsStorage(32));
}

}  // namespace
}  // namespace base

/*
 * Checks how doubles and Currency values become text in three ways: the general form, the fixed
 * set of FloatFormat kinds, and picture strings with up to three sections. Doubles are rounded
 * half away from zero on their decimal digits, while Currency is rounded from an exact integer
 * count of ten-thousandths. Separators and currency signs come from the settings. A value that
 * rounds to zero loses its minus sign, and a number too wide for the chosen form falls back to the
 * general form.
 */
#include "base/numbers/format_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace base {
namespace {

const FormatSettings& kInv = InvariantFormatSettings();
const FormatSettings& kUk = UkrainianFormatSettings();

struct FloatCase {
  double value;
  const char* expected;
};

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  // Fifteen digits hide binary noise, so 0.1 + 0.2 prints as 0.3. They also set the switch to an
  // exponent: 999999999999999 has fifteen digits before the point and stays plain, while 1e15
  // would need sixteen. On the small side the switch lies between 0.0001 and 0.00001.
  const FloatCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-123.456, "-123.456"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1000000000000005.0, "1.00000000000001E15"},  // half rounds away from zero
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {1e100, "1E100"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, kInv), c.expected) << c.value;
  }
  EXPECT_EQ(FloatToStr(-1.5, kUk), "-1,5");
  EXPECT_EQ(FloatToStr(2.5e-9, kUk), "2,5E-9");
}

TEST(FloatToStrF, EachFormKind) {
  struct Case {
    double value;
    FloatFormat format;
    int precision;
    int digits;
    const FormatSettings* settings;
    const char* expected;
  };
  // Precision is the number of significant digits. The digits column means decimal places, except
  // for the exponent form, where it is the least width of the exponent: 1234.5678 with 4 and 2
  // gives 1.235E+03, and 0 leaves the exponent unpadded and drops its plus sign. 1e20 needs 21
  // digits before the point, more than the 15 allowed.
  const Case cases[] = {
      {1234.5678, FloatFormat::kFixed, 15, 2, &kInv, "1234.57"},
      {1234.5678, FloatFormat::kNumber, 15, 2, &kInv, "1,234.57"},
      {1234567.5, FloatFormat::kNumber, 15, 0, &kUk, "1\u00A0234\u00A0568"},
      {1234.5678, FloatFormat::kExponent, 4, 2, &kInv, "1.235E+03"},
      {-0.00012, FloatFormat::kExponent, 3, 0, &kInv, "-1.20E-4"},
      {0.0, FloatFormat::kExponent, 3, 3, &kInv, "0.00E+000"},
      {1234.5, FloatFormat::kCurrency, 15, 2, &kInv, "\u00A41,234.50"},
      {-1234.5, FloatFormat::kCurrency, 15, 2, &kInv, "(\u00A41,234.50)"},
      {1234.5, FloatFormat::kCurrency, 15, 2, &kUk, "1\u00A0234,50 ₴"},
      {-0.5, FloatFormat::kCurrency, 15, 2, &kUk, "-0,50 ₴"},
      {-0.001, FloatFormat::kFixed, 15, 2, &kInv, "0.00"},  // no "-0.00"
      {0.125, FloatFormat::kFixed, 15, 2, &kInv, "0.13"},
      {1e20, FloatFormat::kFixed, 15, 2, &kInv, "1E20"},   // too wide for the precision
      {0.1449, FloatFormat::kFixed, 3, 2, &kInv, "0.14"},  // rounds once, not via 0.145
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, *c.settings), c.expected) << c.value;
  }
}

TEST(FormatFloat, Pictures) {
  struct Case {
    const char* pattern;
    double value;
    const char* expected;
  };
  // Sections separated by semicolons serve positive, negative and zero values. An empty negative
  // section borrows the first one and adds a minus, and an empty first section gives the general
  // form. The section is settled after rounding, so -0.001 under two decimals counts as zero.
  // Digits beyond the placeholders are kept: 12345 under "0" prints whole. Literals inside the
  // number stay in place, as 12-34 shows, and the minus goes ahead of a leading literal, as in
  // -$1.
  const Case cases[] = {
      {"0", 1234, "1234"},
      {"0", -1234, "-1234"},
      {"0", 0.5, "1"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.00", 0.125, "0.13"},
      {"0.00", 1.005, "1.01"},  // rounds the digits it was written with, not the double just below the half
      {"0.00", 1234, "1234.00"},
      {"#.##", 1234, "1234"},
      {"#.##", 0.5, ".5"},
      {"#.##", 0, ""},
      {"#.000", 0.5, ".500"},
      {"#.00", 12, "12.00"},
      {"0.##", 1, "1"},
      {"0.0#", 1, "1.0"},
      {"0.0#", 1.234, "1.23"},
      {"#,##0.00", 1234, "1,234.00"},
      {"#,##0.00", -1234567.891, "-1,234,567.89"},
      {"#,##0.##", 1234.5, "1,234.5"},
      {"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
      {"#,##0.00;(#,##0.00)", 0.5, "0.50"},
      {"#,##0.00;;Zero", 0, "Zero"},
      {"#,##0.00;;Zero", -1234, "-1,234.00"},
      {"0.00;(0.00)", -0.001, "0.00"},       // rounds to zero: no sign, no brackets
      {"0.00;(0.00);zero", -0.001, "zero"},  // rounds to zero: the zero section
      {"0.00", -0.004, "0.00"},
      {"0.000E+00", 1234, "1.234E+03"},
      {"0.000E+00", -1234, "-1.234E+03"},
      {"0.000E+00", 0.5, "5.000E-01"},
      {"0.000E+00", 0, "0.000E+00"},
      {"#.###E-0", 1234, "1.234E3"},
      {"#.###E-0", 0.5, "5E-1"},
      {"#.###E-0", 0, "0E0"},
      {"00-00", 1234, "12-34"},
      {"000", 5, "005"},
      {"0", 12345, "12345"},
      {"$#,##0", 1234567, "$1,234,567"},
      {"$#,##0", -1, "-$1"},
      {"'Сума: '#,##0.00\" грн\"", 1234.5, "Сума: 1,234.50 грн"},
      {"'0;#'0", 7, "0;#7"},  // quoted text hides placeholders and separators
      {"", 1.5, "1.5"},
      {"", 0, "0"},
      {";(0)", 5, "5"},
      {";(0)", -5, "(5)"},
      {"#,##0.00", 1e20, "1E20"},
      {"#,##0", 123456789012345678.0, "123,456,789,012,345,680"},
      {"0.00", 1e-10, "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.pattern, c.value, kInv), c.expected) << c.pattern << " " << c.value;
  }
  // The comma and point in a picture are fixed marks, not output. The settings turn them into a
  // no-break space and a comma here.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, kUk), "1\u00A0234\u00A0567,89");
}

TEST(FormatCurr, ExactMoneyValues) {
  // Raw units are ten-thousandths, so 10050 is exactly 1.005 and there is no binary error to work
  // around.
  EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(10050), kInv), "1.01");  // exact 1.005 rounds up
  EXPECT_EQ(FormatCurr("#,##0.00;(#,##0.00)", Currency::FromRaw(-12345678), kInv), "(1,234.57)");
  // The largest raw value is 922337203685477.5807. All its digits must survive up to the rounding,
  // which a detour through a double's fifteen digits would not allow.
  EXPECT_EQ(FormatCurr("#,##0.00", Currency::Max(), kInv), "922,337,203,685,477.58");
  EXPECT_EQ(CurrToStr(Currency::FromRaw(15000), kInv), "1.5");
  EXPECT_EQ(CurrToStr(Currency(100), kUk), "100");
  EXPECT_EQ(CurrToStr(Currency::FromRaw(-1), kInv), "-0.0001");
  // The smallest raw value has no positive twin in 64 bits, so simply negating it to print the
  // digits would overflow.
  EXPECT_EQ(CurrToStr(Currency::Min(), kInv), "-922337203685477.5808");
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(-25), FloatFormat::kFixed, 3, kInv), "-0.003");  // 0.0025 half away
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(12345678), FloatFormat::kCurrency, 2, kUk), "1\u00A0234,57 ₴");
}

}  // namespace
}  // namespace base

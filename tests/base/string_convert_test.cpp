/*
 * Checks the conversions between text and numbers in both directions. Tables of texts go through
 * the Try functions, where an empty optional means the text was refused, and single checks cover
 * the forms that fall back to a default or throw ConvertError. The float functions are handed
 * their settings explicitly, so the same text can be valid under one set and refused under
 * another.
 */
#include "base/numbers/string_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"

namespace base {
namespace {

TEST(StringConvert, Integers) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // Hex text gives a bit pattern, so $FFFFFFFF fills all 32 bits and reads as -1, while decimal
  // text must fit the signed range. Blanks may lead but not trail.
  const Case cases[] = {
      {"42", 42},
      {" -42", -42},
      {"+7", 7},
      {"$FF", 255},
      {"0x1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"$100000000", {}},
      {"42 ", {}},
      {"", {}},
      {"-", {}},
      {"$", {}},
      {"1.0", {}},
      {"12a", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
  }
  EXPECT_EQ(TryStrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(TryStrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(TryStrToInt64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(TryStrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToIntDef("x", 5), 5);
  EXPECT_THROW(StrToInt("x"), ConvertError);
  EXPECT_THROW(StrToInt64(""), ConvertError);

  EXPECT_EQ(IntToStr(-9223372036854775807 - 1), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum: five digits stay five when two are asked for. A negative number
  // shows the full width of its type, 8 digits or 16.
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
}

TEST(StringConvert, FloatsFollowTheSettings) {
  const FormatSettings& uk = UkrainianFormatSettings();
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Unlike integers, floats may have trailing blanks. Either side of the comma may be empty, but
  // not both, and a number too large for a double is refused, not read as infinity.
  const Case cases[] = {
      {"1,5", 1.5},  {" -1,5e3 ", -1500}, {",5", 0.5},   {"5,", 5},   {"+2E-2", 0.02},
      {"1.5", {}},   {"1e", {}},          {"1 000", {}}, {"", {}},    {",", {}},
      {"1e400", {}}, {"INF", {}},         {"1,2,3", {}}, {"--1", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToFloat(c.text, uk), c.value) << c.text;
  }
  // Every finite double reads back from its fifteen-digit text, the largest ones included.
  for (const double value : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), 1e-300}) {
    const std::optional<double> back = TryStrToFloat(FloatToStr(value, uk), uk);
    ASSERT_TRUE(back.has_value()) << FloatToStr(value, uk);
    EXPECT_NEAR(*back, value, std::fabs(value) * 1e-14) << FloatToStr(value, uk);
  }
  // The largest double rounds up at fifteen digits to 1,79769313486232E308, slightly above the
  // range, and must still read back. One more in the last digit is refused.
  EXPECT_EQ(TryStrToFloat("1,79769313486233E308", uk), std::nullopt);
  EXPECT_EQ(StrToFloat("1.25", InvariantFormatSettings()), 1.25);
  EXPECT_THROW(StrToFloat("1.25", uk), ConvertError);
  EXPECT_EQ(StrToFloatDef("x", 3.5, uk), 3.5);
}

}  // namespace
}  // namespace base

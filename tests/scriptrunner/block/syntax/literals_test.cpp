/*
 * Checks how integer literals, decimal and hexadecimal, become signed 64-bit values, and which of
 * them are refused.
 */
#include "scriptrunner/block/syntax/literals.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(IntegerLiteral, ValuesAndLimits) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* text;
    bool valid;
    std::int64_t value;
    bool negate;
  };
  // 9223372036854775808 is one above the maximum, so it is stored as the minimum with negate set;
  // one more is refused. Hex digits fill the 64 bits directly: sixteen F digits give -1, and a
  // seventeenth digit no longer fits.
  const Case cases[] = {
      {"0", true, 0, false},
      {"2147483648", true, 2147483648LL, false},
      {"0x10", true, 16, false},
      {"0XfF", true, 255, false},
      {"9223372036854775807", true, kMax, false},
      {"9223372036854775808", true, kMin, true},
      {"0009223372036854775807", true, kMax, false},
      {"9223372036854775809", false, 0, false},
      {"18446744073709551616", false, 0, false},
      {"0xFFFFFFFFFFFFFFFF", true, -1, false},
      {"0x10000000000000000", false, 0, false},
  };
  for (const Case& c : cases) {
    const auto literal = qvs::ConvertIntegerLiteral(c.text);
    ASSERT_EQ(literal.has_value(), c.valid) << c.text;
    if (literal) {
      EXPECT_EQ(literal->value, c.value) << c.text;
      EXPECT_EQ(literal->negate, c.negate) << c.text;
    }
  }
}

}  // namespace

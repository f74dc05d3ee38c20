/*
 * Runs printf-like patterns over typed arguments and compares the text, then checks which patterns
 * and arguments are refused. A specifier may name its argument by index, take width and precision
 * from the pattern or, with a star, from the arguments, and accepts just the kinds that suit it.
 * Numbers follow the given settings, and Currency works with the floating-point specifiers too.
 */
#include "base/numbers/format.h"

#include <gtest/gtest.h>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

const FormatSettings& kInv = InvariantFormatSettings();
const FormatSettings& kUk = UkrainianFormatSettings();

TEST(Format, Specifiers) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  // A named 64-bit variable, because %u follows the argument's own width: -1 as an int wraps to
  // 2^32 - 1, and as int64_t to 2^64 - 1.
  const int64_t minus_one = -1;
  // The calls run while this array is being built, so an exception from one ends the test before
  // any row is compared. An explicit index also moves the counter: after %0:s, the next plain %s
  // takes argument 1, which gives "b a b". Stars take their arguments before the value does, so 8
  // and 1 come before 3.14159. With %e the precision counts significant digits, hence -1.23 for
  // %.3e.
  const Case cases[] = {
      {Format(kInv, "%d", 42), "42"},
      {Format(kInv, "%d", int64_t{-9223372036854775807} - 1), "-9223372036854775808"},
      {Format(kInv, "[%5d]", 42), "[   42]"},
      {Format(kInv, "[%-5d]", 42), "[42   ]"},
      {Format(kInv, "%05d", 42), "   42"},  // width only; zeros come from the precision
      {Format(kInv, "%.5d", -42), "-00042"},
      {Format(kInv, "%u", -1), "4294967295"},
      {Format(kInv, "%u", minus_one), "18446744073709551615"},
      {Format(kInv, "%x", 255), "FF"},
      {Format(kInv, "%.4X", 255), "00FF"},
      {Format(kInv, "%x", -1), "FFFFFFFF"},
      {Format(kInv, "%p", reinterpret_cast<const void*>(0x1234)), "0000000000001234"},
      {Format(kInv, "%s|%.2s|%5s|%-5s|", "abc", "abc", "ab", "ab"), "abc|ab|   ab|ab   |"},
      {Format(kInv, "[%6s][%.2s]", "Київ", "Київ"), "[  Київ][Ки]"},  // characters, not bytes
      {Format(kInv, "%s%s", std::string("a"), 'b'), "ab"},
      {Format(kInv, "%f", 1.5), "1.50"},
      {Format(kInv, "%.0f", 2.5), "3"},
      {Format(kInv, "%.3f", -0.0001), "0.000"},
      {Format(kUk, "%.2f", 1234.5), "1234,50"},
      {Format(kInv, "%e", 1234.5), "1.23450000000000E+003"},
      {Format(kInv, "%.3e", -1234.5), "-1.23E+003"},
      {Format(kInv, "%g|%g|%g", 0.5, 1e20, 1.0 / 3), "0.5|1E20|0.333333333333333"},
      {Format(kInv, "%.3g", 1234.5), "1.23E3"},
      {Format(kInv, "%n", 1234567.891), "1,234,567.89"},
      {Format(kInv, "%.0n", -1234567.5), "-1,234,568"},
      {Format(kInv, "%m", 1234.5), "\u00A41,234.50"},
      {Format(kUk, "%m", Currency(-5)), "-5,00 ₴"},
      {Format(kUk, "%.1m", Currency::FromRaw(12345)), "1,2 ₴"},
      {Format(kInv, "%.2f", Currency::FromRaw(10050)), "1.01"},
      {Format(kInv, "%1:s %0:s %s", "a", "b"), "b a b"},
      {Format(kInv, "[%*d]", 5, 42), "[   42]"},
      {Format(kInv, "[%-*.*f]", 8, 1, 3.14159), "[3.1     ]"},
      {Format(kInv, "100%% %d%%", 5), "100% 5%"},
      {Format(kInv, "no arguments"), "no arguments"},
      {Format(kUk, "На залишку %g шт '%s' по ціні %m", 2.5, "Хліб", Currency::FromRaw(123000)),
       "На залишку 2,5 шт 'Хліб' по ціні 12,30 ₴"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(Format, MissingOrUnsuitableArgumentsAreErrors) {
  // Nothing is converted between kinds: a double doesn't pass for %d, nor an int for %f or %s.
  EXPECT_THROW(Format(kInv, "%d", "x"), ConvertError);
  EXPECT_THROW(Format(kInv, "%d", 1.5), ConvertError);
  EXPECT_THROW(Format(kInv, "%s", 5), ConvertError);
  EXPECT_THROW(Format(kInv, "%f", 5), ConvertError);
  EXPECT_THROW(Format(kInv, "%d %d", 5), ConvertError);
  // Indexes start at 0, so 2 points past the single argument.
  EXPECT_THROW(Format(kInv, "%2:d", 5), ConvertError);
  EXPECT_THROW(Format(kInv, "%q", 5), ConvertError);
  // A percent sign at the very end has no specifier after it; a literal one is written as %%.
  EXPECT_THROW(Format(kInv, "50%", 5), ConvertError);
  EXPECT_THROW(Format(kInv, "%*d", "x", 5), ConvertError);
  EXPECT_THROW(Format(kInv, "%p", 5), ConvertError);
}

}  // namespace
}  // namespace base

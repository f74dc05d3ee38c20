/*
 * Converts text to integers and doubles, and integers to text. The Try functions return nullopt
 * for text they can't read; the throwing and Def variants wrap them, turning that result into
 * ConvertError or the caller's fallback. The accepted syntax is therefore decided in ParseInteger
 * and TryStrToFloat alone. Float parsing takes its decimal separator from the settings passed in.
 */
#include "base/numbers/string_convert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/numbers/format_settings.h"

namespace base {
namespace {

// Parses into a magnitude; `max_decimal` bounds decimal text, `max_hex` hex text (full width).
std::optional<int64_t> ParseInteger(std::string_view text, uint64_t max_positive, uint64_t max_hex,
                                    int bits) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) {
    return std::nullopt;
  }
  const uint64_t base = hex ? 16 : 10;
  // A negative decimal may reach one further than a positive one, so -2147483648 fits a 32-bit
  // result while 2147483648 doesn't. Hex text is bounded by the full bit width instead.
  const uint64_t limit = hex ? max_hex : max_positive + (negative ? 1 : 0);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    // Leading spaces are skipped above, but a trailing one ends up here and makes the text
    // invalid.
    if (digit < 0) {
      return std::nullopt;
    }
    // Tests before multiplying, so the magnitude can't overflow: with limit 2147483647 and
    // magnitude 214748364, digit 7 gives 2147483640 / 10 = 214748364 and passes, while digit 8
    // gives 214748363 and fails.
    if (magnitude > (limit - static_cast<uint64_t>(digit)) / base) {
      return std::nullopt;
    }
    magnitude = magnitude * base + static_cast<uint64_t>(digit);
  }
  // This lets "$FFFFFFFF" read as -1. 64-bit hex needs no such step, as the final cast already
  // takes its top bit as the sign.
  if (hex && bits == 32 && magnitude > max_positive) {
    magnitude |= ~uint64_t{0xFFFFFFFF};  // sign-extend the 32-bit pattern
  }
  // Negates in unsigned arithmetic, because the magnitude 9223372036854775808 of the lowest
  // int64_t has no positive signed counterpart.
  const uint64_t result = negative ? (~magnitude + 1) : magnitude;
  return static_cast<int64_t>(result);
}

}  // namespace

std::optional<int32_t> TryStrToInt(std::string_view text) {
  const auto value = ParseInteger(text, std::numeric_limits<int32_t>::max(), 0xFFFFFFFFu, 32);
  if (!value) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*value);
}

std::optional<int64_t> TryStrToInt64(std::string_view text) {
  return ParseInteger(text, std::numeric_limits<int64_t>::max(), std::numeric_limits<uint64_t>::max(), 64);
}

int32_t StrToInt(std::string_view text) {
  if (const auto value = TryStrToInt(text)) {
    return *value;
  }
  throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int64_t StrToInt64(std::string_view text) {
  if (const auto value = TryStrToInt64(text)) {
    return *value;
  }
  throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  return TryStrToInt(text).value_or(fallback);
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback) {
  return TryStrToInt64(text).value_or(fallback);
}

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

std::string IntToHex(int32_t value, int digits) {
  // Goes through uint32_t so that -1 gives eight F digits rather than the sixteen of a
  // sign-extended 64-bit value.
  return IntToHex(static_cast<int64_t>(static_cast<uint32_t>(value)), digits);
}

std::string IntToHex(int64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  uint64_t rest = static_cast<uint64_t>(value);
  std::string result;
  // The body runs at least once, so 0 gives "0" and not an empty string.
  do {
    result.insert(result.begin(), kDigits[rest & 0xF]);
    rest >>= 4;
  } while (rest != 0);
  if (static_cast<int>(result.size()) < digits) {
    result.insert(0, static_cast<size_t>(digits) - result.size(), '0');
  }
  return result;
}

std::optional<double> TryStrToFloat(std::string_view text, const FormatSettings& settings) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') {
    ++begin;
  }
  while (end > begin && text[end - 1] == ' ') {
    --end;
  }
  // Rewrite into the one form from_chars reads: ASCII digits, "." and "e".
  std::string plain;
  size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    // Only a minus is copied, since from_chars does not accept a leading plus.
    if (text[i] == '-') {
      plain += '-';
    }
    ++i;
  }
  bool digits = false;
  bool point = false;
  const std::string_view separator = settings.decimal_separator;
  while (i < end) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      plain += c;
      digits = true;
      ++i;
    } else if (!point && !separator.empty() && text.substr(i, separator.size()) == separator) {
      // Only the first separator is taken. A second one stops the loop, and the leftover text is
      // then refused by the check against end.
      plain += '.';
      point = true;
      i += separator.size();
    } else {
      break;
    }
  }
  // Refuses a sign or separator without a digit, while "5," and ",5" both pass when the separator
  // is a comma.
  if (!digits) {
    return std::nullopt;
  }
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      plain += text[i];
      ++i;
    }
    bool exponent_digits = false;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
      plain += text[i];
      exponent_digits = true;
      ++i;
    }
    if (!exponent_digits) {
      return std::nullopt;
    }
  }
  if (i != end) {
    return std::nullopt;
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // The largest double written with fifteen digits rounds up past it; that text still means it.
    constexpr long double kLargestAsText = 1.79769313486232e308L;
    long double wide = 0;
    const auto [wide_ptr, wide_ec] = std::from_chars(plain.data(), plain.data() + plain.size(), wide);
    // Accepts only the narrow band from the largest double up to that text, so 1.8E308 is still
    // refused. Where long double has no wider range than double, the second parse fails as well
    // and the text is refused.
    if (wide_ec == std::errc() && wide_ptr == plain.data() + plain.size() &&
        std::fabs(wide) <= kLargestAsText && std::fabs(wide) > std::numeric_limits<double>::max()) {
      return std::copysign(std::numeric_limits<double>::max(), static_cast<double>(wide));
    }
    return std::nullopt;
  }
  if (ec != std::errc() || ptr != plain.data() + plain.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

double StrToFloat(std::string_view text, const FormatSettings& settings) {
  if (const auto value = TryStrToFloat(text, settings)) {
    return *value;
  }
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

double StrToFloatDef(std::string_view text, double fallback, const FormatSettings& settings) {
  return TryStrToFloat(text, settings).value_or(fallback);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace base

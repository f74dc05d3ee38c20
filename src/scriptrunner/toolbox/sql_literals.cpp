#include "scriptrunner/toolbox/sql_literals.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "fb/error.h"
#include "sql/sql_text.h"

namespace qvs {

namespace {

constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

// value = digits * 10^exponent with the fewest digits that read back to the same double.
struct ShortestDecimal {
  bool negative = false;
  std::uint64_t digits = 0;
  int exponent = 0;
};

ShortestDecimal ShortestOf(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  ShortestDecimal decimal;
  const char* p = text;
  decimal.negative = *p == '-';
  p += decimal.negative ? 1 : 0;
  int fraction_digits = 0;
  bool in_fraction = false;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') {
      in_fraction = true;
      continue;
    }
    decimal.digits = decimal.digits * 10 + static_cast<std::uint64_t>(*p - '0');
    fraction_digits += in_fraction ? 1 : 0;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  decimal.exponent = exponent - fraction_digits;
  while (decimal.digits != 0 && decimal.digits % 10 == 0) {
    decimal.digits /= 10;
    ++decimal.exponent;
  }
  return decimal;
}

// digits * 10^exponent is an exact double: no step of any reading rounds.
bool ExactProduct(std::uint64_t digits, int exponent) {
  if (exponent < 0) {
    return false;
  }
  for (int i = 0; i < exponent; ++i) {
    if (digits >= kExactMantissa / 5) {
      return false;
    }
    digits *= 5;
  }
  return digits < kExactMantissa;
}

// value = mantissa * 2^exponent with an odd mantissa.
std::string BinaryForm(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  while (mantissa % 2 == 0) {
    mantissa /= 2;
    ++exponent;
  }
  return std::string(value < 0 ? "-" : "") + std::to_string(mantissa) + "e0 * POWER(2e0, " +
         std::to_string(exponent) + ")";
}

}  // namespace

std::string DoubleLiteralText(double value) {
  if (!std::isfinite(value)) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  }
  if (value == 0) {
    return std::signbit(value) ? "-0e0" : "0e0";
  }
  // Within BIGINT a whole number is read exactly and converted with one rounding, which keeps it.
  if (std::trunc(value) == value && std::fabs(value) < 0x1p63) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  // The server scales the digits of a literal by a power of ten in one step, and applies its
  // exponent in a second one (2.18e+02 comes back as 218.00000000000003; 2.2250738585072014e-308 is
  // out of its range). Whole digits with one exponent are one correctly rounded step: exact for a
  // power of ten that is itself exact, up to 10^22.
  const ShortestDecimal decimal = ShortestOf(value);
  if (decimal.digits < kExactMantissa &&
      ((decimal.exponent < 0 && decimal.exponent >= -22) || ExactProduct(decimal.digits, decimal.exponent))) {
    return std::string(decimal.negative ? "-" : "") + std::to_string(decimal.digits) + "e" +
           std::to_string(decimal.exponent);
  }
  // Any other double is its odd mantissa times a power of two, both read exactly.
  return BinaryForm(value);
}

std::string FloatLiteralText(float value) {
  // The float's own shortest decimal, when the double it reads as converts back to it (and not past
  // the float's largest value, which the server refuses); else its exact double.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  double near = 0;
  std::from_chars(text, end, near);
  if (std::isfinite(value) && static_cast<float>(near) == value &&
      std::fabs(near) <= std::numeric_limits<float>::max()) {
    return DoubleLiteralText(near);
  }
  return DoubleLiteralText(static_cast<double>(value));
}

std::string DateLiteralText(const fb::Date& date) {
  static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  char text[32];
  std::snprintf(text, sizeof text, "%d-%s-%04d", date.day, kMonths[(date.month + 11) % 12], date.year);
  return text;
}

std::string TimeLiteralText(const fb::Time& time, bool milliseconds) {
  char text[32];
  if (milliseconds && time.fraction != 0 && time.fraction % 10 == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", time.hour, time.minute, time.second,
                  time.fraction / 10);
  } else if (time.fraction != 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%04d", time.hour, time.minute, time.second,
                  time.fraction);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  }
  return text;
}

std::string NumberLiteral(const fb::Value& value) {
  if (const auto* flag = std::get_if<bool>(&value.storage())) {
    return *flag ? "TRUE" : "FALSE";
  }
  if (const auto* number = std::get_if<fb::Numeric>(&value.storage())) {
    return number->ToString();
  }
  if (const auto* number = std::get_if<double>(&value.storage())) {
    return DoubleLiteralText(*number);
  }
  if (const auto* number = std::get_if<float>(&value.storage())) {
    return FloatLiteralText(*number);
  }
  if (value.Is<std::int16_t>() || value.Is<std::int32_t>() || value.Is<std::int64_t>()) {
    return std::to_string(value.AsInt64());
  }
  throw fb::Error(std::string("a ") + std::string(fb::KindName(value)) + " value is no number");
}

std::string HexLiteral(std::string_view bytes) {
  return "x'" + StrToHex(bytes) + "'";
}

}  // namespace qvs

#include "scriptrunner/toolbox/sql_literals.h"

#include <charconv>
#include <cstdio>

#include "fb/error.h"
#include "sql/sql_text.h"

namespace qvs {

std::string DoubleLiteralText(double value) {
  // With an exponent, so that the server reads an approximate number: without one, 2^63 and beyond
  // are out of its exact range, and a fraction would be converted from a decimal. One digit before
  // the point keeps the mantissa within what its lexer accepts.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return std::string(buffer, result.ptr);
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
  // The float's exact double: a shorter decimal would be rounded twice on the way back.
  if (const auto* number = std::get_if<float>(&value.storage())) {
    return DoubleLiteralText(static_cast<double>(*number));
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

/*
 * Turns a report value into text. DisplayText takes the number or date path only when the format
 * kind and the value both suit it, and otherwise falls back to the value's own text. On either
 * formatting path a null gives an empty string.
 */
#include "report/formatting.h"

#include "base/numbers/format_float.h"
#include "base/numbers/string_convert.h"
#include "base/time/format_datetime.h"

namespace report {

std::string FormatNumber(std::string_view pattern, const Value& value, const base::FormatSettings& settings) {
  if (value.IsNull()) {
    return {};
  }
  // Has to come before the AsFloat path, which would carry the amount through a double.
  if (value.kind() == Value::Kind::kMoney) {
    return base::FormatCurr(pattern, std::get<Money>(value.data()), settings);
  }
  return base::FormatFloat(pattern, value.AsFloat(), settings);
}

std::string FormatDate(std::string_view pattern, const Value& value, const base::FormatSettings& settings) {
  if (value.IsNull()) {
    return {};
  }
  try {
    return base::FormatDateTime(pattern, value.AsFloat(), settings);
  } catch (const base::ConvertError& e) {
    throw ReportError(e.what());  // a number that is no date
  }
}

std::string DisplayText(const Value& value, const DisplayFormat& format,
                        const base::FormatSettings& settings) {
  // A number format on a value that is not a number is ignored, not reported.
  if (format.kind == DisplayFormat::Kind::kNumber && value.IsNumber()) {
    return FormatNumber(format.pattern, value, settings);
  }
  if (format.kind == DisplayFormat::Kind::kDate && value.kind() == Value::Kind::kDateTime) {
    return FormatDate(format.pattern, value, settings);
  }
  return value.AsString(settings);
}

}  // namespace report

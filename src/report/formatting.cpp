#include "report/formatting.h"

namespace report {

std::string FormatNumber(std::string_view pattern, const Value& value) {
  (void)pattern;
  return value.AsString();
}

std::string FormatDate(std::string_view pattern, const Value& value) {
  (void)pattern;
  return value.AsString();
}

std::string DisplayText(const Value& value, const DisplayFormat& format) {
  if (format.kind == DisplayFormat::Kind::kNumber && value.IsNumber()) {
    return FormatNumber(format.pattern, value);
  }
  if (format.kind == DisplayFormat::Kind::kDate && value.kind() == Value::Kind::kDateTime) {
    return FormatDate(format.pattern, value);
  }
  return value.AsString();
}

}  // namespace report

#pragma once

#include <string>
#include <string_view>

#include "report/template.h"
#include "report/value.h"

namespace report {

// Number and date display through the project's Delphi-compatible formatting.
std::string FormatNumber(std::string_view pattern, const Value& value);
std::string FormatDate(std::string_view pattern, const Value& value);

// The text of a value inside an object: with the object's display format when the value suits it.
std::string DisplayText(const Value& value, const DisplayFormat& format);

}  // namespace report

#pragma once

#include <string>
#include <string_view>

#include "base/numbers/format_settings.h"
#include "report/report_value.h"
#include "report/template.h"

namespace report {

// Number and date pictures of the run-time library ("#,##0.00", "dd.mm.yyyy"); money stays exact.
std::string FormatNumber(std::string_view pattern, const Value& value, const base::FormatSettings& settings);
std::string FormatDate(std::string_view pattern, const Value& value, const base::FormatSettings& settings);

// The text of a value inside an object: with the object's display format when the value suits it.
std::string DisplayText(const Value& value, const DisplayFormat& format,
                        const base::FormatSettings& settings);

}  // namespace report

#pragma once

#include <string>

#include "report/prepared.h"

namespace report {

// How the spreadsheet exports write a number or a date as one, in the report's own display format.

// The value as a spreadsheet number: "1050790.62", with a dot and as many digits as it holds.
std::string NumberText(double value);

// A date serial as "2024-03-01T08:30:00"; empty when it is no date (outside years 1 to 9999).
std::string IsoDateTime(double serial);

// The display format as an Excel number format code ("#,##0.00", "dd.mm.yyyy hh:mm"); "General" for
// a number without one, "dd.mm.yyyy" (with the time when it has one) for a date without one.
std::string ExcelFormat(const TypedValue& typed);

// The display format as an OpenDocument data style named `name` (number:number-style or
// number:date-style).
std::string OdfDataStyle(const TypedValue& typed, const std::string& name);

}  // namespace report

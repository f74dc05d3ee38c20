#pragma once

#include <optional>
#include <string_view>

#include "base/numbers/format_settings.h"
#include "base/time/date_serial.h"

namespace base {

// Dates as the run-time library reads them: two or three numbers split by the settings' date
// separator, in the order of the short date format (day-month-year, month-day-year or
// year-month-day). Without a year the current one is taken; a one- or two-digit year falls in the
// settings' century window.
std::optional<TDateTime> TryStrToDate(std::string_view text,
                                      const FormatSettings& settings = DefaultFormatSettings());
// "h[:n[:s[.zzz]]]" with the settings' time and decimal separators, and an am/pm marker (the
// settings' strings or "AM"/"PM") before or after.
std::optional<TDateTime> TryStrToTime(std::string_view text,
                                      const FormatSettings& settings = DefaultFormatSettings());
// A date with an optional time after it, or a time alone.
std::optional<TDateTime> TryStrToDateTime(std::string_view text,
                                          const FormatSettings& settings = DefaultFormatSettings());

// The same, raising ConvertError for text that is not a date or time.
TDateTime StrToDate(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());
TDateTime StrToTime(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());
TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace base

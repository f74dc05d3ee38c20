#pragma once

#include <string>
#include <string_view>

#include "base/numbers/format_settings.h"
#include "base/time/date_serial.h"

namespace base {

// The run-time library's date-time pictures, letters in either case:
//   d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm (minutes right after an hour),
//   yy yyyy, h hh (12-hour when an am/pm marker follows), n nn, s ss, z zzz, t (short time),
//   tt (long time), c (short date and long time; the time is left out at midnight),
//   am/pm a/p (as written) ampm (the settings' strings), "/" and ":" (the settings' separators),
//   '…' and "…" literals. Anything else stands for itself.
std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const FormatSettings& settings = DefaultFormatSettings());
// Short date, then the long time unless the value is midnight.
std::string DateTimeToStr(TDateTime value, const FormatSettings& settings = DefaultFormatSettings());
std::string DateToStr(TDateTime value, const FormatSettings& settings = DefaultFormatSettings());
std::string TimeToStr(TDateTime value, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace base

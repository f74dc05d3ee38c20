#pragma once

#include <optional>
#include <string_view>

#include "fb/value.h"

namespace base {
struct FormatSettings;
}

namespace qvs {

enum class DateOrder { kMDY, kDMY, kYMD, kYDM, kDYM, kMYD };

// How the texts of an imported file write numbers, dates and times.
struct ImportFormats {
  char decimal_separator = '.';
  char thousand_separator = 0;  // none
  char date_separator = '/';
  char time_separator = ':';
  DateOrder date_order = DateOrder::kMDY;
};

// The formats of the program's own date, time and number texts, which the exports write: what an
// import reads unless its options say otherwise.
ImportFormats ImportFormatsFrom(const base::FormatSettings& settings);

// A date written in the three parts of the date order (a month also as its English three-letter
// name; a year below 100 is in this century); anything after a blank behind the year is ignored.
// ISO "yyyy-mm-dd" is read as well. None when the text is no date.
std::optional<fb::Date> ParseDatePart(std::string_view text, const ImportFormats& formats);
// "h:mm:ss[.zzz] [AM|PM]" anywhere in the text (the hours are the digits before its first time
// separator); seconds are required. None when the text holds no such time.
std::optional<fb::Time> ParseTimeOfDay(std::string_view text, const ImportFormats& formats);
// A date, and the time of day when the text holds one.
std::optional<fb::Timestamp> ParseDateTimeText(std::string_view text, const ImportFormats& formats);

}  // namespace qvs

/*
 * Turns dates and times written as text into values, following separators and a day, month and
 * year order that start from the format settings. A date is split at its separator, its parts are
 * read as numbers or month names, and one common check refuses impossible dates; text without two
 * separators is tried as an ISO date. Times are searched for inside the text, so a combined date
 * and time can be given whole to both parsers. Text that does not fit yields an empty optional,
 * not an exception, and the caller decides what that means. No state is kept between calls.
 */
#include "scriptrunner/block/run/import/import_formats.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "base/numbers/format_settings.h"
#include "base/text/ascii_case.h"
#include "base/time/date_serial.h"

namespace qvs {
namespace {

bool IsDigit(char c) {
  // isdigit is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A whole number of at most nine digits; none for anything else.
std::optional<int> Number(std::string_view text) {
  // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) {
    return std::nullopt;
  }
  int value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// Takes a number or a three-letter English month name in any case: "mar" gives 3, "March" gives
// nothing. The range of a number is left to MakeDate.
std::optional<int> Month(std::string_view text) {
  if (const auto number = Number(text)) {
    return number;
  }
  static constexpr std::array<std::string_view, 12> kNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::string upper = base::AsciiUpper(text);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (upper == kNames[i]) {
      return static_cast<int>(i) + 1;
    }
  }
  return std::nullopt;
}

// Takes the parse results as they come, so callers need not test each part; one missing part voids
// the date.
std::optional<fb::Date> MakeDate(std::optional<int> day, std::optional<int> month, std::optional<int> year) {
  if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12 || *year > 3000) {
    return std::nullopt;
  }
  // Years below 100 are placed in the 2000s: 24 becomes 2024 and 99 becomes 2099.
  const int full_year = *year < 100 ? *year + 2000 : *year;
  if (full_year < 1 || !base::TryEncodeDate(full_year, *month, *day)) {
    return std::nullopt;  // 31 February is no calendar date
  }
  return fb::Date{full_year, *month, *day};
}

std::optional<fb::Date> IsoDate(std::string_view text) {
  // The length is tested first, which keeps the indexing in range. After the tenth character only
  // a blank or a 'T' may follow, and what comes after it is left to the time parser.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      (text.size() > 10 && text[10] != ' ' && text[10] != 'T')) {
    return std::nullopt;
  }
  return MakeDate(Number(text.substr(8, 2)), Number(text.substr(5, 2)), Number(text.substr(0, 4)));
}

// The order of day, month and year in a short date pattern such as "dd.MM.yyyy".
DateOrder OrderOfPattern(std::string_view pattern) {
  // Keeps the first occurrence of each letter: "dd.MM.yyyy" gives "dmy". A pattern that lacks one
  // of the three letters matches no entry and falls back to month, day, year.
  std::string letters;
  for (const char c : pattern) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((lower == 'd' || lower == 'm' || lower == 'y') && letters.find(lower) == std::string::npos) {
      letters += lower;
    }
  }
  static constexpr std::pair<std::string_view, DateOrder> kOrders[] = {
      {"mdy", DateOrder::kMDY}, {"dmy", DateOrder::kDMY}, {"ymd", DateOrder::kYMD},
      {"ydm", DateOrder::kYDM}, {"dym", DateOrder::kDYM}, {"myd", DateOrder::kMYD}};
  for (const auto& [name, order] : kOrders) {
    if (letters == name) {
      return order;
    }
  }
  return DateOrder::kMDY;
}

}  // namespace

// The thousand separator is not taken from the settings; an import sets it through its
// ThousandSeparator option. A setting that is empty or longer than one character keeps the
// default.
ImportFormats ImportFormatsFrom(const base::FormatSettings& settings) {
  const auto first = [](const std::string& text, char fallback) {
    return text.size() == 1 ? text.front() : fallback;  // a separator the reader can take
  };
  ImportFormats formats;
  formats.decimal_separator = first(settings.decimal_separator, formats.decimal_separator);
  formats.date_separator = first(settings.date_separator, formats.date_separator);
  formats.time_separator = first(settings.time_separator, formats.time_separator);
  formats.date_order = OrderOfPattern(settings.short_date_format);
  return formats;
}

std::optional<fb::Date> ParseDatePart(std::string_view text, const ImportFormats& formats) {
  const std::string trimmed = base::Trim(text);
  const std::string_view view = trimmed;
  const std::size_t first = view.find(formats.date_separator);
  const std::size_t second =
      first == std::string_view::npos ? first : view.find(formats.date_separator, first + 1);
  // Fewer than two separators means that the text is not in the configured form. This lets
  // "2024-03-05" be read even when the separator is a dot.
  if (second == std::string_view::npos) {
    return IsoDate(view);
  }
  const std::string_view a = view.substr(0, first);
  const std::string_view b = view.substr(first + 1, second - first - 1);
  std::string_view c = view.substr(second + 1);
  // Cuts a time off the last part: in "05.03.2024 14:30:00" it leaves "2024".
  c = c.substr(0, c.find(' '));
  if (a.empty() || b.empty() || c.empty()) {
    return std::nullopt;
  }
  // The order says which part is which; the arguments are always day, month, year. With kDMY,
  // "5.MAR.24" becomes day 5, month 3, year 2024.
  switch (formats.date_order) {
    case DateOrder::kMDY:
      return MakeDate(Number(b), Month(a), Number(c));
    case DateOrder::kDMY:
      return MakeDate(Number(a), Month(b), Number(c));
    case DateOrder::kYMD:
      return MakeDate(Number(c), Month(b), Number(a));
    case DateOrder::kYDM:
      return MakeDate(Number(b), Month(c), Number(a));
    case DateOrder::kDYM:
      return MakeDate(Number(a), Month(c), Number(b));
    case DateOrder::kMYD:
      return MakeDate(Number(c), Month(a), Number(b));
  }
  return std::nullopt;
}

// Looks for the first time separator anywhere in the text and reads outwards from it, so a date
// may stand in front. Seconds are required: "14:30" gives nothing.
std::optional<fb::Time> ParseTimeOfDay(std::string_view text, const ImportFormats& formats) {
  const std::size_t colon = text.find(formats.time_separator);
  if (colon == std::string_view::npos || colon < 1) {
    return std::nullopt;
  }
  std::size_t hour_start = colon;
  // Walks back over the digits before the separator: in "05.03.2024 14:30:00" it goes from 13 to
  // 11 and finds 14.
  while (hour_start > 0 && IsDigit(text[hour_start - 1])) {
    --hour_start;
  }
  std::size_t pos = colon + 1;
  // Reads a run of digits and moves pos behind it, so the calls below must stay in the order of
  // the text.
  const auto digits = [&]() {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) {
      ++pos;
    }
    return text.substr(start, pos - start);
  };
  const std::optional<int> hours = Number(text.substr(hour_start, colon - hour_start));
  const std::optional<int> minutes = Number(digits());
  if (pos >= text.size() || text[pos] != formats.time_separator) {
    return std::nullopt;
  }
  ++pos;
  const std::optional<int> seconds = Number(digits());
  int milliseconds = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::optional<int> fraction = Number(digits());
    milliseconds = fraction && *fraction <= 999 ? *fraction : 0;
  }
  if (!hours || !minutes || !seconds) {
    return std::nullopt;
  }
  int hour = *hours;
  // "2:15:00 pm" becomes hour 14. Other trailing text is ignored, and the range check comes after
  // this shift.
  const std::string rest = base::AsciiUpper(base::Trim(text.substr(pos)));
  // 12 PM is noon and 12 AM midnight.
  if (rest.starts_with("PM") && hour < 12) {
    hour += 12;
  } else if (rest.starts_with("AM") && hour == 12) {
    hour = 0;
  }
  if (hour > 23 || *minutes > 59 || *seconds > 59) {
    return std::nullopt;
  }
  // The last field counts ten-thousandths of a second, Firebird's unit: ".250" is 250 milliseconds
  // and is stored as 2500.
  return fb::Time{hour, *minutes, *seconds, milliseconds * 10};
}

// Both parsers get the whole text. The date is required, but a time that is missing or unreadable
// only leaves the default time: "05.03.2024 25:00:00" still yields its date.
std::optional<fb::Timestamp> ParseDateTimeText(std::string_view text, const ImportFormats& formats) {
  const std::optional<fb::Date> date = ParseDatePart(text, formats);
  if (!date) {
    return std::nullopt;
  }
  return fb::Timestamp{*date, ParseTimeOfDay(text, formats).value_or(fb::Time{})};
}

}  // namespace qvs

/*
 * Formats dates, times and durations as text with English month names, and turns such a month name
 * back into its number. Invariant settings are passed to each Format call, so the user's locale
 * does not change the output.
 */
#include "scriptrunner/toolbox/ib_dates.h"

#include "base/numbers/format.h"
#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// The order matters both ways: DateToIBStr indexes with month - 1, and MonthAbbrToNumber returns
// the index plus 1.
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

std::string DateToIBStr(base::TDateTime date_time) {
  const base::DateParts date = base::DecodeDate(date_time);
  return base::Format(base::InvariantFormatSettings(), "%d-%s-%.4d", date.day, kMonths[date.month - 1],
                      date.year);
}

std::string TimeToIBStr(bool with_ms, base::TDateTime date_time) {
  const base::TimeParts time = base::DecodeTime(date_time);
  std::string text =
      base::Format(base::InvariantFormatSettings(), "%.2d:%.2d:%.2d", time.hour, time.minute, time.second);
  if (with_ms && time.millisecond != 0) {
    text += base::Format(base::InvariantFormatSettings(), ".%.3d", time.millisecond);
  }
  return text;
}

std::string DateTimeToIBStr(bool with_ms, base::TDateTime date_time) {
  return DateToIBStr(date_time) + " " + TimeToIBStr(with_ms, date_time);
}

int MonthAbbrToNumber(std::string_view text) {
  const std::string month = base::Utf8UpperCase(base::Trim(text));
  for (int i = 0; i < 12; ++i) {
    if (month == kMonths[i]) {
      return i + 1;
    }
  }
  return 255;
}

// 3725042 ms is 3725 seconds: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so the text is
// 01:02:05, or 01:02:05.042 with_ms. Unlike TimeToIBStr, a zero fraction is still written, as
// .000.
std::string MsecToTimeStr(bool with_ms, std::int64_t ms) {
  const base::FormatSettings& invariant = base::InvariantFormatSettings();
  const std::int64_t seconds = ms / 1000;
  std::string text = seconds < 3600 ? base::Format(invariant, "%.2d:%.2d", seconds / 60, seconds % 60)
                                    : base::Format(invariant, "%.2d:%.2d:%.2d", seconds / 3600,
                                                   seconds / 60 % 60, seconds % 60);
  if (with_ms) {
    text += base::Format(invariant, ".%.3d", ms % 1000);
  }
  return text;
}

}  // namespace qvs

#include "scriptrunner/toolbox/ib_dates.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scriptrunner/toolbox/sql_text.h"
#include "scriptrunner/toolbox/utf8_text.h"

namespace qvs {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

struct Split {
  std::int64_t day;  // days since 1899-12-30
  std::int64_t ms;   // milliseconds of the day
};

// The day is the whole part; the time is the fraction's absolute value, both after rounding to ms.
Split SplitSerial(double date_time) {
  const auto total = static_cast<std::int64_t>(std::llround(date_time * static_cast<double>(kMsPerDay)));
  return {total / kMsPerDay, std::llabs(total) % kMsPerDay};
}

std::string TwoDigits(std::int64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
  return buffer;
}

std::string ThreeDigits(std::int64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%03lld", static_cast<long long>(value));
  return buffer;
}

}  // namespace

std::string DateToIBStr(double date_time) {
  using namespace std::chrono;
  const sys_days epoch = sys_days(year{1899} / December / 30);
  const year_month_day date(epoch + days(SplitSerial(date_time).day));
  char year_text[16];
  std::snprintf(year_text, sizeof year_text, "%04d", static_cast<int>(date.year()));
  return std::to_string(static_cast<unsigned>(date.day())) + "-" +
         kMonths[static_cast<unsigned>(date.month()) - 1] + "-" + year_text;
}

std::string TimeToIBStr(bool with_ms, double date_time) {
  const std::int64_t ms = SplitSerial(date_time).ms;
  std::string text =
      TwoDigits(ms / 3600000) + ":" + TwoDigits(ms / 60000 % 60) + ":" + TwoDigits(ms / 1000 % 60);
  if (with_ms && ms % 1000 != 0) {
    text += "." + ThreeDigits(ms % 1000);
  }
  return text;
}

std::string DateTimeToIBStr(bool with_ms, double date_time) {
  return DateToIBStr(date_time) + " " + TimeToIBStr(with_ms, date_time);
}

int MonthAbbrToNumber(std::string_view text) {
  const std::string month = UTF8UpperCase(Trim(text));
  for (int i = 0; i < 12; ++i) {
    if (month == kMonths[i]) {
      return i + 1;
    }
  }
  return 255;
}

std::string MsecToTimeStr(bool with_ms, std::int64_t ms) {
  const std::int64_t seconds = ms / 1000;
  std::string text = seconds < 3600 ? TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60)
                                    : TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
                                          TwoDigits(seconds % 60);
  if (with_ms) {
    text += "." + ThreeDigits(ms % 1000);
  }
  return text;
}

}  // namespace qvs

/*
 * Converts between calendar fields, chrono types and a serial number whose whole part counts days
 * from 1899-12-30 and whose fraction is the time of day. The fraction is a distance from the whole
 * part in either direction, so before day 0 it is subtracted, not added. ComposeDateTime builds
 * values by this rule and Split takes them apart; code that joins or splits a value must keep to
 * it. Encoding checks the fields, and decoding works on whole milliseconds.
 */
#include "base/time/date_serial.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr int64_t kMsPerDay = 86'400'000;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochOffset = -25'569;
constexpr double kMinSerial = -693'593;      // 0001-01-01
constexpr double kMaxSerialEnd = 2'958'466;  // the day after 9999-12-31

// std::round moves ties away from zero, so an odd result is pulled back by one: 2.5 goes to 3,
// then 2, while 3.5 stays at 4. copysign makes the same step work for negative values.
int64_t RoundHalfEven(double value) {
  const double rounded = std::round(value);
  if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(rounded, 2.0) != 0) {
    return static_cast<int64_t>(rounded - std::copysign(1.0, value));
  }
  return static_cast<int64_t>(rounded);
}

void CheckRange(TDateTime value) {
  // The lower bound is one day below the minimum because times on the first day lie under it:
  // 18:00 on 0001-01-01 is -693593.75. The negated test also rejects NaN, for which both
  // comparisons are false.
  if (!(value > kMinSerial - 1 && value < kMaxSerialEnd)) {
    throw ConvertError("Invalid date/time value");
  }
}

// Whole days since 1899-12-30 and milliseconds into that day.
std::pair<int64_t, int64_t> Split(TDateTime value) {
  CheckRange(value);
  // Truncation toward zero, not floor, keeps the day right for negative values: -1.25 is day -1 at
  // 06:00.
  int64_t day = static_cast<int64_t>(std::trunc(value));
  int64_t ms = RoundHalfEven(std::fabs(value - std::trunc(value)) * kMsPerDay);
  // Rounding can fill up the day: a fraction of 0.999999999 becomes 86400000 ms, which is midnight
  // of the next day. The carry goes forward for negative days too.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
  }
  return {day, ms};
}

DateParts PartsOfDay(int64_t day) {
  const std::chrono::year_month_day ymd{sys_days{days{day + kEpochOffset}}};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

}  // namespace

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must already be 1 to 12, as it indexes the table unchecked. TryEncodeDate relies on
// its own month test running first.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // Subtracting the negative offset moves the count from 1970 to 1899: 1970-01-01 is 0 in chrono
  // and 25569 here.
  return static_cast<double>(sys_days{ymd}.time_since_epoch().count() - kEpochOffset);
}

TDateTime EncodeDate(int year, int month, int day) {
  if (const auto value = TryEncodeDate(year, month, day)) {
    return *value;
  }
  throw ConvertError("Invalid argument to date encode");
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return std::nullopt;
  }
  // The largest valid time is 86399999 ms, so the fraction stays below 1 and cannot spill into the
  // next day. 12:00 gives 0.5.
  const int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<double>(ms) / kMsPerDay;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (const auto value = TryEncodeTime(hour, minute, second, millisecond)) {
    return *value;
  }
  throw ConvertError("Invalid argument to time encode");
}

// Any time in the date and any whole days in the time are dropped. Day -2 with 0.25 gives -2.25,
// which Split reads back as day -2 at 06:00; adding would give -1.75, a different day.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double day = std::trunc(date);
  const double fraction = std::fabs(time - std::trunc(time));
  return day < 0 ? day - fraction : day + fraction;
}

TDateTime EncodeDateTime(const DateTimeParts& parts) {
  return ComposeDateTime(
      EncodeDate(parts.date.year, parts.date.month, parts.date.day),
      EncodeTime(parts.time.hour, parts.time.minute, parts.time.second, parts.time.millisecond));
}

DateTimeParts DecodeDateTime(TDateTime value) {
  const auto [day, ms] = Split(value);
  // Split checks the range before it rounds, so the last instant of 9999-12-31 can still carry
  // into the following day. This catches that case.
  if (day + kEpochOffset > sys_days{std::chrono::year{9999} / 12 / 31}.time_since_epoch().count()) {
    throw ConvertError("Invalid date/time value");
  }
  TimeParts time;
  // 45296789 ms comes apart as 12, 34, 56 and 789.
  time.hour = static_cast<int>(ms / 3'600'000);
  time.minute = static_cast<int>(ms / 60'000 % 60);
  time.second = static_cast<int>(ms / 1000 % 60);
  time.millisecond = static_cast<int>(ms % 1000);
  return {PartsOfDay(day), time};
}

int DayOfWeek(TDateTime value) {
  const DateParts date = DecodeDate(value);
  const std::chrono::year_month_day ymd{std::chrono::year{date.year},
                                        std::chrono::month{static_cast<unsigned>(date.month)},
                                        std::chrono::day{static_cast<unsigned>(date.day)}};
  // c_encoding counts from Sunday as 0, so the result runs from 1 for Sunday to 7 for Saturday.
  // Serial 0, 1899-12-30, gives 7.
  return static_cast<int>(std::chrono::weekday{sys_days{ymd}}.c_encoding()) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
  const DateParts date = DecodeDate(value);
  // Counts months from year 0 so that year changes need no special case. January 2024 plus 1 is
  // 24289, which divides into year 2024 and remainder 1, February.
  const int64_t index = int64_t{date.year} * 12 + (date.month - 1) + months;
  const int year = static_cast<int>(index / 12);
  const int month = static_cast<int>(index % 12) + 1;
  // Must come before DaysInMonth: a negative index leaves a negative remainder and so a month
  // outside the table.
  if (index < 0 || year < 1 || year > 9999) {
    throw ConvertError("Invalid argument to date encode");
  }
  // A day the target month lacks becomes its last day: January 31 plus one month is February 29 in
  // 2024. Going back a month then gives January 29, not 31.
  const int day = std::min(date.day, DaysInMonth(year, month));
  return ComposeDateTime(EncodeDate(year, month, day), TimeOf(value));
}

TDateTime DateOf(TDateTime value) {
  return std::trunc(value);
}

TDateTime TimeOf(TDateTime value) {
  return std::fabs(value - std::trunc(value));
}

TDateTime FromYearMonthDay(std::chrono::year_month_day date) {
  if (!date.ok()) {
    throw ConvertError("Invalid argument to date encode");
  }
  return EncodeDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                    static_cast<int>(static_cast<unsigned>(date.day())));
}

std::chrono::year_month_day ToYearMonthDay(TDateTime value) {
  const DateParts date = DecodeDate(value);
  return std::chrono::year{date.year} / date.month / date.day;
}

TDateTime FromTimePoint(std::chrono::sys_time<std::chrono::milliseconds> time) {
  // floor keeps the milliseconds non-negative before 1970: one millisecond before the epoch is day
  // -1 with 86399999 ms. No time zone shift is applied.
  const auto day = std::chrono::floor<days>(time);
  const int64_t ms = (time - day).count();
  return ComposeDateTime(static_cast<double>(day.time_since_epoch().count() - kEpochOffset),
                         static_cast<double>(ms) / kMsPerDay);
}

std::chrono::sys_time<std::chrono::milliseconds> ToTimePoint(TDateTime value) {
  const auto [day, ms] = Split(value);
  return sys_days{days{day + kEpochOffset}} + std::chrono::milliseconds{ms};
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Converts to local time, writing into the local variable instead of the shared buffer that
  // localtime uses.
  localtime_r(&seconds, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm counts years from 1900 and months from 0. A leap second can report 60, which EncodeTime
  // would reject, so it is held at 59.
  return ComposeDateTime(
      EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
      EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms)));
}

TDateTime Today() {
  return DateOf(Now());
}

}  // namespace base

#pragma once

#include <chrono>
#include <optional>

namespace base {

// A point in time as the run-time library keeps it: days since 1899-12-30 plus the fraction of the
// day. Before that day the whole part counts back and the fraction still counts forward:
// -1.25 is 1899-12-29 06:00.
using TDateTime = double;

struct DateParts {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const DateParts&, const DateParts&) = default;
};

struct TimeParts {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  friend bool operator==(const TimeParts&, const TimeParts&) = default;
};

struct DateTimeParts {
  DateParts date;
  TimeParts time;
  friend bool operator==(const DateTimeParts&, const DateTimeParts&) = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1 to 9999. The Try forms give nothing for invalid parts; the others raise ConvertError.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
TDateTime EncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
// Joins a date serial and a time fraction, keeping the rule for days before 1899-12-30.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
TDateTime EncodeDateTime(const DateTimeParts& parts);

// Splits a serial; the time rounds to the nearest millisecond (carrying into the next day).
// NaN and serials outside years 1 to 9999 raise ConvertError.
DateTimeParts DecodeDateTime(TDateTime value);
inline DateParts DecodeDate(TDateTime value) {
  return DecodeDateTime(value).date;
}
inline TimeParts DecodeTime(TDateTime value) {
  return DecodeDateTime(value).time;
}

// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime value);
// The same day `months` later (earlier when negative), clamped to the month's length; time kept.
TDateTime IncMonth(TDateTime value, int months = 1);
// The whole-day part and the time-of-day part.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Calendar values. A time point is read as a wall-clock value (no time zone is applied).
TDateTime FromYearMonthDay(std::chrono::year_month_day date);
std::chrono::year_month_day ToYearMonthDay(TDateTime value);
TDateTime FromTimePoint(std::chrono::sys_time<std::chrono::milliseconds> time);
std::chrono::sys_time<std::chrono::milliseconds> ToTimePoint(TDateTime value);

// Local wall-clock time of the machine.
TDateTime Now();
TDateTime Today();

}  // namespace base

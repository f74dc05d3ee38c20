/*
 * Checks the conversion between calendar dates, times of day and a double whose whole part counts
 * days from 30 December 1899 and whose fraction is the time. Below zero the fraction's size still
 * measures time forward from midnight, so a date and a time can't simply be added. The tests go
 * from encoding and decoding to weekdays, month steps and std::chrono types, and they reuse -1.25,
 * 29 December 1899 at 06:00, to catch code that floors or adds naively.
 */
#include "base/time/date_serial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(DateSerial, EncodesAndDecodesAroundTheEpoch) {
  struct Case {
    int year, month, day;
    double serial;
  };
  // The rows for years 1 and 9999 are the ends of the supported range. Whole serials are exact in
  // a double, so plain equality is enough.
  const Case cases[] = {
      {1899, 12, 30, 0},  {1899, 12, 31, 1},       {1900, 1, 1, 2},      {1899, 12, 29, -1},
      {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {2000, 2, 29, 36585}, {2024, 3, 5, 45356},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
    EXPECT_EQ(DecodeDate(c.serial), (DateParts{c.year, c.month, c.day})) << c.serial;
  }
  EXPECT_THROW(EncodeDate(2023, 2, 29), ConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), ConvertError);
  EXPECT_THROW(EncodeDate(2024, 13, 1), ConvertError);
  EXPECT_THROW(EncodeDate(2024, 4, 31), ConvertError);
}

TEST(DateSerial, TimeOfDayAndNegativeSerials) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), ConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), ConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), ConvertError);

  // Before the epoch the day counts back while the time still counts forward.
  EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
  EXPECT_EQ(DecodeDateTime(-1.25), (DateTimeParts{{1899, 12, 29}, {6, 0, 0, 0}}));
  EXPECT_EQ(DecodeDateTime(-0.5), (DateTimeParts{{1899, 12, 30}, {12, 0, 0, 0}}));
  const DateTimeParts parts{{2024, 3, 5}, {14, 7, 9, 45}};
  EXPECT_EQ(DecodeDateTime(EncodeDateTime(parts)), parts);
  // Far below the epoch and one millisecond before midnight: decoding has to recover the exact
  // millisecond and must not slip into the neighbouring day.
  const DateTimeParts early{{1812, 6, 24}, {23, 59, 59, 999}};
  EXPECT_EQ(DecodeDateTime(EncodeDateTime(early)), early);
  // A fraction a hair below the next day rounds into it.
  EXPECT_EQ(DecodeDateTime(45356.9999999999), (DateTimeParts{{2024, 3, 6}, {0, 0, 0, 0}}));

  EXPECT_THROW(DecodeDateTime(std::numeric_limits<double>::quiet_NaN()), ConvertError);
  // Each is one day outside the range: 0001-01-01 is -693593 and 9999-12-31 is 2958465.
  EXPECT_THROW(DecodeDateTime(-693594), ConvertError);
  EXPECT_THROW(DecodeDateTime(2958466), ConvertError);
}

TEST(DateSerial, WeekdaysAndMonthSteps) {
  // Days are numbered from Sunday as 1. For -1.25 the day is -1, reached by cutting towards zero;
  // flooring to -2 would give Thursday.
  EXPECT_EQ(DayOfWeek(0), 7);        // 1899-12-30, Saturday
  EXPECT_EQ(DayOfWeek(-1.25), 6);    // Friday
  EXPECT_EQ(DayOfWeek(45356.7), 3);  // 2024-03-05, Tuesday

  struct Case {
    DateParts from;
    int months;
    DateParts to;
  };
  // A day that the target month lacks is pulled back to its last day, so January 31 plus one month
  // is February 29 in 2024 but 28 in 2023. Thirteen months back from January 2024 crosses two year
  // ends.
  const Case cases[] = {
      {{2024, 1, 31}, 1, {2024, 2, 29}},    {{2023, 1, 31}, 1, {2023, 2, 28}},
      {{2024, 3, 31}, -1, {2024, 2, 29}},   {{2024, 12, 15}, 1, {2025, 1, 15}},
      {{2024, 1, 15}, -13, {2022, 12, 15}}, {{1900, 1, 1}, -1, {1899, 12, 1}},
  };
  for (const auto& c : cases) {
    const double from = EncodeDate(c.from.year, c.from.month, c.from.day);
    EXPECT_EQ(DecodeDate(IncMonth(from, c.months)), c.to) << c.from.year << "-" << c.from.month;
  }
  EXPECT_EQ(TimeOf(IncMonth(EncodeDate(2024, 1, 31) + 0.75, 1)), 0.75);
  // Day 0 steps back to -30 and the quarter day is then put on the negative side, hence -30.25 and
  // not -29.75.
  EXPECT_EQ(IncMonth(-0.25, -1), -30.25);  // 1899-11-30 06:00
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), ConvertError);
}

TEST(DateSerial, ChronoConversions) {
  EXPECT_EQ(FromYearMonthDay(2024y / 3 / 5), 45356);
  EXPECT_EQ(ToYearMonthDay(-1.25), 1899y / 12 / 29);
  EXPECT_THROW(FromYearMonthDay(2023y / 2 / 29), ConvertError);
  const auto epoch = std::chrono::sys_days{1970y / 1 / 1};
  EXPECT_EQ(FromTimePoint(std::chrono::sys_time<std::chrono::milliseconds>{epoch}), 25569);
  const auto before = std::chrono::sys_days{1899y / 12 / 29} + 6h;
  // Six hours into day -1 must become -1.25, although the time point itself simply grows forward.
  EXPECT_EQ(FromTimePoint(before), -1.25);
  EXPECT_EQ(ToTimePoint(-1.25), before);
  const auto moment = std::chrono::sys_days{2024y / 3 / 5} + 14h + 7min + 9s + 45ms;
  EXPECT_EQ(ToTimePoint(FromTimePoint(moment)), moment);
}

}  // namespace
}  // namespace base

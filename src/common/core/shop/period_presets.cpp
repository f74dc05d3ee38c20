/*
 * Turns a preset and a given day into a range of dates with both ends included. PresetPeriod finds
 * the decade, month or quarter that the day belongs to and leaves the ends of the range to small
 * helpers. Weeks are counted on day serials, because they may cross a month or a year; months and
 * quarters are counted on month numbers. No clock is read, so the result depends on the arguments
 * alone.
 */
#include "common/core/shop/period_presets.h"

namespace common {
namespace {

// Goes through the day serial, so the sum may cross a month or a year: 29 December plus 6 is 4
// January.
base::DateParts AddDays(base::DateParts date, int days) {
  return base::DecodeDate(base::EncodeDate(date.year, date.month, date.day) + days);
}

base::DateParts FirstOfMonth(int year, int month) {
  return {year, month, 1};
}

base::DateParts LastOfMonth(int year, int month) {
  return {year, month, base::DaysInMonth(year, month)};
}

// The month `months` before (negative) or after the given one.
base::DateParts ShiftMonth(int year, int month, int months) {
  // Counting January as 0 lets a step cross New Year without a special case: January 2024 less 1
  // is 24287, and 24287 / 12 = 2023 with remainder 11, which is December.
  const int index = year * 12 + (month - 1) + months;
  return {index / 12, index % 12 + 1, 1};
}

TPeriod Week(base::DateParts today, int weeks_back) {
  const base::TDateTime day = base::EncodeDate(today.year, today.month, today.day);
  // DayOfWeek counts from Sunday = 1; Monday is the first day here.
  const int since_monday = (base::DayOfWeek(day) + 5) % 7;
  // since_monday runs from 0 on Monday (2 + 5 = 7, remainder 0) to 6 on Sunday (1 + 5 = 6), so a
  // Sunday still belongs to the week that began six days before.
  const base::DateParts start = base::DecodeDate(day - since_monday - 7 * weeks_back);
  return {start, AddDays(start, 6)};
}

TPeriod Decade(int year, int month, int decade) {
  const base::DateParts start{year, month, decade * 10 + 1};
  // `decade` is 0, 1 or 2, for a start on day 1, 11 or 21. The last one has 8 to 11 days, so its
  // end is taken from the month.
  return {start, decade == 2 ? LastOfMonth(year, month) : AddDays(start, 9)};
}

TPeriod Quarter(int year, int month) {
  // Integer division drops to the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7.
  const int first = (month - 1) / 3 * 3 + 1;
  return {FirstOfMonth(year, first), LastOfMonth(year, first + 2)};
}

}  // namespace

const std::vector<TPeriodPresetInfo>& PeriodPresets() {
  static const std::vector<TPeriodPresetInfo> presets = {
      {TPeriodPreset::kCurrentWeek, "Поточний тиждень"},
      {TPeriodPreset::kPreviousWeek, "Попередній тиждень"},
      {TPeriodPreset::kCurrentDecade, "Поточна декада"},
      {TPeriodPreset::kPreviousDecade, "Попередня декада"},
      {TPeriodPreset::kCurrentMonth, "Поточний місяць"},
      {TPeriodPreset::kPreviousMonth, "Попередній місяць"},
      {TPeriodPreset::kCurrentQuarter, "Поточний квартал"},
      {TPeriodPreset::kPreviousQuarter, "Попередній квартал"},
      {TPeriodPreset::kCurrentYear, "Поточний рік"},
      {TPeriodPreset::kPreviousYear, "Попередній рік"},
  };
  return presets;
}

TPeriod PresetPeriod(TPeriodPreset preset, base::DateParts today) {
  const int decade = today.day <= 10 ? 0 : (today.day <= 20 ? 1 : 2);
  switch (preset) {
    case TPeriodPreset::kCurrentWeek:
      return Week(today, 0);
    case TPeriodPreset::kPreviousWeek:
      return Week(today, 1);
    case TPeriodPreset::kCurrentDecade:
      return Decade(today.year, today.month, decade);
    case TPeriodPreset::kPreviousDecade:
      // Before the first decade comes the last one of the month before, which may lie in the
      // previous year.
      if (decade == 0) {
        const base::DateParts previous = ShiftMonth(today.year, today.month, -1);
        return Decade(previous.year, previous.month, 2);
      }
      return Decade(today.year, today.month, decade - 1);
    case TPeriodPreset::kCurrentMonth:
      return {FirstOfMonth(today.year, today.month), LastOfMonth(today.year, today.month)};
    case TPeriodPreset::kPreviousMonth: {
      const base::DateParts previous = ShiftMonth(today.year, today.month, -1);
      return {previous, LastOfMonth(previous.year, previous.month)};
    }
    case TPeriodPreset::kCurrentQuarter:
      return Quarter(today.year, today.month);
    case TPeriodPreset::kPreviousQuarter: {
      // Three months back is in the previous quarter from whichever month: February 2024 gives
      // November 2023, and so October to December.
      const base::DateParts back = ShiftMonth(today.year, today.month, -3);
      return Quarter(back.year, back.month);
    }
    case TPeriodPreset::kCurrentYear:
      return {{today.year, 1, 1}, {today.year, 12, 31}};
    case TPeriodPreset::kPreviousYear:
      return {{today.year - 1, 1, 1}, {today.year - 1, 12, 31}};
  }
  // Reached only by a value outside the enumeration, which gets the single day.
  return {today, today};
}

}  // namespace common

/*
 * Parses date, time and combined text and compares the results with day-count serials, where day 0
 * is 30.12.1899 and the time is a fraction of a day. The Try functions return an empty optional on
 * bad text, while the StrTo functions throw ConvertError. The order of day, month and year and the
 * separators come from the settings passed in, so the same text can be valid under one set and
 * rejected under another.
 */
#include "base/time/date_parse.h"

#include <gtest/gtest.h>

#include "base/numbers/string_convert.h"
#include "base/time/format_datetime.h"

namespace base {
namespace {

const FormatSettings& kUk = UkrainianFormatSettings();

TEST(DateParse, DatesInTheOrderOfTheShortFormat) {
  // A copy, so that changing the picture and separator leaves the shared Ukrainian settings as
  // they are.
  FormatSettings iso = kUk;
  iso.short_date_format = "yyyy-mm-dd";
  iso.date_separator = "-";
  struct Case {
    const char* text;
    const FormatSettings* settings;
    std::optional<TDateTime> value;
  };
  const Case cases[] = {
      {"05.03.2024", &kUk, 45356},
      {" 5.3.2024 ", &kUk, 45356},
      {"05.03.2024.", &kUk, 45356},
      {"05.03.24", &kUk, 45356},  // two-digit years fall in the window before the current year
      {"05.03.99", &kUk, EncodeDate(1999, 3, 5)},
      {"30.12.1899", &kUk, 0},
      {"29.12.1899", &kUk, -1},
      {"2024-03-05", &iso, 45356},
      {"03/05/2024", &InvariantFormatSettings(), 45356},
      {"31.02.2024", &kUk, {}},
      {"05/03/2024", &kUk, {}},
      {"05.03.2024 x", &kUk, {}},
      {"05.03.", &kUk, {}},
      {"", &kUk, {}},
      {"2024-03-05", &kUk, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToDate(c.text, *c.settings), c.value) << c.text;
  }
  // Text without a year takes the current one, so the expectation is computed from Today() instead
  // of being fixed.
  EXPECT_EQ(DecodeDate(StrToDate("05.03", kUk)).year, DecodeDate(Today()).year);
  EXPECT_THROW(StrToDate("x", kUk), ConvertError);
}

TEST(DateParse, TimesWithSecondsFractionsAndMarkers) {
  struct Case {
    const char* text;
    std::optional<TDateTime> value;
  };
  // Hour 12 is the special case of the markers: 12:30 am becomes 0:30 and 12 PM stays 12:00. With
  // a marker, hours 0 and 13 are refused.
  const Case cases[] = {
      {"14:07", EncodeTime(14, 7, 0, 0)},
      {"14", EncodeTime(14, 0, 0, 0)},
      {"14:07:09", EncodeTime(14, 7, 9, 0)},
      {"14:07:09,045", EncodeTime(14, 7, 9, 45)},
      {"14:07:09,5", EncodeTime(14, 7, 9, 500)},  // a fraction of the second, not 5 ms
      {"2:07 PM", EncodeTime(14, 7, 0, 0)},
      {"пп 2:07", EncodeTime(14, 7, 0, 0)},
      {"12:30 am", EncodeTime(0, 30, 0, 0)},
      {"12 PM", EncodeTime(12, 0, 0, 0)},
      {"13:00 PM", {}},
      {"0:00 AM", {}},
      {"24:00", {}},
      {"14:60", {}},
      {"14:07:09,1234", {}},
      {"14:", {}},
      {"14.07", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToTime(c.text, kUk), c.value) << c.text;
  }
  EXPECT_THROW(StrToTime("x", kUk), ConvertError);
}

TEST(DateParse, DateTimesRoundTripTheirText) {
  const TDateTime moment = EncodeDateTime({{2024, 3, 5}, {14, 7, 9, 0}});
  EXPECT_EQ(StrToDateTime("05.03.2024 14:07:09", kUk), moment);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(moment, kUk), kUk), moment);
  // This moment is -1.25, day -1 with 0.25 of a day. Plainly adding the parsed parts would give
  // -0.75, which is 18:00 on the next day.
  const TDateTime early = EncodeDateTime({{1899, 12, 29}, {6, 0, 0, 0}});
  EXPECT_EQ(StrToDateTime(DateTimeToStr(early, kUk), kUk), early);
  EXPECT_EQ(StrToDateTime("05.03.2024", kUk), 45356);
  EXPECT_EQ(StrToDateTime("14:07", kUk), EncodeTime(14, 7, 0, 0));
  EXPECT_THROW(StrToDateTime("05.03.2024 25:00", kUk), ConvertError);
  EXPECT_THROW(StrToDateTime("", kUk), ConvertError);
}

}  // namespace
}  // namespace base

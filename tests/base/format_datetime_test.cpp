/*
 * Formats day-count serials through picture strings, with names, separators and default pictures
 * taken from the given settings. A picture is read left to right, and the meaning of m depends on
 * what came before it, while an unquoted am/pm marker changes how the hours are shown. The short
 * date, time and date-time functions are checked against the same moment, followed by settings
 * that refer to themselves and serials outside the range.
 */
#include "base/time/format_datetime.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

const FormatSettings& kInv = InvariantFormatSettings();
const FormatSettings& kUk = UkrainianFormatSettings();

TEST(FormatDateTime, Pictures) {
  // The parts differ from one another, so a swapped field shows up: month 3 against minute 7, for
  // example. Hour 14 separates the two clocks, and 45 ms tests the padding.
  const TDateTime moment = EncodeDateTime({{2024, 3, 5}, {14, 7, 9, 45}});
  const TDateTime small_hours = EncodeDateTime({{2024, 3, 5}, {0, 30, 0, 0}});
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  struct Case {
    const char* pattern;
    TDateTime value;
    const FormatSettings* settings;
    const char* expected;
  };
  // In "hh dd mm" the day comes between hour and m, so m is the month again. An empty picture acts
  // like "c", which drops the time at midnight. Letters with no meaning, such as x, are copied
  // through. In the last row the moment is under a thousandth of a millisecond short of midnight,
  // so rounding has to carry into the date too, not just the time.
  const Case cases[] = {
      {"dd.mm.yyyy hh:nn:ss.zzz", moment, &kInv, "05.03.2024 14:07:09.045"},
      {"d/m/yy", moment, &kInv, "5/3/24"},
      {"d/m/yy h:n:s.z", moment, &kUk, "5.3.24 14:7:9.45"},
      {"yyyymmddhhnn", moment, &kInv, "202403051407"},
      {"mmdd hh:nn:ss.zzz", moment, &kInv, "0305 14:07:09.045"},
      {"dd.mm.yyyy hh:MM", moment, &kInv, "05.03.2024 14:07"},  // m right after an hour is minutes
      {"hh:mm mm", moment, &kInv, "14:07 03"},                  // only the first m after an hour
      {"hh dd mm", moment, &kInv, "14 05 03"},
      {"h:nn am/pm", moment, &kInv, "2:07 pm"},
      {"hh AM/PM", moment, &kInv, "02 PM"},
      {"h a/p", moment, &kInv, "2 p"},
      {"h:nn ampm", moment, &kUk, "2:07 пп"},
      {"h:nn am/pm", small_hours, &kInv, "12:30 am"},
      {"h:nn", small_hours, &kInv, "0:30"},
      {"h 'am/pm'", moment, &kInv, "14 am/pm"},  // quoted marker does not switch the clock
      {"ddd dddd", moment, &kInv, "Tue Tuesday"},
      {"ddd dddd mmm mmmm", moment, &kUk, "вт вівторок бер березень"},
      {"ddddd", moment, &kUk, "05.03.2024"},
      {"dddddd", moment, &kUk, "5 березень 2024 р."},
      {"c", moment, &kUk, "05.03.2024 14:07:09"},
      {"c", midnight, &kUk, "05.03.2024"},
      {"", moment, &kInv, "03/05/2024 14:07:09"},
      {"t|tt", moment, &kUk, "14:07|14:07:09"},
      {"\"Експорт \"yyyymmdd\"-\"hhnn", moment, &kInv, "Експорт 20240305-1407"},
      {"yyyymmdd_hhnnss\".png\"", moment, &kInv, "20240305_140709.png"},
      {"yyyy-mm-dd hh:nn:ss   ", moment, &kInv, "2024-03-05 14:07:09   "},
      {"hh 'h' nn x", moment, &kInv, "14 h 07 x"},
      {"yyyy-mm-dd hh:nn", -1.25, &kInv, "1899-12-29 06:00"},
      {"yyyy-mm-dd hh:nn", -0.5, &kInv, "1899-12-30 12:00"},
      {"yyyy-mm-dd hh:nn:ss.zzz", midnight + 0.99999999999, &kInv, "2024-03-06 00:00:00.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime(c.pattern, c.value, *c.settings), c.expected) << c.pattern;
  }
  EXPECT_EQ(DateToStr(moment, kUk), "05.03.2024");
  EXPECT_EQ(TimeToStr(moment, kUk), "14:07:09");
  EXPECT_EQ(DateTimeToStr(midnight, kInv), "03/05/2024");
}

TEST(FormatDateTime, SelfReferringSettingsStop) {
  FormatSettings looping = kInv;
  // "ddddd" stands for the short date format, which here is "ddddd" again. The expansion must end
  // and yield nothing, and the bar shows that the rest of the picture is still processed.
  looping.short_date_format = "ddddd";
  EXPECT_EQ(FormatDateTime("ddddd|", 0, looping), "|");
}

TEST(FormatDateTime, InvalidSerialIsAnError) {
  EXPECT_THROW(FormatDateTime("yyyy", std::numeric_limits<double>::quiet_NaN(), kInv), ConvertError);
  // Far beyond 2958465, the serial of the last day of year 9999.
  EXPECT_THROW(FormatDateTime("yyyy", 1e10, kInv), ConvertError);
}

}  // namespace
}  // namespace base

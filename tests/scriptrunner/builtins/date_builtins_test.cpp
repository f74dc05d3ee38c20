/*
 * Runs the date and cast functions of the script language through one-line expressions and
 * compares their described results. Because the description includes the kind, the tables also
 * tell a date from a plain number and a marked integer from an ordinary one.
 */
#include <gtest/gtest.h>

#include <string>

#include "builtin_eval.h"

namespace qvs {
namespace {

TEST(DateBuiltins, EncodeDecodeAndFormat) {
  // Two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950, while 100 is taken
  // literally. A part that is no number gives null, but a day that does not exist raises an error.
  // Weekdays count from Sunday as 1. DecodeDate hands its parts back through the variables passed
  // to it.
  ExpectRows({
      {"qvsc_EncodeDate(49, 1, 1)", "date 2049-01-01"},
      {"qvsc_EncodeDate(50, 1, 1)", "date 1950-01-01"},
      {"qvsc_EncodeDate(100, 1, 1)", "date 0100-01-01"},
      {"qvsc_EncodeDate('x', 1, 1)", "null"},
      {"qvsc_EncodeDate(2024, 2, 30)", "error: Invalid argument to date encode"},
      {"qvsc_DayOfWeek(qvsc_EncodeDate(2024, 3, 3))", "int 1"},
      {"qvsc_DayOfWeek(qvsc_EncodeDate(2024, 3, 9))", "int 7"},
      {"qvsc_Concat(A, '-', B, '-', N)", "'2024-3-5'",
       "qvsc_DecodeDate(qvsc_EncodeDate(2024, 3, 5), A, B, N);"},
      {"qvsc_FormatDateTime('yyyy-mm-dd hh:nn', qvsc_EncodeDate(2024, 3, 5))", "'2024-03-05 00:00'"},
      {"qvsc_FormatDateTime('yyyy-mm-dd', 45000)", "'2023-03-15'"},
      {"qvsc_FormatDateTime('yyyy-mm-dd', '45000.5')", "'2023-03-15'"},
  });
}

TEST(DateBuiltins, ClockValues) {
  // The clock moves, so only relations are checked: the date has no fraction, the time is a
  // fraction of a day, and an earlier tick count minus a later one is not positive.
  ExpectRows({
      {"qvsc_Cast(qvsc_Date(), __typeInt64) = qvsc_Date()", "bool true"},
      {"qvsc_Date() <= qvsc_Now() AND qvsc_Now() < qvsc_Date() + 1", "bool true"},
      {"qvsc_Time() >= 0 AND qvsc_Time() < 1", "bool true"},
      {"qvsc_GetTickCount() - qvsc_GetTickCount() <= 0", "bool true"},
  });
}

TEST(DateBuiltins, CastsByTypeCode) {
  // Casts to integers cut the fraction, so -2.9 gives -2, unlike the rounding in Variant's own
  // conversions. An unknown type code makes Cast return its value unchanged but makes CastEx
  // return the fallback. CastEx also falls back on '12.5' and on 1e12, which is too large for 32
  // bits, but NULL still becomes 0. The fallback keeps its own kind, hence "int 0" and not "big 0"
  // for an Int64 target.
  ExpectRows({
      {"qvsc_Cast('12', __typeInt64)", "big 12"},
      {"qvsc_Cast(2.9, __typeInt64)", "big 2"},
      {"qvsc_Cast(-2.9, __typeInt64)", "big -2"},
      {"qvsc_Cast(TRUE, __typeInt64)", "big -1"},
      {"qvsc_Cast(NULL, __typeInt64)", "big 0"},
      {"qvsc_Cast('12', __typeInteger)", "int 12"},
      {"qvsc_Cast('abc', __typeInteger)",
       "error: Could not convert variant of type (String) into type (Integer)"},
      {"qvsc_Cast('2.5', __typeDouble)", "float 2.5"},
      {"qvsc_Cast(7, __typeString)", "'7'"},
      {"qvsc_Cast(45000, __typeTimestamp)", "date 2023-03-15"},
      {"qvsc_Cast(qvsc_EncodeDate(2024, 1, 2), __typeDate)", "float 45293"},
      {"qvsc_Cast('x', 99)", "'x'"},
      {"qvsc_CastEx('abc', __typeInteger, -1)", "int -1"},
      {"qvsc_CastEx(NULL, __typeInteger, -1)", "int 0"},
      {"qvsc_CastEx('12.5', __typeInteger, -1)", "int -1"},
      {"qvsc_CastEx(2.9, __typeInteger, -1)", "int 2"},
      {"qvsc_CastEx(1e12, __typeInteger, -1)", "int -1"},
      {"qvsc_CastEx('x', __typeInt64, 0)", "int 0"},
      {"qvsc_CastEx('x', 99, 'd')", "'d'"},
  });
}

}  // namespace
}  // namespace qvs

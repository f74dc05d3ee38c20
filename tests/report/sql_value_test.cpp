/*
 * Checks the conversion between database column values and report values in both directions. The
 * first test pins exact results for each column kind, the second sends report values out as
 * parameters and, for kinds with a direct counterpart, back again.
 */
#include <gtest/gtest.h>

#include "report/sql_data_source.h"

namespace report {
namespace {

TEST(SqlValue, ColumnValuesBecomeReportValues) {
  struct Case {
    fb::Value column;
    Value expected;
  };
  // Money holds four decimals, so 12345 at scale -2 becomes raw 1234500. Scale -6 has too many
  // decimals, and INT64_MAX at scale -1 would overflow when multiplied by 1000, so both become
  // doubles. Dates count days from 1899-12-30, with the time as a fraction: 18:00 is 0.75.
  const Case cases[] = {
      {fb::Value(), Value()},
      {fb::Value(std::int16_t{-7}), Value(-7)},
      {fb::Value(std::int64_t{1} << 40), Value(std::int64_t{1} << 40)},
      {fb::Value(fb::Numeric{12345, -2}), Value(Money::FromRaw(1234500))},  // NUMERIC(15,2) 123.45
      {fb::Value(fb::Numeric{-1500, -3}), Value(Money::FromRaw(-15000))},   // NUMERIC(15,3) -1.5
      {fb::Value(fb::Numeric{42, 0}), Value(42)},                           // NUMERIC(15,0)
      {fb::Value(fb::Numeric{123456, -6}), Value(0.123456)},                // too many decimals for money
      {fb::Value(fb::Numeric{INT64_MAX, -1}), Value(INT64_MAX / 10.0)},     // too large for money
      {fb::Value(2.5), Value(2.5)},
      {fb::Value(true), Value(true)},
      {fb::Value("Київ"), Value("Київ")},
      {fb::Value(fb::Bytes{std::string("\x89PNG\0", 5)}), Value(Bytes{std::string("\x89PNG\0", 5)})},
      {fb::Value(fb::Date{2026, 12, 17}), Value(DateTime{46373})},
      {fb::Value(fb::Date{1, 1, 1}), Value(DateTime{-693593})},
      {fb::Value(fb::Time{18, 0, 0, 0}), Value(DateTime{0.75})},
      {fb::Value(fb::Timestamp{{2026, 12, 17}, {6, 0, 0, 0}}), Value(DateTime{46373.25})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromFbValue(c.column), c.expected) << c.column.AsString();
  }
}

TEST(SqlValue, ParametersGoBackUnchanged) {
  // Money leaves with its own four decimals, whatever scale the column had.
  EXPECT_EQ(ToFbValue(Value(Money::FromRaw(1234500))), fb::Value(fb::Numeric{1234500, -4}));
  EXPECT_EQ(ToFbValue(Value(DateTime{46373.25})), fb::Value(fb::Timestamp{{2026, 12, 17}, {6, 0, 0, 0}}));
  for (const Value& v :
       {Value(), Value(5), Value(2.5), Value("текст"), Value(false), Value(Bytes{"\x01\x02"})}) {
    EXPECT_EQ(FromFbValue(ToFbValue(v)), v) << v.AsString();
  }
}

}  // namespace
}  // namespace report

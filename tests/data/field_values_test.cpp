#include <gtest/gtest.h>

#include <cmath>

#include "base/numbers/format_settings.h"
#include "base/time/date_serial.h"
#include "data/data_error.h"
#include "data/field.h"
#include "data/mem_table.h"

namespace {

using data::FieldKind;

// Values stored through a field keep what the database can hold: 1/10000 s, exact decimals.
class FieldValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.AddFieldDef({"D", FieldKind::kDate});
    t_.AddFieldDef({"T", FieldKind::kTime});
    t_.AddFieldDef({"TS", FieldKind::kTimestamp});
    t_.AddFieldDef({"PRICE", FieldKind::kBcd, 0, 2});
    t_.AddFieldDef({"BIG", FieldKind::kLargeInt});
    t_.AddFieldDef({"WEIGHT", FieldKind::kFloat});
    t_.Open();
    t_.Append();
  }
  data::MemTable t_;
};

TEST_F(FieldValuesTest, DatabaseDateValuesKeepTheirFractionAndDay) {
  const fb::Date day{2026, 12, 17};
  const fb::Time late{23, 59, 59, 9996};
  const fb::Time exact{10, 11, 12, 3456};
  const struct {
    const char* field;
    fb::Value in;
    fb::Value stored;
  } cases[] = {
      {"TS", fb::Timestamp{day, late}, fb::Timestamp{day, late}},
      {"TS", fb::Timestamp{day, exact}, fb::Timestamp{day, exact}},
      {"T", exact, exact},
      {"T", late, late},
      {"D", fb::Timestamp{day, late}, day},
      {"TS", day, fb::Timestamp{day, {}}},
      {"T", fb::Timestamp{day, exact}, exact},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.in.AsString());
    t_.FieldByName(c.field).SetValue(c.in);
    EXPECT_EQ(t_.FieldByName(c.field).Value(), c.stored);
  }
}

// A float rounds as the decimal it shows, the way the same amount typed as text rounds: 1.015 is
// 1.01499999999999990 in binary and must not lose the cent.
TEST_F(FieldValuesTest, FloatsRoundIntoScaledNumbersAsTheirDecimalText) {
  data::Field& price = t_.FieldByName("PRICE");
  const struct {
    double in;
    const char* stored;
  } cases[] = {
      {1.015, "1.02"}, {2.675, "2.68"},      {-2.675, "-2.68"}, {0.1 + 0.2, "0.30"},
      {1.005, "1.01"}, {12.344999, "12.34"}, {1e-20, "0.00"},   {92233720368547.75, "92233720368547.75"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    price.SetAsFloat(c.in);
    EXPECT_EQ(price.AsNumeric().ToString(), c.stored);
    price.SetAsString(c.stored);
    EXPECT_EQ(price.AsNumeric().ToString(), c.stored);
  }
  EXPECT_THROW(price.SetAsFloat(1e300), data::Error);
  EXPECT_THROW(price.SetAsFloat(std::nan("")), data::Error);
}

// Two decimals hold amounts a thousand times beyond the range of money; they still show.
TEST_F(FieldValuesTest, ScaledNumbersBeyondMoneyRangeStillShow) {
  data::Field& price = t_.FieldByName("PRICE");
  price.set_display_format("0.00");
  const std::string point = price.format_settings().decimal_separator;
  price.SetAsString("-1000000000000000.50");
  EXPECT_EQ(price.DisplayText(), "-1000000000000000" + point + "50");
  EXPECT_EQ(price.FormatDisplay(fb::Numeric{5, 0}), "5" + point + "00");
}

TEST_F(FieldValuesTest, FloatsBeyondBigintAreRefusedNotWrapped) {
  data::Field& big = t_.FieldByName("BIG");
  big.SetAsFloat(-9007199254740992.0);
  EXPECT_EQ(big.AsInteger(), -9007199254740992);
  for (const double out_of_range : {1e19, -1e19, 9223372036854775808.0, 1e300}) {
    SCOPED_TRACE(out_of_range);
    EXPECT_THROW(big.SetAsFloat(out_of_range), data::Error);
    t_.FieldByName("WEIGHT").SetAsFloat(out_of_range);
    EXPECT_THROW(t_.FieldByName("WEIGHT").AsInteger(), data::Error);
  }
}

// Typed text is read in the dataset's format; what a field cannot hold says which field, what was
// typed and what kind of value the field takes, so that a window can word it for its user.
TEST_F(FieldValuesTest, TypedTextIsReadOrRefusedWithItsField) {
  t_.set_format_settings(base::UkrainianFormatSettings());
  t_.FieldByName("D").SetText("15.03.2026");
  EXPECT_EQ(t_.FieldByName("D").AsDateTime(), base::EncodeDate(2026, 3, 15));
  t_.FieldByName("TS").SetText("15.03.2026 10:30");
  EXPECT_EQ(t_.FieldByName("TS").AsDateTime(),
            base::EncodeDate(2026, 3, 15) + base::EncodeTime(10, 30, 0, 0));
  t_.FieldByName("PRICE").SetText("12,5");
  EXPECT_EQ(t_.FieldByName("PRICE").AsFloat(), 12.5);

  const struct {
    const char* field;
    const char* typed;
    FieldKind kind;
  } refused[] = {
      {"D", "32.13.2026", FieldKind::kDate}, {"T", "25:61", FieldKind::kTime},
      {"PRICE", "abc", FieldKind::kBcd},     {"WEIGHT", "1,2,3", FieldKind::kFloat},
      {"BIG", "12x", FieldKind::kLargeInt},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    try {
      t_.FieldByName(c.field).SetText(c.typed);
      ADD_FAILURE() << "taken";
    } catch (const data::ValueError& e) {
      EXPECT_EQ(e.field(), c.field);
      EXPECT_EQ(e.value(), c.typed);
      EXPECT_EQ(e.kind(), c.kind);
    }
  }
  EXPECT_EQ(t_.FieldByName("D").AsDateTime(), base::EncodeDate(2026, 3, 15));
}

}  // namespace

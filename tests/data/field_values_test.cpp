#include <gtest/gtest.h>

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

}  // namespace

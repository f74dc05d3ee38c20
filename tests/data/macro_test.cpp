/*
 * Checks how {{NAME|default}} placeholders in SQL text are replaced, first on plain strings and
 * then through an open dataset. The values come from MacroValue builders, and ParseIntList turns
 * typed text into the integers they take. The dataset test changes its macro only while the
 * dataset is closed, then reopens it and counts the rows.
 */
#include <gtest/gtest.h>

#include "data/data_error.h"
#include "data/macro.h"
#include "shop_fixture.h"

namespace {

using data::MacroValue;

TEST(MacroTest, ExpansionUsesValueOrDefaultAndSkipsLiteralsAndComments) {
  const std::string sql =
      "select '{{CTYPE|x}}' /* {{CTYPE}} */ from t where {{ctype|1=1}} and \"{{A}}\" = 1 -- {{CTYPE}}\n";
  EXPECT_EQ(data::ExpandMacros(sql, {}),
            "select '{{CTYPE|x}}' /* {{CTYPE}} */ from t where 1=1 and \"{{A}}\" = 1 -- {{CTYPE}}\n");
  EXPECT_EQ(data::ExpandMacros(sql, {{"CTYPE", MacroValue::InIntList("c.CTYPE", {0, 2, 5})}}),
            "select '{{CTYPE|x}}' /* {{CTYPE}} */ from t where c.CTYPE in (0, 2, 5) and \"{{A}}\" = 1 -- "
            "{{CTYPE}}\n");
  EXPECT_THROW(data::ExpandMacros("where {{CTYPE|1=1", {}), data::Error);
}

TEST(MacroTest, BuildersTakeOnlyColumnNamesAndNumbers) {
  // An empty list becomes a condition that is false for every row, because "in ()" is not valid
  // SQL.
  EXPECT_EQ(MacroValue::InIntList("CTYPE", {}).text(), "1=0");
  EXPECT_EQ(MacroValue::IntEquals("CTYPE", -3).text(), "CTYPE = -3");
  // One qualifier passes, as in c.CTYPE above, but a.b.c with two does not.
  for (const char* column : {"CTYPE) or (1=1", "CTYPE; drop table t", "", "1CTYPE", "a.b.c", "CTYPE--"}) {
    SCOPED_TRACE(column);
    EXPECT_THROW(MacroValue::InIntList(column, {1}), data::Error);
  }
  EXPECT_EQ(data::ParseIntList(" 0, 4;5 "), (std::vector<std::int64_t>{0, 4, 5}));
  EXPECT_EQ(data::ParseIntList(""), (std::vector<std::int64_t>{}));
  // The last text has twenty digits, more than a 64-bit integer holds, so overflow must throw too.
  for (const char* text : {"0,4) or (1=1", "1 2x", "--1", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(data::ParseIntList(text), data::Error);
  }
}

class MacroDataSetTest : public ShopTest {};

TEST_F(MacroDataSetTest, CounterpartyTypesComeFromTheBuilder) {
  data::SqlDataSet ds("fdsContragents");
  Bind(ds);
  ds.SetSelectSql("select id from cagents c where {{CTYPE|1=1}} or c.id = :ANY_ID order by id");
  // No counterparty has id -1, so the rows come from the macro's default 1=1 alone.
  ds.SetParam("ANY_ID", -1);
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 4);

  ds.Close();
  ds.SetMacro("CTYPE", MacroValue::InIntList("c.CTYPE", data::ParseIntList("0,2,5")));
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.Last();
  // Types 0, 2 and 5 belong to ids 1, 2 and 3; Delta with type 4 drops out.
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);

  ds.Close();
  ds.ResetMacro("ctype");
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 4);
}

}  // namespace

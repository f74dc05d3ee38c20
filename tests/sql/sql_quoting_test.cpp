/*
 * Checks how names and text are written into SQL: the plain quoting functions double the quote
 * character found inside, while FormatIdentifier weighs dialect, keywords and a force flag before
 * it quotes.
 */
#include <gtest/gtest.h>

#include "sql/format/sql_quoting.h"

namespace qvs {
namespace {

TEST(SqlQuoting, StringLiteralsAndQuotedNames) {
  EXPECT_EQ(QuoteSQLString(""), "''");
  EXPECT_EQ(QuoteSQLString("it's"), "'it''s'");
  EXPECT_EQ(QuoteIdentifier("My \"T\""), "\"My \"\"T\"\"\"");
}

TEST(SqlQuoting, IdentifiersAreQuotedOnlyWhereNeeded) {
  const std::vector<std::string> keywords = {"SELECT", "VALUE"};
  // SELECT is quoted in dialect 3 but not in 2, 1X is quoted even with no dialect given, and an
  // empty name stays empty although quoting is forced.
  struct Case {
    const char* name;
    std::optional<int> dialect;
    bool always;
    const char* expected;
  } const cases[] = {
      {"MY_TABLE", 3, false, "MY_TABLE"},    {"MY$T%1", std::nullopt, false, "MY$T%1"},
      {"MyTable", 3, false, "\"MyTable\""},  {"_X", 3, false, "\"_X\""},
      {"1X", std::nullopt, false, "\"1X\""}, {"$X", 3, false, "\"$X\""},
      {"A B", 3, false, "\"A B\""},          {"value", 3, false, "\"value\""},
      {"Select", 3, false, "\"Select\""},    {"SELECT", 3, false, "\"SELECT\""},
      {"MyTable", 1, false, "MyTable"},      {"SELECT", 2, false, "SELECT"},
      {"MY_TABLE", 1, true, "\"MY_TABLE\""}, {"", 3, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatIdentifier(c.name, c.dialect, keywords, c.always), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qvs

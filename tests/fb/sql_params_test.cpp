/*
 * Checks the parser that turns named SQL parameters into question marks and records which name
 * each marker stands for. One parameterized test compares the rewritten text, the names and the
 * slots for every case in the table.
 */
#include <gtest/gtest.h>

#include "fb/sql_params.h"

namespace {

struct Case {
  const char* label;
  const char* sql;
  const char* expected_sql;
  // Distinct names in order of first use, with an empty name for each bare question mark.
  std::vector<std::string> names;
  // One entry per marker in the rewritten text, giving its index in names.
  std::vector<std::size_t> slots;
};

// Names the case in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class ParseNamedParamsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseNamedParamsTest, MapsNamesToMarkers) {
  const Case& c = GetParam();
  const fb::ParsedSql parsed = fb::ParseNamedParams(c.sql);
  EXPECT_EQ(parsed.sql, c.expected_sql);
  EXPECT_EQ(parsed.names, c.names);
  EXPECT_EQ(parsed.slots, c.slots);
}

// In RepeatedNames the markers :A, :b1 and :a give names A, b1 and slots 0, 1, 0: names match
// regardless of case, and the first spelling is kept. Bare question marks are never merged, so
// each takes a new slot. Text in literals, quoted names, comments and q-strings is left alone, as
// is an unterminated literal up to the end. In execute block only the header is rewritten, since
// :p and :r in the body are the block's own variables; in create procedure nothing is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNamedParamsTest,
    ::testing::Values(
        Case{"RepeatedNames",
             "select * from t where a = :A and b = :b1 or a = :a",
             "select * from t where a = ? and b = ? or a = ?",
             {"A", "b1"},
             {0, 1, 0}},
        Case{"Positional",
             "insert into t values (?, :X, ?)",
             "insert into t values (?, ?, ?)",
             {"", "X", ""},
             {0, 1, 2}},
        Case{"QuestionNames",
             "select ?NAME, :name from rdb$database",
             "select ?, ? from rdb$database",
             {"NAME"},
             {0, 0}},
        Case{"LiteralsAndQuotedNames",
             "select ':A', 'it''s :B', \"col:C\" from t where x = :D",
             "select ':A', 'it''s :B', \"col:C\" from t "
             "where x = ?",
             {"D"},
             {0}},
        Case{"Comments",
             "select 1 -- :A\n, /* :B ? */ :C from t",
             "select 1 -- :A\n, /* :B ? */ ? from t",
             {"C"},
             {0}},
        Case{"QStrings",
             "select q'{:A '}' , Q'x:Bx' from t where y = :E",
             "select q'{:A '}' , Q'x:Bx' from t where y = ?",
             {"E"},
             {0}},
        Case{
            "ExecuteBlockHeaderOnly",
            "execute block (p int = :P) returns (r int) as declare v int; begin v = :p; r = :v; suspend; end",
            "execute block (p int = ?) returns (r int) as declare v int; begin v = :p; r = :v; suspend; end",
            {"P"},
            {0}},
        Case{"DdlUntouched",
             "create procedure p (a int) as begin insert into t values (:a); end",
             "create procedure p (a int) as begin insert into t values (:a); end",
             {},
             {}},
        Case{"UnterminatedLiteral", "select 'unterminated :A", "select 'unterminated :A", {}, {}}));

}  // namespace

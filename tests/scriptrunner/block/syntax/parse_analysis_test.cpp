/*
 * Checks the JSON report built from a parsed module: its statements with their operations, syntax
 * findings, plans, preparation errors and type warnings. The text is parsed first, and the
 * resulting context goes to BuildAnalysisJson with option bits that choose what is listed and an
 * optional database that can prepare statements. Most tests work on the text alone; the last one
 * uses a temporary database, because plans and column types come from the server.
 */
#include "scriptrunner/block/syntax/parse_analysis.h"

#include <gtest/gtest.h>

#include <string>

#include "scriptrunner/block/syntax/fb_analysis_database.h"
#include "scriptrunner/block/syntax/parse_entry.h"
#include "temp_database.h"

namespace qvs {
namespace {

// Without a database argument the report is built from the parsed text alone, so these tests need
// no server.
std::string Analyse(const std::string& text, std::uint16_t options, AnalysisDatabase* database = nullptr) {
  const auto context = ParsePSQLObject(text, 3, ServerCode::kFB30);
  return BuildAnalysisJson(*context, database, options);
}

TEST(ParseAnalysis, OptionsChooseTheOperationsListed) {
  // The expected positions follow from this text: 48 characters precede the SELECT, and the
  // statement is 24 long with its semicolon.
  const std::string select = "CREATE PROCEDURE p RETURNS (o INTEGER) AS BEGIN SELECT a FROM t INTO :o; END";
  const std::string insert =
      "CREATE PROCEDURE p AS BEGIN INSERT INTO t (a) SELECT b FROM u JOIN w ON w.id = u.id; END";
  // The merge case below cuts its statement out of this text. The part up to and including BEGIN
  // and a blank is 28 characters, the closing END with its blank is 4, and so the length is the
  // size minus 32.
  const std::string merge =
      "CREATE PROCEDURE p AS BEGIN MERGE INTO t USING s ON t.a = s.a "
      "WHEN MATCHED THEN UPDATE SET b = s.b WHEN NOT MATCHED THEN INSERT (a) VALUES (s.a); END";
  // The options filter the operations inside a statement as well as the statements: the same
  // INSERT ... SELECT lists T, U and W with both bits and T alone with the insert bit. With no
  // options the result is an empty string, not an empty object. Asking for plans without a
  // database puts a PrepareError on the statement and still lists its operations.
  const struct {
    std::string text;
    std::uint16_t options;
    std::string json;
  } cases[] = {
      {select, 0, ""},
      {select, kAnalysisSelects,
       R"({"Statements":[{"Statement":"SELECT a FROM t INTO :o;","StartPosition":48,"Length":24,)"
       R"("Operations":[{"Action":"SELECT","AffectedObject":"T"}]}]})"},
      {insert, kAnalysisInserts | kAnalysisSelects,
       R"({"Statements":[{"Statement":"INSERT INTO t (a) SELECT b FROM u JOIN w ON w.id = u.id;",)"
       R"("StartPosition":28,"Length":56,"Operations":[{"Action":"INSERT","AffectedObject":"T"},)"
       R"({"Action":"SELECT","AffectedObject":"U"},{"Action":"SELECT","AffectedObject":"W"}]}]})"},
      {insert, kAnalysisInserts,
       R"({"Statements":[{"Statement":"INSERT INTO t (a) SELECT b FROM u JOIN w ON w.id = u.id;",)"
       R"("StartPosition":28,"Length":56,"Operations":[{"Action":"INSERT","AffectedObject":"T"}]}]})"},
      {merge, kAnalysisUpdates,
       R"({"Statements":[{"Statement":")" + merge.substr(28, merge.size() - 32) +
           R"(","StartPosition":28,"Length":)" + std::to_string(merge.size() - 32) +
           R"(,"Operations":[{"Action":"Update/Insert","AffectedObject":"T"},)"
           R"({"Action":"Update/Insert","AffectedObject":"S"}]}]})"},
      {"CREATE PROCEDURE p AS BEGIN x = ; END", kAnalysisSelects,
       R"({"SyntaxErrors":[{"Message":"Parsing error!","StartPosition":33,"Length":0}]})"},
      {"CREATE PROCEDURE p AS BEGIN END", kAnalysisWarnings,
       R"({"SyntaxWarnings":[{"Message":"Empty BEGIN...END statement","StartPosition":28,"Length":3}]})"},
      {select, kAnalysisSelects | kAnalysisPlans,
       R"({"Statements":[{"Statement":"SELECT a FROM t INTO :o;","StartPosition":48,"Length":24,)"
       R"("PrepareError":"Database not connected","Operations":[{"Action":"SELECT","AffectedObject":"T"}]}]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Analyse(c.text, c.options), c.json) << c.text << " / " << c.options;
  }
}

TEST(ParseAnalysis, ASubContextGivesNothing) {
  const auto context = ParsePSQLObject(
      "CREATE PACKAGE BODY pk AS BEGIN PROCEDURE q AS BEGIN DELETE FROM t; END END", 3, ServerCode::kFB30);
  // Stops the test here if the routine got no context of its own, since the next line indexes the
  // vector.
  ASSERT_EQ(context->sub_contexts.size(), 1u);
  EXPECT_EQ(BuildAnalysisJson(*context->sub_contexts[0], nullptr, kAnalysisDeletes), "");
  // the root reports its routines' statements
  EXPECT_NE(BuildAnalysisJson(*context, nullptr, kAnalysisDeletes).find(R"("Action":"DELETE")"),
            std::string::npos);
}

// The statement text is cut down to what a server can prepare on its own: the INTO list, the FOR
// ... DO frame, the cursor name and the closing semicolon go, and NEW.b becomes the parameter :b.
// An assignment has no such parts and just loses its semicolon. A trigger is used so that NEW has
// a meaning.
TEST(ParseAnalysis, TheServerSeesTheStatementWithoutItsBlockParts) {
  const struct {
    std::string body;
    std::string text;
  } cases[] = {
      {"SELECT a FROM t WHERE b = NEW.b INTO :o;", "SELECT a FROM t WHERE b = :b"},
      {"FOR SELECT a FROM t INTO :o DO SUSPEND;", "SELECT a FROM t"},
      {"FOR SELECT a FROM t AS CURSOR c DO SUSPEND;", "SELECT a FROM t"},
      {"UPDATE OR INSERT INTO t (a) VALUES (1) MATCHING (a);",
       "UPDATE OR INSERT INTO t (a) VALUES (1) MATCHING (a)"},
      {"o = (SELECT MAX(a) FROM t);", "o = (SELECT MAX(a) FROM t)"},
  };
  for (const auto& c : cases) {
    const std::string text =
        "CREATE TRIGGER tr FOR t BEFORE INSERT AS DECLARE o INTEGER; BEGIN " + c.body + " END";
    const auto context = ParsePSQLObject(text, 3, ServerCode::kFB30);
    // GetItem(0) needs at least one statement, so an empty list ends the test with the text that
    // caused it.
    ASSERT_GT(context->statements.Count(), 0u) << c.body;
    EXPECT_EQ(AnalysisStatementText(*context->statements.GetItem(0), text), c.text);
  }
}

// NATURAL counts as a whole word anywhere in the plan, so one naturally read table in a join is
// enough, while UNNATURAL as part of a name is not.
TEST(ParseAnalysis, NaturalPlans) {
  EXPECT_TRUE(PlanHasNatural("PLAN (T NATURAL)"));
  EXPECT_TRUE(PlanHasNatural("\r\nPLAN JOIN (U INDEX (PK_U), T NATURAL)"));
  EXPECT_FALSE(PlanHasNatural("PLAN (T INDEX (PK_T))"));
  EXPECT_FALSE(PlanHasNatural("PLAN (UNNATURAL INDEX (X))"));
}

// The test framework builds a new fixture for each test, so the test gets its own database and
// SetUp creates the tables in it.
class ParseAnalysisDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Column B and the domain have the same length, so a variable of the domain can take B without
    // loss, while a VARCHAR(20) cannot. The primary key on A gives the server an index for one
    // query and none for the filter on C.
    db_.Execute({"CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(40), C INTEGER)",
                 "CREATE DOMAIN D_NAME AS VARCHAR(40)"});
  }
  testsupport::TempDatabase db_;
};

// Each of the three statements in the body has its own outcome: a natural plan with a type
// warning, a plan through the key, and a failed preparation. One report must hold them together,
// so a statement that fails does not stop the others.
TEST_F(ParseAnalysisDatabase, PlansPreparationErrorsAndTypeWarnings) {
  const std::string text =
      "CREATE PROCEDURE p (x INTEGER) RETURNS (o VARCHAR(20), n INTEGER) AS\n"
      "DECLARE d D_NAME;\n"
      "BEGIN\n"
      "  SELECT B, A FROM T WHERE C = :x INTO :o, :n;\n"
      "  SELECT B FROM T WHERE A = :x INTO :d;\n"
      "  SELECT B FROM NOSUCH INTO :o;\n"
      "END";
  FbAnalysisDatabase database(db_.attachment(), ServerCode::kFB30);
  // The parser is not given the database, so at this point D is known by its domain name alone;
  // the length of 40 checked below has to come from the analysis.
  const auto context = ParsePSQLObject(text, 3, ServerCode::kFB30);
  const std::string json =
      BuildAnalysisJson(*context, &database, kAnalysisSelects | kAnalysisPlans | kAnalysisTypes);
  // the first reads the table in natural order, the second through its key
  EXPECT_NE(json.find(R"j("Plan":"\nPLAN (T NATURAL)","PlanNatural":true,"TypeWarnings":)j"
                      R"j(["B VARCHAR(40)  ->  O VARCHAR(20)"])j"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"j("Plan":"\nPLAN (T INDEX (RDB$PRIMARY)j"), std::string::npos) << json;
  // the domain's VARCHAR(40) takes the column without a warning
  EXPECT_EQ(context->FindVar("D", true)->length, 40);
  // Looks for the arrow in front of D, which a type warning for that variable would contain.
  EXPECT_EQ(json.find("->  D"), std::string::npos) << json;
  // The missing table shows up as an error text on its statement, with the table's name in it.
  EXPECT_NE(json.find(R"("PrepareError":")"), std::string::npos) << json;
  EXPECT_NE(json.find("NOSUCH"), std::string::npos) << json;
}

}  // namespace
}  // namespace qvs

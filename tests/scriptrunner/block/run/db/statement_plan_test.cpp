/*
 * Asks for the plans and descriptions of statements through built-ins and compares the text or
 * JSON that comes back. Call wraps one expression in a block, so a test reads as a list of
 * expressions with their results. The fixture's table has an index on NAME and none on PRICE,
 * which makes an indexed and a natural plan available. Many checks concern failure: depending on
 * the function and its last argument, a bad statement gives an empty value, an error object or an
 * exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_db_fixture.h"

namespace qvs {
namespace {

class StatementPlans : public BlockOnDatabase {
 protected:
  void SetUp() override {
    BlockOnDatabase::SetUp();
    db_.Execute({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE NUMERIC(15,2))",
                 "CREATE INDEX T_NAME ON T (NAME)"});
  }

  // Three outcomes stay distinguishable: NULL becomes "<null>", an exception becomes "raised: "
  // and its message, and a block that emitted nothing becomes "<no row>". The expression is pasted
  // in as it is, so literals inside its own literals need doubled quotes. DEF is the default
  // connection.
  std::string Call(const std::string& expression) {
    rows_.clear();
    RunBody("DECLARE VARIABLE DEF VARIANT;",
            "DEF = qvsc_GetDefaultConnection();\n"
            "TRY R = qvsc_Coalesce(" +
                expression + ", '<null>'); EXCEPT R = 'raised: ' || qvsc_GetLastError(); END SUSPEND;");
    return rows_.empty() ? std::string("<no row>") : rows_.front();
  }
};

TEST_F(StatementPlans, PlansOfAQueryWithAnIndexAndItsMarkers) {
  // Of the four question marks one is a parameter; those in the comment and the two literals must
  // be left alone.
  EXPECT_EQ(
      Call("qvsc_GetStatementPlan(DEF, 'SELECT ID FROM T /* ? */ WHERE NAME = ? AND ''?'' = ''?''', FALSE)"),
      "\nPLAN (T INDEX (T_NAME))");
  const std::string explained =
      Call("qvsc_GetStatementExplainPlan(DEF, 'SELECT ID FROM T WHERE NAME = :N', FALSE)");
  EXPECT_NE(explained.find("Index \"T_NAME\" Range Scan"), std::string::npos) << explained;
  EXPECT_EQ(Call("qvsc_GetStatementPlan(DEF, 'SELECT NOPE FROM T', FALSE)"), "");
  // The explained plan gives NULL for a bad statement even with TRUE, where GetStatementPlan
  // raises.
  EXPECT_EQ(Call("qvsc_GetStatementExplainPlan(DEF, 'SELECT NOPE FROM T', TRUE)"), "<null>");
  const std::string raised = Call("qvsc_GetStatementPlan(DEF, 'SELECT NOPE FROM T', TRUE)");
  EXPECT_TRUE(raised.starts_with("raised: ") && raised.find("NOPE") != std::string::npos) << raised;
  EXPECT_EQ(Call("qvsc_GetStatementPlan(12345, 'SELECT ID FROM T', FALSE)"), "raised: Invalid connection.");
}

TEST_F(StatementPlans, PreparedStatementsAreDescribedAsJson) {
  // With no options the answer holds the statement, ended by a line break, and its type.
  EXPECT_EQ(Call("qvsc_PrepareStatement(DEF, 'SELECT ID FROM T', '', FALSE)"),
            "{\r\n  \"Statement\": \"SELECT ID FROM T\\r\\n\",\r\n  \"SQLType\": \"1 (Select)\"\r\n}");
  // PRICE is declared with precision 15 but described as NUMERIC(18,2); the scale is kept.
  const std::string described = Call(
      "qvsc_PrepareStatement(DEF, 'SELECT NAME AS N, PRICE FROM T WHERE ID = :ID', 'PLAN;COLUMNS', FALSE)");
  for (const char* part :
       {"\"Plan\": \"\\nPLAN (T INDEX (RDB$PRIMARY", "\"XSQLVAR.AliasName\": \"N\"", "\"XSQLVAR.Type\": 449",
        "\"Type\": \"VARCHAR(20)\"", "\"Type\": \"NUMERIC(18,2)\""}) {
    EXPECT_NE(described.find(part), std::string::npos) << part << "\n" << described;
  }
  EXPECT_EQ(described.find("ExplainPlan"), std::string::npos);
  const std::string failed = Call("qvsc_PrepareStatement(DEF, 'SELECT NOPE FROM T', '', FALSE)");
  EXPECT_NE(failed.find("\"Error\": {\r\n    \"SQLCode\": -206,\r\n    \"IBErrorCode\": 335544569"),
            std::string::npos)
      << failed;
  EXPECT_TRUE(Call("qvsc_PrepareStatement(DEF, 'SELECT NOPE FROM T', '', TRUE)").starts_with("raised: "));
}

// A procedure's statements analysed against the database: only the parts asked for come back.
TEST_F(StatementPlans, PsqlObjectsAreAnalysedWithTheirPlans) {
  // The text stops before the options, which the calls below append with the closing bracket.
  const std::string parse =
      "qvsc_psql_Analyze(qvsc_psql_Parse('CREATE PROCEDURE P (N VARCHAR(20)) AS DECLARE X INTEGER; BEGIN "
      "SELECT ID FROM T WHERE NAME = :N INTO :X; DELETE FROM T WHERE PRICE > 1; END', 3, 0), DEF, ";
  const std::string full = Call(parse + "'')");
  EXPECT_NE(full.find("\"Plan\":\"\\nPLAN (T INDEX (T_NAME))\""), std::string::npos) << full;
  EXPECT_NE(full.find("\"AffectedObject\":\"T\""), std::string::npos) << full;
  EXPECT_NE(full.find("\"PlanNatural\":true"), std::string::npos) << full;  // the DELETE
  const std::string plans_only = Call(parse + "'PLAN')");
  EXPECT_EQ(plans_only.find("Action"), std::string::npos) << plans_only;
  // 'D' narrows the result to the DELETE, so the SELECT's text must be gone.
  const std::string deletes = Call(parse + "'D')");
  EXPECT_NE(deletes.find("\"Action\":\"DELETE\""), std::string::npos) << deletes;
  EXPECT_EQ(deletes.find("SELECT ID"), std::string::npos) << deletes;
  // A zero handle gives NULL, while a valid handle with an unknown connection raises.
  EXPECT_EQ(Call("qvsc_psql_Analyze(0, DEF, '')"), "<null>");
  EXPECT_EQ(Call("qvsc_psql_Analyze(qvsc_psql_Parse('CREATE PROCEDURE Q AS BEGIN END', 3, 0), 12345, '')"),
            "raised: Invalid connection.");
}

}  // namespace
}  // namespace qvs

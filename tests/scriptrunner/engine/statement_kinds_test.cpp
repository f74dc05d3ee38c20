/*
 * Runs short scripts through a TpFIBScript whose executor hook only records, then compares the
 * record with what a test expects. Classify does this for all the tests: it gathers the kind,
 * name, extra and text of the statements in script order, the description made from each, and the
 * error messages. The tests cover the first words of statements, the end of PSQL bodies, failures
 * while reading and the description texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_routine_table.h"
#include "scriptrunner/engine/reading/statement_kinds.h"

namespace qvs {
namespace {

using enum StatementKind;

// One statement as the executor receives it. The defaulted equality lets whole vectors be
// compared, so a missing, added or reordered statement fails a case just as a wrong field does.
struct Classified {
  StatementKind kind;
  // Kept as written, quotes included: "Tmp" stays quoted, and a CONNECT gives its database literal
  // here.
  std::string name;
  // Depends on the kind: an exception's message with its quoting undone (It''s becomes It's), the
  // field of DESCRIBE FIELD, or the dotted name after COMMENT ON COLUMN.
  std::string extra;
  // Plain statements come without their terminator; a PSQL body read under ";" keeps the final
  // one.
  std::string text;
  bool operator==(const Classified&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Classified. It makes a failed comparison print keywords and fields instead of raw bytes.
void PrintTo(const Classified& c, std::ostream* out) {
  *out << "{" << KindInfo(c.kind).keywords << ", '" << c.name << "', '" << c.extra << "', '" << c.text
       << "'}";
}

// The executor hook adds to statements and descriptions together, so equal indexes mean the same
// statement; errors has no such link.
struct Recorded {
  std::vector<Classified> statements;
  std::vector<std::string> descriptions;
  std::vector<std::string> errors;
};

// Reads a script and records what the reader hands over for execution.
Recorded Classify(const std::string& script) {
  Recorded run;
  TpFIBScript engine;
  engine.Settings().chunk_size = 5;  // names and bodies cross chunk borders
  // The hooks refer to `run`, which is declared before the engine and so outlives it.
  engine.Hooks().executor = [&run](TpFIBScript& sender, TScriptStatement& statement) {
    // The text comes from the sender's reader, not from the statement, so it has to be fetched
    // during this call, while the reader is still at this statement.
    run.statements.push_back(
        {statement.Kind, statement.ObjectName, statement.Extra, sender.Reader().StatementText()});
    run.descriptions.push_back(GetStatementDescription(statement));
  };
  engine.Events().OnError = [&run](TpFIBScript&, EScriptError& error) { run.errors.push_back(error.what()); };
  // The whole script is one entry, even when it contains line breaks.
  engine.ScriptLines() = {script};
  engine.ExecuteScript();
  return run;
}

// Some statements take their name from an earlier one: REINSERT reports the table of the INSERT
// before it, and RECONNECT and DROP DATABASE report the literal of the last CONNECT. Such pairs
// must therefore stay together in one script.
TEST(StatementKinds, FirstWordsGiveKindNameAndExtra) {
  const struct {
    std::string script;
    // Statements the reader does not know are still handed over: SET ROLE R arrives as kUnknown
    // with the name R, FOO BAR as kUnknown without a name.
    std::vector<Classified> expected;
  } cases[] = {
      {"CREATE TABLE CUSTOMERS (A INT);",
       {{kCreateTable, "CUSTOMERS", "", "CREATE TABLE CUSTOMERS (A INT)"}}},
      {"create global temporary table \"Tmp\" (A INT);",
       {{kCreateTable, "\"Tmp\"", "", "create global temporary table \"Tmp\" (A INT)"}}},
      {"CREATE UNIQUE DESC INDEX IX ON T(A);",
       {{kCreateIndex, "IX", "", "CREATE UNIQUE DESC INDEX IX ON T(A)"}}},
      {"CREATE EXCEPTION E_BAD 'It''s bad';",
       {{kCreateException, "E_BAD", "It's bad", "CREATE EXCEPTION E_BAD 'It''s bad'"}}},
      {"CREATE SEQUENCE S; SET GENERATOR S TO 5; DROP GENERATOR S;",
       {{kCreateGenerator, "S", "", "CREATE SEQUENCE S"},
        {kSetGenerator, "S", "", "SET GENERATOR S TO 5"},
        {kDropGenerator, "S", "", "DROP GENERATOR S"}}},
      {"INSERT INTO T (A) VALUES (1); REINSERT (2);",
       {{kInsert, "T", "", "INSERT INTO T (A) VALUES (1)"}, {kReinsert, "T", "", "REINSERT (2)"}}},
      {"UPDATE OR INSERT INTO T (A) VALUES (1) MATCHING (A); UPDATE T SET A = 1;",
       {{kUpdateOrInsert, "T", "", "UPDATE OR INSERT INTO T (A) VALUES (1) MATCHING (A)"},
        {kUpdate, "T", "", "UPDATE T SET A = 1"}}},
      {"MERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN DELETE; DELETE FROM \"q\";",
       {{kMerge, "T", "", "MERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN DELETE"},
        {kDelete, "\"q\"", "", "DELETE FROM \"q\""}}},
      // A statement cut short never swallows the next one.
      {"DELETE; COMMIT WORK;", {{kDelete, "", "", "DELETE"}, {kCommit, "", "", "COMMIT WORK"}}},
      {"SET BAIL ON; SET ROLE R; SET SQL DIALECT 3;",
       {{kIgnoredSetOption, "ON", "", "SET BAIL ON"},
        {kUnknown, "R", "", "SET ROLE R"},
        {kSetSqlDialect, "DIALECT", "", "SET SQL DIALECT 3"}}},
      {"DESCRIBE FIELD NAME TABLE CUSTOMERS 'Name';",
       {{kDescribeField, "CUSTOMERS", "NAME", "DESCRIBE FIELD NAME TABLE CUSTOMERS 'Name'"}}},
      {"COMMENT ON COLUMN T.C IS 'x'; COMMENT ON PROCEDURE PARAMETER P.A IS 'y';",
       {{kCommentOnColumn, "T", "T.C", "COMMENT ON COLUMN T.C IS 'x'"},
        {kCommentOnParameter, "P", "P.A", "COMMENT ON PROCEDURE PARAMETER P.A IS 'y'"}}},
      {"CONNECT 'db.fdb' USER 'u'; RECONNECT; DROP DATABASE;",
       {{kConnect, "'db.fdb'", "", "CONNECT 'db.fdb' USER 'u'"},
        {kReconnect, "'db.fdb'", "", "RECONNECT"},
        {kDropDatabase, "'db.fdb'", "", "DROP DATABASE"}}},
      {"EXECUTE PROCEDURE P_X 1; EXECUTE STATEMENT 'x'; WITH A AS (SELECT 1 X FROM R) SELECT X FROM A;",
       {{kExecuteProcedure, "P_X", "", "EXECUTE PROCEDURE P_X 1"},
        {kUnknown, "", "", "EXECUTE STATEMENT 'x'"},
        {kWith, "", "", "WITH A AS (SELECT 1 X FROM R) SELECT X FROM A"}}},
      {"EXECUTE PROCEDURE PK.P_X 1; EXECUTE PROCEDURE \"Pk\".\"P\";",
       {{kExecuteProcedure, "PK.P_X", "", "EXECUTE PROCEDURE PK.P_X 1"},
        {kExecuteProcedure, "\"Pk\".\"P\"", "", "EXECUTE PROCEDURE \"Pk\".\"P\""}}},
      {"GRANT SELECT ON T TO PUBLIC; FOO BAR;",
       {{kGrant, "", "", "GRANT SELECT ON T TO PUBLIC"}, {kUnknown, "", "", "FOO BAR"}}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.script);
    // Every case gets its own engine, so a remembered table or database name cannot reach the next
    // case.
    const Recorded run = Classify(test_case.script);
    EXPECT_EQ(run.statements, test_case.expected);
    EXPECT_TRUE(run.errors.empty());
  }
}

// A ";" inside a body must not end the statement, and an END ends it only when it closes the
// outermost block. In the nested IF case the first END closes the inner BEGIN and the text runs on
// to the second; the END of a CASE or a TRY is passed in the same way. ALTER TRIGGER TR INACTIVE
// has no body, so its first ";" ends it and is dropped, while a CREATE FUNCTION with an external
// name keeps its ";".
TEST(StatementKinds, PsqlBodiesAreReadToTheirEnd) {
  const struct {
    std::string script;
    // SET TERM is not handed over: the last script has three statements but expects just the
    // procedure.
    std::vector<Classified> expected;
  } cases[] = {
      // With ";" as terminator the body keeps its inner ";" and the final one.
      {"create or alter procedure P AS BEGIN X = 1; Y = 2; END; SELECT 1 FROM R;",
       {{kCreateProcedure, "P", "", "create or alter procedure P AS BEGIN X = 1; Y = 2; END;"},
        {kSelect, "", "", "SELECT 1 FROM R"}}},
      {"RECREATE PROCEDURE P AS BEGIN IF (A = 1) THEN BEGIN X = 1; END ELSE X = 2; END;",
       {{kRecreateProcedure, "P", "",
         "RECREATE PROCEDURE P AS BEGIN IF (A = 1) THEN BEGIN X = 1; END ELSE X = 2; END;"}}},
      {"CREATE PROCEDURE P AS BEGIN X = CASE WHEN A = 1 THEN 2 ELSE 3 END; Y = 1; END;",
       {{kCreateProcedure, "P", "",
         "CREATE PROCEDURE P AS BEGIN X = CASE WHEN A = 1 THEN 2 ELSE 3 END; Y = 1; END;"}}},
      {"CREATE PROCEDURE P AS DECLARE X INT; DECLARE PROCEDURE S AS BEGIN X = 1; END BEGIN EXECUTE PROCEDURE "
       "S; END;",
       {{kCreateProcedure, "P", "",
         "CREATE PROCEDURE P AS DECLARE X INT; DECLARE PROCEDURE S AS BEGIN X = 1; END BEGIN EXECUTE "
         "PROCEDURE S; "
         "END;"}}},
      {"CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = 1; END;",
       {{kCreateTrigger, "TR", "", "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = 1; END;"}}},
      {"ALTER TRIGGER TR INACTIVE; ALTER TRIGGER TR AS BEGIN NEW.A = 2; END;",
       {{kAlterTrigger, "TR", "", "ALTER TRIGGER TR INACTIVE"},
        {kAlterTrigger, "TR", "", "ALTER TRIGGER TR AS BEGIN NEW.A = 2; END;"}}},
      {"EXECUTE BLOCK AS DECLARE X INT; BEGIN X = 1; END;",
       {{kExecuteBlock, "", "", "EXECUTE BLOCK AS DECLARE X INT; BEGIN X = 1; END;"}}},
      {"EXECUTE BLOCK (A INT = :A) RETURNS (B INT) AS BEGIN B = :A; SUSPEND; END;",
       {{kExecuteBlock, "", "",
         "EXECUTE BLOCK (A INT = :A) RETURNS (B INT) AS BEGIN B = :A; SUSPEND; END;"}}},
      {"CREATE FUNCTION F (A INT) RETURNS INT EXTERNAL NAME 'm!f' ENGINE UDR; SELECT 1 FROM R;",
       {{kCreateFunction, "F", "", "CREATE FUNCTION F (A INT) RETURNS INT EXTERNAL NAME 'm!f' ENGINE UDR;"},
        {kSelect, "", "", "SELECT 1 FROM R"}}},
      {"CREATE PACKAGE PK AS BEGIN PROCEDURE X; END; RECREATE PACKAGE BODY PK AS BEGIN PROCEDURE X AS BEGIN "
       "END END;",
       {{kCreatePackage, "PK", "", "CREATE PACKAGE PK AS BEGIN PROCEDURE X; END;"},
        {kRecreatePackageBody, "PK", "", "RECREATE PACKAGE BODY PK AS BEGIN PROCEDURE X AS BEGIN END END;"}}},
      {"EXECUTE QVSBLOCK AS BEGIN TRY X = 1; EXCEPT X = 2; END; Y = 3; END;",
       {{kExecuteQvsBlock, "", "", "EXECUTE QVSBLOCK AS BEGIN TRY X = 1; EXCEPT X = 2; END; Y = 3; END;"}}},
      // With another terminator a ";" ends nothing.
      {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; END^\nSET TERM ; ^",
       {{kCreateProcedure, "P", "", "CREATE PROCEDURE P AS BEGIN X = 1; END"}}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.script);
    const Recorded run = Classify(test_case.script);
    // Where a second statement follows a body, its exact text also shows that reading resumed
    // right after the body's end.
    EXPECT_EQ(run.statements, test_case.expected);
    EXPECT_TRUE(run.errors.empty());
  }
}

// The two failures differ in what still reaches the executor: an unfinished body is not handed
// over, whereas a malformed BATCH reports its error and is then passed on as kUnknown.
TEST(StatementKinds, ReadingFailures) {
  // The ";" after the declaration belongs to the procedure, so the script runs out before any
  // BEGIN has come.
  const Recorded unfinished = Classify("CREATE PROCEDURE P AS DECLARE X INT;");
  EXPECT_TRUE(unfinished.statements.empty());
  EXPECT_EQ(unfinished.errors, (std::vector<std::string>{"Unexpected end of statement"}));

  const Recorded batch = Classify("BATCH STOP;");
  EXPECT_EQ(batch.errors,
            (std::vector<std::string>{"Invalid BATCH statement: must be BATCH START or BATCH EXECUTE."}));
  // ASSERT leaves the test here if the count is wrong, because reading element 0 of an empty
  // vector is undefined.
  ASSERT_EQ(batch.statements.size(), 1u);
  EXPECT_EQ(batch.statements[0].kind, kUnknown);
}

TEST(StatementKinds, Descriptions) {
  // INPUT and CONNECT go to the recording hook like the rest, so only their descriptions matter
  // here.
  const Recorded run = Classify(
      "CREATE OR ALTER PROCEDURE P AS BEGIN END; CREATE TABLE CUSTOMERS (A INT); COMMIT; "
      "INPUT 'part2.sql'; CONNECT 'db' USER 'u'; GRANT ALL ON T TO U; SET BAIL ON; "
      "CREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END; CREATE OR ALTER FUNCTION G RETURNS INT AS BEGIN "
      "RETURN 2; END;");
  // Nine statements give nine texts: SET BAIL ON has an empty one, which keeps the positions
  // aligned. The texts are compared whole, so a reworded message needs the same change here. The
  // client library in the CONNECT text is not in the script; it is a default.
  EXPECT_EQ(
      run.descriptions,
      (std::vector<std::string>{
          "Creating or altering procedure P...", "Creating table CUSTOMERS...", "Commiting work...",
          "Input script: 'part2.sql'", "Connecting to: 'db'... using libfbclient.so.2, ...",
          "Granting privileges...", "", "Creating function F...", "Creating or altering function G..."}));
}

}  // namespace
}  // namespace qvs

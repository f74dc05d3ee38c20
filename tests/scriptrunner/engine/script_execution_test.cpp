/*
 * Runs whole SQL scripts through the engine against a real embedded database and checks what is
 * left behind. The fixture hooks two engine events, so that a run leaves two traces: the error
 * messages in order, and one entry per executed statement with its outcome. The database is then
 * read back through a separate attachment, which sees only committed work, so a row in the result
 * also proves its commit. One engine serves a whole test, and its settings, handlers and both
 * traces carry over from one run to the next unless the test resets them. The last test goes
 * through the command line runner instead and checks its console text and exit code.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/driver/runner_database.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_routine_table.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

class ScriptExecution : public testing::Test {
 protected:
  void SetUp() override {
    fb::PrepareEmbeddedEngine();
    // The messages of all errors are kept, but the code, text and kind are overwritten each time
    // and describe the last error only. An error need not belong to a statement, hence the null
    // check.
    engine_.Events().OnError = [this](TpFIBScript&, EScriptError& error) {
      errors_.push_back(error.what());
      last_error_code_ = error.ErrorCode;
      last_error_text_ = error.StatementText;
      last_error_kind_ = error.Statement ? error.Statement->Kind : StatementKind::kUnknown;
    };
    engine_.Events().OnAfterExecuteStatement = [this](TpFIBScript&, const TScriptStatement& statement,
                                                      const std::string&, bool succeeded) {
      // An entry is the keywords of the statement kind and a sign, for example "INSERT-" for an
      // INSERT that failed.
      after_.push_back(std::string(KindInfo(statement.Kind).keywords) + (succeeded ? "+" : "-"));
    };
  }

  std::string DatabasePath(const std::string& name = "script.fdb") const {
    return (dir_.path() / name).string();
  }

  // The head of a script that creates a fresh dialect 3 database.
  std::string CreateDatabase(const std::string& name = "script.fdb") const {
    // This head is three statements on three lines. The expected statement lists begin with these
    // three, and the line numbers expected from the runner count them, so a change here shifts
    // both.
    return "SET SQL DIALECT 3;\nSET LOGINPROMPT OFF;\nCREATE DATABASE '" + DatabasePath(name) +
           "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n";
  }

  // The whole script goes in as a single element, line breaks included, and replaces the script of
  // the run before.
  void Run(const std::string& script) {
    engine_.ScriptLines() = {script};
    engine_.ExecuteScript();
  }

  // Rows of a query, read through an attachment of its own, columns joined by "|".
  Rows Query(const std::string& sql, const std::string& name = "script.fdb") const {
    return testsupport::QueryRows(DatabasePath(name), sql);
  }

  // Members are destroyed in reverse order, so the engine goes before the directory that holds its
  // databases.
  testsupport::TempDir dir_;
  TpFIBScript engine_;
  std::vector<std::string> errors_;
  std::vector<std::string> after_;
  int last_error_code_ = 0;
  std::string last_error_text_;
  StatementKind last_error_kind_ = StatementKind::kUnknown;
};

TEST_F(ScriptExecution, CreateInsertWithParametersReinsertSelect) {
  // The names are matched to the script's parameters, where :name is written in lower case too.
  engine_.Settings().param_file_values = {
      {"ID", "2"}, {"NAME", "two"}, {"NOTE", "null"}, {"NAME", "not this one"}};
  // REINSERT takes its table and columns from an earlier INSERT. The second one comes after a
  // SELECT, an UPDATE and a DELETE and must still go into T (ID, NAME, NOTE).
  Run(CreateDatabase() +
      "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20), NOTE VARCHAR(20));\n"
      "INSERT INTO T (ID, NAME, NOTE) VALUES (1, 'one', 'at 12:30');\n"
      "INSERT INTO T (ID, NAME, NOTE) VALUES (:ID, :name, :NOTE);\n"
      "REINSERT (3, 'three', :MISSING);\n"
      "SELECT COUNT(*) FROM T WHERE NAME = :NAME;\n"
      "UPDATE T SET NOTE = 'x' WHERE ID = 3;\n"
      "DELETE FROM T WHERE ID = :ID;\n"
      "REINSERT (4, 'four', NULL);\n"
      "COMMIT;\n");
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // Row 2 came in with :ID = 2 and was deleted by the same parameter; the note of row 3 was set by
  // the UPDATE.
  EXPECT_EQ(Query("SELECT ID, NAME, NOTE FROM T ORDER BY ID"),
            (Rows{"1|one|at 12:30", "3|three|x", "4|four|<null>"}));
  EXPECT_EQ(after_, (std::vector<std::string>{"SET SQL DIALECT+", "SET LOGINPROMPT+", "CREATE DATABASE+",
                                              "CREATE TABLE+", "INSERT+", "INSERT+", "REINSERT+", "SELECT+",
                                              "UPDATE+", "DELETE+", "REINSERT+", "COMMIT+"}));
}

TEST_F(ScriptExecution, FailuresCountAndDecideWhatRemains) {
  const struct {
    std::string body;
    bool abort_on_error;
    // What another attachment finds after the run. The table itself is there in each case, even
    // where the script stops before its COMMIT.
    Rows rows;
  } cases[] = {
      // A failing INSERT loses nothing else; the script goes on.
      {"INSERT INTO T VALUES (1);\nINSERT INTO NOPE VALUES (2);\nINSERT INTO T VALUES (3);\nCOMMIT;\n",
       false,
       {"1", "3"}},
      // Stopping closes the connection, and the uncommitted row goes with it.
      {"INSERT INTO T VALUES (1);\nINSERT INTO NOPE VALUES (2);\nINSERT INTO T VALUES (3);\nCOMMIT;\n",
       true,
       {}},
      // A failing DDL statement rolls back all uncommitted work before it.
      {"INSERT INTO T VALUES (1);\nCREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (3);\nCOMMIT;\n",
       false,
       {"3"}},
      {"INSERT INTO T VALUES (1);\nCOMMIT;\nCREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES "
       "(3);\nCOMMIT;\n",
       true,
       {"1"}},
  };
  int number = 0;
  for (const auto& test_case : cases) {
    const std::string name = "case" + std::to_string(++number) + ".fdb";
    SCOPED_TRACE(test_case.body);
    errors_.clear();
    engine_.Settings().abort_on_error = test_case.abort_on_error;
    // The count goes on over the runs of one engine: the second case starts at 1 and ends at 2. So
    // the difference is checked, while errors_ is cleared by hand.
    const int errors_before = engine_.Run().error_count;
    Run(CreateDatabase(name) + "CREATE TABLE T (A INTEGER);\n" + test_case.body);
    EXPECT_EQ(engine_.Run().error_count - errors_before, 1);
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(Query("SELECT A FROM T ORDER BY A", name), test_case.rows);
  }
}

TEST_F(ScriptExecution, RollbackOnAbortWhenTheConnectionStays) {
  Run(CreateDatabase() + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty());
  for (const bool rollback : {false, true}) {
    SCOPED_TRACE(rollback ? "rollback on abort" : "no rollback on abort");
    ConnectEngine({DatabasePath(), {"user_name=SYSDBA"}, std::nullopt, ""}, engine_);
    // The script has no CONNECT and works on the attachment opened above, which an abort then
    // leaves open.
    engine_.Settings().use_current_connect = true;
    engine_.Settings().abort_on_error = true;
    engine_.Settings().rollback_on_abort = rollback;
    Run("INSERT INTO T VALUES (1);\nINSERT INTO T VALUES ('x');\nINSERT INTO T VALUES (3);\n");
    EXPECT_TRUE(engine_.Database().Connected());
    // Without the rollback the transaction stays open with one statement in it, the row 1: 'x'
    // failed and the third INSERT was not reached.
    EXPECT_EQ(engine_.Keeper().InTransaction(), !rollback);
    EXPECT_EQ(engine_.Keeper().StatementsSinceCommit(), rollback ? 0 : 1);
    // Closing must not commit the pending row. Until then the query's own attachment could not see
    // it anyway, so an empty table would prove nothing.
    engine_.Keeper().CloseDatabase();
    EXPECT_TRUE(Query("SELECT A FROM T").empty());
  }
}

TEST_F(ScriptExecution, ProceduresTriggersAndBlocks) {
  // These values are for parameters outside the bodies. P_ADD has a :NAME of its own, which must
  // stay a PSQL variable: otherwise the call with 'first' could not store "first".
  engine_.Settings().param_file_values = {{"NAME", "second"}, {"LIMIT", "5"}};
  // P_COUNT and the blocks are written with ";" as the terminator, so the reader must find the end
  // of a body itself, past the inner semicolons and the END of the CASE.
  Run(CreateDatabase() +
      "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));\n"
      "CREATE GENERATOR G_T;\n"
      "SET TERM ^ ;\n"
      "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\n"
      "BEGIN\n"
      "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_T, 1);\n"
      "END^\n"
      "CREATE PROCEDURE P_ADD (NAME VARCHAR(20)) AS\n"
      "BEGIN\n"
      "  INSERT INTO T (NAME) VALUES (:NAME);\n"
      "END^\n"
      "SET TERM ; ^\n"
      "CREATE OR ALTER PROCEDURE P_COUNT RETURNS (N INTEGER) AS\n"
      "BEGIN\n"
      "  N = CASE WHEN EXISTS (SELECT 1 FROM T) THEN 1 ELSE 0 END;\n"
      "  SELECT COUNT(*) FROM T INTO :N;\n"
      "  SUSPEND;\n"
      "END;\n"
      "EXECUTE PROCEDURE P_ADD 'first';\n"
      "EXECUTE PROCEDURE P_ADD :NAME;\n"
      "EXECUTE BLOCK AS DECLARE X INTEGER = 10;\n"
      "BEGIN\n"
      "  WHILE (X < 12) DO BEGIN INSERT INTO T (ID, NAME) VALUES (:X, 'block'); X = X + 1; END\n"
      "END;\n"
      "EXECUTE BLOCK (LIMIT INTEGER = :LIMIT) RETURNS (ID INTEGER) AS\n"
      "BEGIN\n"
      "  FOR SELECT ID FROM T WHERE ID < :LIMIT INTO :ID DO SUSPEND;\n"
      "END;\n"
      "SELECT N FROM P_COUNT;\n"
      "COMMIT;\n");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // IDs 1 and 2 come from the generator through the trigger, as P_ADD gives no ID. The block
  // starts at 10 and loops while X < 12, which adds 10 and 11.
  EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
            (Rows{"1|first", "2|second", "10|block", "11|block"}));
  EXPECT_EQ(Query("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES ORDER BY 1"),
            (Rows{"P_ADD", "P_COUNT"}));
  EXPECT_EQ(Query("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"),
            (Rows{"T_BI"}));
}

TEST_F(ScriptExecution, SkippedStatementsAndTheErrorRecord) {
  // The handler may change the statement before it runs; here it sets Skip for the row 2 alone.
  engine_.Events().OnBeforeExecuteStatement = [](TpFIBScript&, TScriptStatement& statement) {
    statement.Skip = statement.Text.find("VALUES (2)") != std::string::npos;
  };
  Run(CreateDatabase() +
      "CREATE TABLE T (A INTEGER);\n"
      "INSERT INTO T VALUES (1);\n"
      "INSERT INTO T VALUES (2);\n"
      "INSERT INTO NOPE VALUES (3);\n"
      "COMMIT;\n");
  EXPECT_EQ(Query("SELECT A FROM T"), (Rows{"1"}));
  // The skipped INSERT leaves no entry at all, neither "+" nor "-", while the failed one is
  // reported.
  EXPECT_EQ(after_, (std::vector<std::string>{"SET SQL DIALECT+", "SET LOGINPROMPT+", "CREATE DATABASE+",
                                              "CREATE TABLE+", "INSERT+", "INSERT-", "COMMIT+"}));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Table unknown"), std::string::npos) << errors_[0];
  EXPECT_NE(last_error_code_, 0);
  EXPECT_EQ(last_error_text_, "INSERT INTO NOPE VALUES (3)");
  EXPECT_EQ(last_error_kind_, StatementKind::kInsert);
}

TEST_F(ScriptExecution, ConnectToAnExistingDatabase) {
  Run(CreateDatabase() + "CREATE TABLE T (A INTEGER);\n");
  std::vector<std::string> descriptions;
  // Set after the first run, so that the first description belongs to the CONNECT.
  engine_.Events().OnBeforeExecuteStatement = [&descriptions](TpFIBScript&, TScriptStatement& statement) {
    descriptions.push_back(GetStatementDescription(statement));
  };
  Run("CONNECT '" + DatabasePath() +
      "' USER 'SYSDBA' PASSWORD 'any' ROLE 'R';\nINSERT INTO T VALUES (7);\nCOMMIT;\n");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_FALSE(descriptions.empty());
  // User and role are shown, the password is not. The role R is not created anywhere here, and
  // connecting with it still raises no error.
  EXPECT_EQ(descriptions[0],
            "Connecting to: '" + DatabasePath() + "'... using libfbclient.so.2, User: SYSDBA, Role: R...");
  EXPECT_EQ(Query("SELECT A FROM T"), (Rows{"7"}));
}

TEST_F(ScriptExecution, ConnectionFailures) {
  Run("CONNECT 'nowhere' USER 'SYSDBA';\n"
      "CONNECT;\n"
      "CREATE DATABASE '" +
      (dir_.path() / "missing" / "x.fdb").string() +
      "';\n"
      "INSERT INTO T VALUES (1);\n");
  // Each failure lets the script go on, so the final INSERT finds no connection. Only the two
  // messages compared below are fixed texts.
  ASSERT_EQ(errors_.size(), 4u);
  EXPECT_EQ(errors_[1], "Database name not defined!");
  EXPECT_EQ(errors_[3], "Database is not connected");
  EXPECT_EQ(after_, (std::vector<std::string>{"CONNECT-", "CONNECT-", "CREATE DATABASE-", "INSERT-"}));
}

TEST_F(ScriptExecution, RunnerShowsTheFailingStatementAndSetsTheExitCode) {
  const auto write = [this](const std::string& name, const std::string& text) {
    const std::string path = (dir_.path() / name).string();
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // runner reads it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  // Each call builds a new runner, and nothing passes through engine_: errors_ and after_ stay
  // empty in this test.
  const auto run = [this](const std::vector<std::string>& arguments, std::string& out) {
    std::ostringstream console;
    Runner runner(console, dir_.path(), DatabaseServices());
    const int rc = runner.Main(arguments);
    out = console.str();
    return rc;
  };
  const std::string body =
      "CREATE TABLE T (A INTEGER);\nINSERT INTO NOPE VALUES (1);\nINSERT INTO T VALUES (2);\nCOMMIT;\n";
  std::string out;
  EXPECT_EQ(run({write("stop.sql", CreateDatabase("stop.fdb") + body)}, out), 1);
  EXPECT_NE(out.find("(Line: 5) : Inserting into NOPE... FAILED!\n\nError in script: " +
                     (dir_.path() / "stop.sql").string() +
                     "\nError occurred while executing following statement (line 5):\n"
                     "--------  STATEMENT ----------\nINSERT INTO NOPE VALUES (1)\n\n"
                     "--------  ERROR ----------\nDynamic SQL Error\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Inserting into T"), std::string::npos) << out;

  // With -N the run goes on after the error and commits the row 2, yet the exit code is still 1.
  EXPECT_EQ(run({write("go_on.sql", CreateDatabase("go_on.fdb") + body), "-N"}, out), 1);
  EXPECT_NE(out.find("(Line: 6) : Inserting into T... Successful"), std::string::npos) << out;
  EXPECT_EQ(Query("SELECT A FROM T", "go_on.fdb"), (Rows{"2"}));

  // -D opens the database before the script.
  const std::string more = write("more.sql", "INSERT INTO T VALUES (3);\nCOMMIT;\n");
  EXPECT_EQ(run({more, "-D" + DatabasePath("go_on.fdb"), "-USYSDBA"}, out), 0) << out;
  EXPECT_NE(out.find("Connecting to: " + DatabasePath("go_on.fdb")), std::string::npos) << out;
  // The 2 is left from the -N run above, and the 3 comes from this one.
  EXPECT_EQ(Query("SELECT A FROM T ORDER BY A", "go_on.fdb"), (Rows{"2", "3"}));
  EXPECT_EQ(run({more, "-D" + DatabasePath("none.fdb")}, out), 1);
  EXPECT_NE(out.find("FAILED!"), std::string::npos) << out;
}

}  // namespace
}  // namespace qvs

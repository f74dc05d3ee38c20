#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "program_fixture.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

using QvsscriptLostWork = ProgramTest;

// Savepoints are the server's: SAVEPOINT neither commits nor is refused, and ROLLBACK TO undoes
// only what follows the savepoint. The same script gives the same rows under isql.
TEST_F(QvsscriptLostWork, SavepointsGoToTheServerAsIsqlSendsThem) {
  const auto script = [this](const std::string& database) {
    return Create(database) +
           "CREATE TABLE T (ID INTEGER);\nCOMMIT;\n"
           "INSERT INTO T VALUES (1);\nSAVEPOINT A;\nINSERT INTO T VALUES (2);\nROLLBACK TO SAVEPOINT A;\n"
           "INSERT INTO T VALUES (3);\nRELEASE SAVEPOINT A;\nSAVEPOINT B;\nROLLBACK;\n"
           "INSERT INTO T VALUES (4);\nSAVEPOINT C;\nINSERT INTO T VALUES (5);\nROLLBACK WORK TO C;\n"
           "COMMIT;\n";
  };
  Write("isql.sql", script("isql.fdb"));
  Write("qvs.sql", script("qvs.fdb"));
  std::string isql_output;
  ASSERT_EQ(Shell("isql-fb -q -i '" + Path("isql.sql") + "'", isql_output), 0) << isql_output;
  ASSERT_EQ(Program("'" + Path("qvs.sql") + "'"), 0) << output_;
  EXPECT_EQ(Query("qvs.fdb", "SELECT ID FROM T ORDER BY ID"), (Rows{"4"}));
  EXPECT_EQ(Query("qvs.fdb", "SELECT ID FROM T ORDER BY ID"),
            Query("isql.fdb", "SELECT ID FROM T ORDER BY ID"));
}

// A batch runs in the script's transaction; a statement the engine carries out itself (a COMMIT
// that the state file would never hear of) is refused, and a state file that is a folder too.
TEST_F(QvsscriptLostWork, BatchTakesOnlyStatementsForTheServer) {
  Write("batch.sql", Create("b.fdb") +
                         "CREATE TABLE T (ID INTEGER);\nBATCH START;\nINSERT INTO T VALUES (1);\nCOMMIT;\n"
                         "INSERT INTO T VALUES (2);\nBATCH EXECUTE;\n");
  const std::string run = "-N '" + Path("batch.sql") + "' '-s" + Path("batch.ini") + "'";
  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_TRUE(Shows("COMMIT cannot be collected between BATCH START and BATCH EXECUTE")) << output_;
  EXPECT_EQ(Query("b.fdb", "SELECT ID FROM T ORDER BY ID"), (Rows{"1", "2"}));
  // The state file took the end-of-script commit: nothing runs twice.
  EXPECT_EQ(Program(run), 0) << output_;
  EXPECT_EQ(Query("b.fdb", "SELECT ID FROM T ORDER BY ID"), (Rows{"1", "2"}));

  std::filesystem::create_directories(Path("folder.ini"));
  EXPECT_EQ(Program("'" + Path("batch.sql") + "' '-s" + Path("folder.ini") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("Cannot open specified state file, execution terminated.")) << output_;
}

// Work that a statement rolls back on its way is never dropped without a word.
TEST_F(QvsscriptLostWork, RolledBackWorkIsAnnounced) {
  Write("connect.sql", Create("r.fdb") + "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);\n" +
                           Connect("r.fdb") +
                           "INSERT INTO T VALUES (2);\nRECONNECT;\nINSERT INTO T VALUES (3);\n" +
                           Create("other.fdb") + "SELECT 1 FROM RDB$DATABASE;\n");
  ASSERT_EQ(Program("'" + Path("connect.sql") + "'"), 0) << output_;
  EXPECT_EQ(Query("r.fdb", "SELECT COUNT(*) FROM T"), (Rows{"0"}));
  // Before the statement's own line, once for each of CONNECT, RECONNECT and CREATE DATABASE.
  EXPECT_TRUE(Shows("Rolling back work.\n(Line: 5) : Connecting to:")) << output_;
  EXPECT_TRUE(Shows("Rolling back work.\n(Line: 7) : Reconnecting to:")) << output_;
  EXPECT_TRUE(Shows("Rolling back work.\n(Line: 10) : Creating database")) << output_;

  // Under -N a failing statement takes the work since the last commit with it, and says how much.
  Write("failing.sql", Connect("r.fdb") +
                           "INSERT INTO T VALUES (4);\nCOMMIT;\nINSERT INTO T VALUES (5);\n"
                           "UPDATE T SET ID = 6;\nCREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (7);\n");
  EXPECT_EQ(Program("-N '" + Path("failing.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("Rolling back work: the 2 statement(s) run since the last commit were undone."))
      << output_;
  EXPECT_EQ(Query("r.fdb", "SELECT ID FROM T ORDER BY ID"), (Rows{"4", "7"}));
}

// A block's COMMIT moves the state file as the script's do, and SIGTERM stops a block at its next
// statement as it stops the script: the work since the last commit rolled back, exit code 143.
TEST_F(QvsscriptLostWork, BlockCommitsAreRecordedAndTerminationStopsTheBlock) {
  Write("block.sql", Create("k.fdb") +
                         "CREATE TABLE T (A INTEGER);\nCOMMIT;\nINSERT INTO T VALUES (0);\n"
                         "EXECUTE QVSBLOCK AS BEGIN\n  INSERT INTO T VALUES (1);\n  COMMIT;\n"
                         "  WHILE (1 = 1) DO INSERT INTO T VALUES (100);\nEND;\nINSERT INTO T VALUES (7);\n");
  const std::string state = Path("block.ini");
  const std::string run = "'" + Path("block.sql") + "' '-s" + state + "'";
  // The state file tells of the block's commit before the commit itself: then the block loops.
  std::string status;
  Shell("XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' " + run + " >'" + Path("out") +
            "' 2>&1 & pid=$!; for i in $(seq 600); do grep -q PendingInBlock '" + state +
            "' 2>/dev/null && break; sleep 0.1; done; kill -TERM $pid; for i in $(seq 600); do "
            "kill -0 $pid 2>/dev/null || break; sleep 0.1; done; kill -KILL $pid 2>/dev/null; wait $pid; "
            "echo $?",
        status);
  EXPECT_EQ(status, std::to_string(128 + SIGTERM) + "\n");
  EXPECT_EQ(Query("k.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"0", "1"}));

  // Run again from its start the block repeats its committed rows, skipped it loses the rest: the
  // user decides.
  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_TRUE(Shows("An EXECUTE QVSBLOCK committed part of its work before the run ended")) << output_;
  EXPECT_TRUE(Shows("(lines 6 to 10) of " + Path("block.sql") + ":\nEXECUTE QVSBLOCK AS BEGIN\n")) << output_;
  EXPECT_EQ(Query("k.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"0", "1"}));
  EXPECT_EQ(Program(run + " -rafter"), 0) << output_;
  EXPECT_EQ(Query("k.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"0", "1", "7"}));
}

// A resumed run takes what the state file calls done in every file it read as unchanged: an INPUT
// script or an INSERTEX data file edited before the resume point is refused, not run as the old.
TEST_F(QvsscriptLostWork, ResumeRefusesFilesChangedBeforeTheResumePoint) {
  Run(Create("e.fdb") + "CREATE TABLE T (A INTEGER);\nCREATE TABLE N (B INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string part = "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO LATER VALUES (3);\n";
  Write("part.sql", part);
  Write("input.sql", Connect("e.fdb") + "INPUT part.sql;\n");
  const std::string input_run = "'" + Path("input.sql") + "' '-s" + Path("input.ini") + "'";
  ASSERT_EQ(Program(input_run), 1) << output_;
  Write("part.sql", "INSERT INTO T VALUES (2);\nCOMMIT;\nINSERT INTO LATER VALUES (3);\n");
  EXPECT_EQ(Program(input_run), 1) << output_;
  EXPECT_TRUE(
      Shows("The INPUT script " + Path("part.sql") + " is not the one the state file was written for"))
      << output_;
  Write("part.sql", part);  // back as it was, and the table it lacked made
  Run(Connect("e.fdb") + "CREATE TABLE LATER (A INTEGER);\n");
  EXPECT_EQ(Program(input_run), 0) << output_;
  EXPECT_EQ(Query("e.fdb", "SELECT A FROM T UNION ALL SELECT A FROM LATER"), (Rows{"1", "3"}));

  // 500 rows are committed before line 550 fails.
  std::string data;
  for (int i = 1; i <= 600; ++i) {
    data += (i == 550 ? std::string("bad") : std::to_string(i)) + "\n";
  }
  Write("data.csv", StrReplace(data, "\n10\n", "\n-10\n", kReplaceAll));
  Write("import.sql", Connect("e.fdb") + "INSERTEX INTO N FROM CSV 'data.csv';\n");
  const std::string import_run = "'" + Path("import.sql") + "' '-s" + Path("import.ini") + "'";
  ASSERT_EQ(Program(import_run), 1) << output_;
  Write("data.csv", StrReplace(data, "\nbad\n", "\n550\n", kReplaceAll));  // line 10 changed too
  EXPECT_EQ(Program(import_run), 1) << output_;
  EXPECT_TRUE(Shows("its first 500 data lines, imported and committed before, have changed")) << output_;
  EXPECT_EQ(Query("e.fdb", "SELECT COUNT(*), MIN(B) FROM N"), (Rows{"500|-10"}));
  Write("data.csv",
        StrReplace(StrReplace(data, "\n10\n", "\n-10\n", kReplaceAll), "\nbad\n", "\n550\n", kReplaceAll));
  EXPECT_EQ(Program(import_run), 0) << output_;
  EXPECT_EQ(Query("e.fdb", "SELECT COUNT(*), MIN(B), MAX(B) FROM N"), (Rows{"600|-10|600"}));
}

// A run killed in its first commit window resumes from the start with -rbefore: the check of the
// database the commits went to waits until the script's CONNECT has run.
TEST_F(QvsscriptLostWork, UncertainFirstCommitResumesFromTheStart) {
  Run(Create("f.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("f.sql", Connect("f.fdb") + "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T VALUES (2);\n");
  const std::string run = "'" + Path("f.sql") + "' '-s" + Path("f.ini") + "'";
  EXPECT_EQ(ProgramBrokenAfterCommit(1, run), 137) << output_;
  // Without a history table the database cannot tell: the user looks and finds the row missing.
  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_TRUE(Shows("-rbefore")) << output_;
  Run(Connect("f.fdb") + "DELETE FROM T;\n");
  EXPECT_EQ(Program(run + " -rbefore"), 0) << output_;
  EXPECT_EQ(Query("f.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));
}

// OUTPUT before the resume point is opened again, and what the broken run wrote after its last
// commit is cut off: the resumed export has every row once.
TEST_F(QvsscriptLostWork, ResumedExportHasEveryRowOnce) {
  Run(Create("x.fdb") +
      "CREATE TABLE S (ID INTEGER, B BLOB SUB_TYPE 0);\nCOMMIT;\n"
      "INSERT INTO S SELECT 1, x'0101' FROM RDB$DATABASE;\n"
      "INSERT INTO S SELECT 2, x'0202' FROM RDB$DATABASE;\n"
      "INSERT INTO S SELECT 3, x'0303' FROM RDB$DATABASE;\n"
      "INSERT INTO S SELECT 4, x'0404' FROM RDB$DATABASE;\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("x.sql", Connect("x.fdb") + "OUTPUT 'dump.sql' AS INSERT INTO S;\n" +
                     "SELECT * FROM S WHERE ID <= 2 ORDER BY ID;\nCOMMIT;\n"
                     "SELECT * FROM S WHERE ID = 3;\nINSERT INTO LATER VALUES (1);\n"
                     "SELECT * FROM S WHERE ID = 4;\nOUTPUT;\n");
  const std::string run = "'" + Path("x.sql") + "' '-s" + Path("x.ini") + "'";
  const std::string folder = "cd '" + Path("") + "' && ";
  std::string output;
  ASSERT_EQ(
      Shell(folder + "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' " + run, output),
      1)
      << output;
  Run(Connect("x.fdb") + "CREATE TABLE LATER (A INTEGER);\n");
  ASSERT_EQ(
      Shell(folder + "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' " + run, output),
      0)
      << output;

  // Loaded into a fresh database, the dump gives the rows and their BLOBs once each.
  Write("load.sql",
        Create("y.fdb") + "CREATE TABLE S (ID INTEGER, B BLOB SUB_TYPE 0);\nCOMMIT;\nINPUT 'dump.sql';\n");
  ASSERT_EQ(Shell(folder + "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" +
                      Path("load.sql") + "'",
                  output),
            0)
      << output;
  EXPECT_EQ(Query("y.fdb", "SELECT ID, B FROM S ORDER BY ID"),
            Query("x.fdb", "SELECT ID, B FROM S ORDER BY ID"));
}

}  // namespace
}  // namespace qvs

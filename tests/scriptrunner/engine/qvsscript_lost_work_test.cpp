#include <filesystem>

#include "program_fixture.h"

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

}  // namespace
}  // namespace qvs

/*
 * Runs SQL scripts from inside an EXECUTE QVSBLOCK, on the connection the outer script already
 * uses. A block can't hand values to the test directly, so it stores them with qvsc_SetGlobalVar
 * in a TQVSGlobalVars object that the test gives the engine before Run and reads afterwards. Query
 * then shows what the nested scripts really changed.
 */
#include "scriptrunner/block/run/global_vars.h"
#include "session_fixture.h"

namespace qvs {
namespace {

// A block runs an SQL script on its connection: the failing statement is reported to the progress
// block and returned, the others run on.
TEST_F(SessionTest, ABlockRunsAnSqlScriptAndGetsItsErrorsBack) {
  TQVSGlobalVars globals;
  engine_.SetGlobalVars(&globals);
  // Each nesting level doubles the quotes again: the script is a literal inside the block, and the
  // progress block is another literal with literals of its own. StopOnError=0 is what lets the
  // statements after the failing one run.
  const std::string block =
      "EXECUTE QVSBLOCK AS\nDECLARE VARIABLE R VARCHAR(2000);\nBEGIN\n"
      "  R = qvsc_ExecSQLScript(qvsc_GetDefaultConnection(),\n"
      "    'CREATE TABLE X (A INTEGER);\nINSERT INTO X VALUES (1);\nINSERT INTO NOPE VALUES (1);\n"
      "INSERT INTO X VALUES (2);\nCOMMIT;', 'StopOnError=0',\n"
      "    'EXECUTE QVSBLOCK (T VARCHAR(2000)) AS BEGIN qvsc_SetGlobalVar(''EVENTS'', "
      "qvsc_GetGlobalVar(''EVENTS'', '''') || T[1] || '' ''); END');\n"
      "  qvsc_SetGlobalVar('RESULT', R);\n"
      "  qvsc_SetGlobalVar('CLEAN', qvsc_Coalesce(qvsc_ExecSQLScript(qvsc_GetDefaultConnection(), "
      "'INSERT INTO X VALUES (3);', '', NULL), 'none'));\n"
      "END;\n";
  Run(Create("s.fdb") + "COMMIT;\n" + block);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string result = globals.Value(globals.IndexOf("RESULT")).ToString();
  EXPECT_NE(result.find("Error occurred while executing following statement (line 3):\n--------  STATEMENT "
                        "----------\nINSERT INTO NOPE VALUES (1)"),
            std::string::npos)
      << result;
  EXPECT_NE(result.find("--------  ERROR ----------\n"), std::string::npos) << result;
  // A script without errors returns NULL, which qvsc_Coalesce turns into this word.
  EXPECT_EQ(globals.Value(globals.IndexOf("CLEAN")).ToString(), "none");
  // One code is appended per statement, and -1 is third, like the INSERT INTO NOPE. Only the first
  // nine characters are compared, which cover four statements and leave COMMIT open.
  EXPECT_EQ(globals.Value(globals.IndexOf("EVENTS")).ToString().substr(0, 9), "2 2 -1 2 ");
  EXPECT_EQ(Query("s.fdb", "SELECT A FROM X ORDER BY A"), (Rows{"1", "2", "3"}));
}

// qvsc_ExecScript takes a script and runs none of it.
TEST_F(SessionTest, ExecScriptRunsNothing) {
  TQVSGlobalVars globals;
  engine_.SetGlobalVars(&globals);
  const std::string script = Connect("other.fdb") + "CREATE TABLE Y (A INTEGER);\nCOMMIT;\n";
  std::string quoted = script;
  // Doubles each quote so the script fits in a literal. The step of 2 passes both the inserted
  // quote and the old one; a step of 1 would find the old one again and never end.
  for (std::size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 2) {
    quoted.insert(at, 1, '\'');
  }
  // other.fdb is created first, so a missing table Y can't be blamed on a failed connect.
  Run(Create("other.fdb") + "COMMIT;\n" + Create("s.fdb") + "COMMIT;\n" +
      "EXECUTE QVSBLOCK AS\nBEGIN\n"
      "  qvsc_SetGlobalVar('RESULT', qvsc_Coalesce(qvsc_ExecScript('" +
      quoted + "'), 'null'));\nEND;\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(globals.Value(globals.IndexOf("RESULT")).ToString(), "null");
  EXPECT_EQ(Query("other.fdb", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'Y'"),
            (Rows{"0"}));
}

// After a column grows, the views over it are recreated in their order (V2 uses V1) with the
// procedure that reads them, and take the new width.
TEST_F(SessionTest, ViewsAreRecreatedInDependencyOrderAfterAColumnChanges) {
  TQVSGlobalVars globals;
  engine_.SetGlobalVars(&globals);
  // SET TERM keeps the semicolons in the procedure body from ending its statement. The ALTER is
  // committed before the block reads the views.
  Run(Create("s.fdb") +
      "CREATE TABLE T (A INTEGER, B VARCHAR(10));\n"
      "CREATE VIEW V1 (A, B) AS SELECT A, B FROM T;\n"
      "CREATE VIEW V2 (A, B) AS SELECT A, B FROM V1;\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P RETURNS (B VARCHAR(30)) AS BEGIN FOR SELECT B FROM V2 INTO :B DO SUSPEND; END^\n"
      "SET TERM ; ^\n"
      "COMMIT;\n"
      "ALTER TABLE T ALTER B TYPE VARCHAR(20);\n"
      "COMMIT;\n"
      "EXECUTE QVSBLOCK AS\nDECLARE VARIABLE DEF VARIANT;\nBEGIN\n"
      "  DEF = qvsc_GetDefaultConnection();\n"
      "  qvsc_SetGlobalVar('RESULT', qvsc_Coalesce(qvsc_ExecSQLScript(DEF, "
      "qvsc_GetViewRecreateScript(DEF, 'V1', '', NULL), '', NULL), 'none'));\n"
      "END;\n"
      "COMMIT;\n"
      "INSERT INTO T VALUES (1, 'twenty characters..');\n"
      "COMMIT;\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(globals.Value(globals.IndexOf("RESULT")).ToString(), "none");
  // The width of a view column sits in its own RDB$FIELDS entry, so it shows whether the view was
  // rebuilt. TRIM removes the blank padding of the system names.
  EXPECT_EQ(Query("s.fdb",
                  "SELECT TRIM(RF.RDB$RELATION_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                  "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "WHERE RF.RDB$FIELD_NAME = 'B' ORDER BY 1"),
            (Rows{"T|20", "V1|20", "V2|20"}));
  // The value has 19 characters, too long for the old width of 10, and passes through V1 and V2;
  // reading it from P also proves the procedure was restored.
  EXPECT_EQ(Query("s.fdb", "SELECT B FROM P"), Rows{"twenty characters.."});
}

}  // namespace
}  // namespace qvs

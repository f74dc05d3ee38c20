#include "scriptrunner/block/run/global_vars.h"
#include "session_fixture.h"

namespace qvs {
namespace {

// A block runs an SQL script on its connection: the failing statement is reported to the progress
// block and returned, the others run on.
TEST_F(SessionTest, ABlockRunsAnSqlScriptAndGetsItsErrorsBack) {
  TQVSGlobalVars globals;
  engine_.SetGlobalVars(&globals);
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
  EXPECT_EQ(globals.Value(globals.IndexOf("CLEAN")).ToString(), "none");
  EXPECT_EQ(globals.Value(globals.IndexOf("EVENTS")).ToString().substr(0, 9), "2 2 -1 2 ");
  EXPECT_EQ(Query("s.fdb", "SELECT A FROM X ORDER BY A"), (Rows{"1", "2", "3"}));
}

}  // namespace
}  // namespace qvs

#include <filesystem>
#include <string>

#include "program_fixture.h"

namespace qvs {
namespace {

using QvsscriptResume = ProgramTest;

std::string Insert(int value) {
  return "INSERT INTO T VALUES (" + std::to_string(value) + ");\n";
}

// An error two INPUT levels deep stops the whole run: the work since the last commit is rolled
// back, and the resumed run goes on at the failed statement, so that every row is there once.
TEST_F(QvsscriptResume, ErrorInNestedInputStopsTheWholeRun) {
  Run(Create("n.fdb") + "CREATE TABLE T (A INTEGER);\nCREATE TABLE G (A INTEGER PRIMARY KEY);\n" +
      "INSERT INTO G VALUES (1);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("main.sql", Connect("n.fdb") + Insert(11) + "INPUT 'sub/c1.sql';\n" + Insert(19) + "COMMIT;\n");
  Write("sub/c1.sql", Insert(12) + "COMMIT;\nINPUT 'c2.sql';\n" + Insert(18));
  Write("sub/c2.sql",
        Insert(13) + "COMMIT;\n" + Insert(14) + "INSERT INTO G VALUES (1);\n" + Insert(15) + "COMMIT;\n");
  const std::string run = "'" + Path("main.sql") + "' '-s" + Path("n.ini") + "'";
  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_TRUE(Shows("Script executed with errors.")) << output_;
  EXPECT_EQ(Query("n.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"11", "12", "13"}));

  Run(Connect("n.fdb") + "DELETE FROM G;\n");
  EXPECT_EQ(Program(run), 0) << output_;
  EXPECT_EQ(Query("n.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"11", "12", "13", "14", "15", "18", "19"}));
}

}  // namespace
}  // namespace qvs

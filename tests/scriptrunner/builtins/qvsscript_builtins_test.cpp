/*
 * Runs the script program as a child process on a generated script and checks what it leaves
 * behind. The script creates a database, and its block parses a CSV line, computes two values,
 * inserts them into a table and also returns them as an output row. The same row is then looked
 * for twice, in the output file and in the table through a new connection, so the child must have
 * ended and committed before either is read.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fb/embedded_engine.h"
#include "temp_database.h"

namespace qvs {
namespace {

// A script whose block reads a CSV line with the built-ins and stores what it computed.
TEST(QvsscriptBuiltins, BlockComputesWithBuiltinsAndStoresTheRow) {
  fb::PrepareEmbeddedEngine();
  testsupport::TempDir dir;
  const auto path = [&dir](const std::string& name) { return (dir.path() / name).string(); };
  // The line splits into three fields, so K is 3. Field 0 is 7 and doubles to 14, field 1 loses
  // its quotes and is put in upper case, and field 2 supplies the year of 05.03.2024.
  const std::string script = "SET SQL DIALECT 3;\nCREATE DATABASE '" + path("b.fdb") +
                             "' USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET UTF8;\n"
                             "CREATE TABLE T (A INTEGER, B VARCHAR(60));\nCOMMIT;\n"
                             "OUTPUT '" +
                             path("rows.txt") +
                             "' DELIMITER ';';\n"
                             "EXECUTE QVSBLOCK RETURNS (A INTEGER, B VARCHAR(60)) AS\n"
                             "DECLARE VARIABLE F VARIANT;\nDECLARE VARIABLE K INTEGER;\n"
                             "BEGIN\n"
                             "  K = qvsc_ParseCSVLine(F, '7;\"Кава, зерно\";2024', '\"', ';', 0);\n"
                             "  A = qvsc_Cast(F[0], __typeInteger) * 2;\n"
                             "  B = qvsc_Format('%s/%d/%s', qvsc_AnsiUpperCase(F[1]), K,\n"
                             "    qvsc_FormatDateTime('dd.mm.yyyy', qvsc_EncodeDate(F[2], 3, 5)));\n"
                             "  INSERT INTO T VALUES (:A, :B);\n"
                             "  SUSPEND;\n"
                             "END;\n"
                             "OUTPUT;\nCOMMIT;\n";
  std::ofstream(path("s.sql"), std::ios::binary) << script;
  // The settings folder is moved into the temporary one so that the user's own settings play no
  // part. Empty input keeps a question from waiting forever, and the error stream joins the output
  // so that a failed run can show its reason.
  const std::string command = "XDG_CONFIG_HOME='" + path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" +
                              path("s.sql") + "' </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  std::size_t read = 0;
  // The pipe is read to its end before pclose waits for the child, which could otherwise block on
  // a full pipe.
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, read);
  }
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::ifstream rows(path("rows.txt"), std::ios::binary);
  std::stringstream text;
  text << rows.rdbuf();
  EXPECT_EQ(text.str(), "14;КАВА, ЗЕРНО/3/05.03.2024\r\n");
  EXPECT_EQ(testsupport::QueryRows(path("b.fdb"), "SELECT A, B FROM T"),
            (std::vector<std::string>{"14|КАВА, ЗЕРНО/3/05.03.2024"}));
}

}  // namespace
}  // namespace qvs

/*
 * Runs the script program as a child process on an embedded database and judges it by its exit
 * code, its printed text, and the rows and files it leaves. A test builds a script on top of
 * Database(), RunScript writes it to s.sql and runs it through the shell, and the combined output
 * lands in output_, where Shows searches. Query then reads the database file from the test's own
 * process, after the program has ended. Database() creates the file, so a second script in the
 * same test connects to it, unless the first one dropped it. The last test starts the program by
 * itself because it needs an empty environment.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fb/embedded_engine.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// Scripts that mix SQL and blocks, run by the program on an embedded database.
class QvsscriptBlock : public testing::Test {
 protected:
  void SetUp() override { fb::PrepareEmbeddedEngine(); }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  std::string Database() const {
    return "SET SQL DIALECT 3;\nCREATE DATABASE '" + Path("b.fdb") +
           "' USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET UTF8;\n"
           "CREATE TABLE T (A INTEGER, B VARCHAR(20));\nCOMMIT;\n";
  }

  // Runs the script; returns the exit code and keeps the program's output.
  // `options` go before the script's name, as written; `environment` is NAME=value ... .
  int RunScript(const std::string& script, const std::string& options = {},
                const std::string& environment = {}) {
    // The temporary stream closes at the end of the statement, so the whole script is in the file
    // before the program opens it.
    std::ofstream(Path("s.sql"), std::ios::binary) << script;
    // The settings folder points into the temporary folder, so the settings of whoever runs the
    // tests have no influence. Input from /dev/null makes a prompt meet end of file instead of
    // waiting, and 2>&1 puts error text into the same output. Paths stand in single quotes and so
    // must not contain one.
    const std::string command = environment + " XDG_CONFIG_HOME='" + Path("config") + "' '" +
                                QVSSCRIPT_PROGRAM + "' " + options + " '" + Path("s.sql") +
                                "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // A test may run several scripts; without this, Shows could find text from an earlier one.
    output_.clear();
    char buffer[4096];
    std::size_t read = 0;
    // Reads to the end of the output before pclose waits for the program, which could otherwise
    // stall on a full pipe or be cut off while writing.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      output_.append(buffer, read);
    }
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only for a normal exit. An end by a signal gives -1, which no exit
    // code can equal, as those lie between 0 and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Binary, so the \r\n line ends in the program's files stay visible to the comparisons. A
  // missing file reads as empty text.
  std::string FileText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Looks at the output of the latest run only.
  bool Shows(const std::string& text) const { return output_.find(text) != std::string::npos; }
  // Each row comes back as one string with its columns joined by "|" and a null written as
  // "<null>".
  Rows Query(const std::string& sql) const { return testsupport::QueryRows(Path("b.fdb"), sql); }

  testsupport::TempDir dir_;
  std::string output_;
};

TEST_F(QvsscriptBlock, BlockRowsGoToOutputAndItsSqlRunsInTheScriptTransaction) {
  // K runs from 1 to 3, and UPPER turns 'k1' into 'K1'. The row 'before' isn't committed when the
  // block starts, so finding it at K = 1 shows that the block shares the script's transaction. The
  // '!' is added after the INSERT, so it appears in the file but not in the table.
  const int code =
      RunScript(Database() + "INSERT INTO T VALUES (1, 'before');\n" + "OUTPUT '" + Path("rows.txt") +
                "' DELIMITER ';';\n"
                "EXECUTE QVSBLOCK (N INTEGER = 3, P VARCHAR(5) = 'k')\n"
                "RETURNS (I INTEGER, S VARCHAR(20))\n"
                "AS\n"
                "DECLARE VARIABLE K INTEGER = 0;\n"
                "BEGIN\n"
                "  WHILE (K < N) DO\n"
                "  BEGIN\n"
                "    K = K + 1;\n"
                "    S = UPPER(:P || K);\n"  // the server computes it, values as parameters
                "    INSERT INTO T VALUES (:K, :S);\n"
                "    I = ROW_COUNT;\n"
                "    IF (EXISTS(SELECT * FROM T WHERE A = :K AND B = 'before')) THEN S = S || '!';\n"
                "    SUSPEND;\n"
                "  END\n"
                "  POST_EVENT 'restocked';\n"  // a failure here would be reported
                "END;\n"
                "OUTPUT;\n"
                "INSERT INTO T VALUES (9, 'after');\n"
                "COMMIT;\n");
  ASSERT_EQ(code, 0) << output_;
  // The leading 1 in each line is ROW_COUNT after an insert of one row, not the loop counter.
  EXPECT_EQ(FileText("rows.txt"), "1;K1!\r\n1;K2\r\n1;K3\r\n");
  // The parentheses around Rows{...} are needed: without them the macro would take the commas
  // between the braces as separators of its own arguments.
  EXPECT_EQ(Query("SELECT A, B FROM T ORDER BY A, B"), (Rows{"1|K1", "1|before", "2|K2", "3|K3", "9|after"}));
}

// Scaled numbers are written in the general floating-point text, and exact ones beyond its 15
// digits with every digit.
TEST_F(QvsscriptBlock, BlockRowsKeepEveryDigitOfExactNumbers) {
  // The first number has 18 digits and the second 17 once its last zero is dropped, both more than
  // 15. The shorter 1.25 and 2 show that values aren't padded to the four decimals of the column.
  ASSERT_EQ(RunScript(Database() + "OUTPUT '" + Path("numbers.txt") +
                      "' DELIMITER ';';\n"
                      "EXECUTE QVSBLOCK RETURNS (N NUMERIC(18,4)) AS\n"
                      "BEGIN\n"
                      "  N = 12345678901234.5678; SUSPEND; N = -99999999999999.9990; SUSPEND;\n"
                      "  N = 1.25; SUSPEND; N = 2; SUSPEND;\n"
                      "END;\n"
                      "OUTPUT;\n"),
            0)
      << output_;
  EXPECT_EQ(FileText("numbers.txt"), "12345678901234.5678\r\n-99999999999999.999\r\n1.25\r\n2\r\n");
}

TEST_F(QvsscriptBlock, BlockRowsAsInsertStatementsLoadBack) {
  // The loop leaves A at 3, one past its upper bound, and the SUSPEND after it writes that value
  // with a null B. So two rounds of the loop make three rows.
  const int code = RunScript(Database() + "OUTPUT '" + Path("rows.sql") +
                             "' AS INSERT INTO T;\n"
                             "EXECUTE QVSBLOCK RETURNS (A INTEGER, B VARCHAR(20)) AS\n"
                             "BEGIN\n"
                             "  FOR A = 1 TO 2 DO BEGIN B = 'it''s ' || A; SUSPEND; END\n"
                             "  B = NULL; SUSPEND;\n"
                             "END;\n"
                             "OUTPUT;\n");
  ASSERT_EQ(code, 0) << output_;
  // The quote inside the text is doubled again on output, and the file ends with its own COMMIT.
  // That is why the script that loads it needs none.
  EXPECT_EQ(FileText("rows.sql"),
            "INSERT INTO T (A, B) VALUES (1, 'it''s 1');\r\n"
            "INSERT INTO T (A, B) VALUES (2, 'it''s 2');\r\n"
            "INSERT INTO T (A, B) VALUES (3, NULL);\r\n"
            "\r\nCOMMIT WORK;\r\n\r\n");
  // The statements load back as they were written.
  ASSERT_EQ(RunScript("SET LOGINPROMPT OFF;\nCONNECT '" + Path("b.fdb") +
                      "' USER 'SYSDBA' PASSWORD 'pw';\nINPUT '" + Path("rows.sql") + "';\n"),
            0)
      << output_;
  EXPECT_EQ(Query("SELECT A, B FROM T ORDER BY A"), (Rows{"1|it's 1", "2|it's 2", "3|<null>"}));
}

TEST_F(QvsscriptBlock, GlobalFromTheCommandLineReachesBlocksThatCopyRowsOverQueries) {
  // The global has the value from the command line when the first block sets P, so its rows carry
  // "first:" even though the block changes the global later. The second block sees "second:", so
  // globals live on between the blocks of one script. The condition A < 10 keeps the inserted rows
  // 11 and 12 out of the query that feeds the loop.
  const int code =
      RunScript(Database() +
                    "INSERT INTO T VALUES (1, 'a');\nINSERT INTO T VALUES (2, 'b');\n"
                    "EXECUTE QVSBLOCK\n"
                    "AS\n"
                    "DECLARE VARIABLE A INTEGER; DECLARE VARIABLE B VARCHAR(20);\n"
                    "DECLARE VARIABLE P VARCHAR(20) = qvsc_GetGlobalVar('PREFIX', 'none');\n"
                    "BEGIN\n"
                    "  FOR SELECT A, B FROM T WHERE A < 10 ORDER BY A INTO :A, :B DO\n"
                    "    INSERT INTO T VALUES (:A + 10, :P || :B);\n"
                    "  qvsc_SetGlobalVar('PREFIX', 'second:');\n"
                    "END;\n"
                    "EXECUTE QVSBLOCK AS DECLARE VARIABLE P VARCHAR(20);\n"
                    "BEGIN P = qvsc_GetGlobalVar('PREFIX', ''); INSERT INTO T VALUES (30, :P); END;\n"
                    "COMMIT;\n",
                "-GPREFIX=first:");
  ASSERT_EQ(code, 0) << output_;
  EXPECT_EQ(Query("SELECT A, B FROM T WHERE A > 10 ORDER BY A"),
            (Rows{"11|first:a", "12|first:b", "30|second:"}));
}

TEST_F(QvsscriptBlock, UnhandledErrorIsReportedWithTheStatementAndExitsWithOne) {
  // The loop raises E1 at K = 2, the handler stores row 2, and the block goes on after the TRY.
  // The division by zero stands outside any TRY, so it ends the block and the program exits with
  // 1.
  const int code =
      RunScript(Database() +
                "EXECUTE QVSBLOCK\n"
                "AS\n"
                "DECLARE VARIABLE K INTEGER = 0;\n"
                "BEGIN\n"
                "  TRY\n"
                "    WHILE (K < 5) DO BEGIN K = K + 1; IF (K = 2) THEN EXCEPTION E1 'caught ' || K; END\n"
                "  EXCEPT\n"
                "    INSERT INTO T VALUES (:K, 'handled');\n"
                "  END\n"
                "  INSERT INTO T VALUES (1 / 0, 'fails');\n"
                "  INSERT INTO T VALUES (3, 'not reached');\n"
                "END;\n"
                "COMMIT;\n");
  EXPECT_EQ(code, 1) << output_;
  EXPECT_TRUE(Shows("INSERT INTO T VALUES (1 / 0, 'fails')")) << output_;
  EXPECT_TRUE(Shows("Integer divide by zero")) << output_;
  EXPECT_FALSE(Shows("caught 2")) << output_;  // handled inside, not reported
  EXPECT_EQ(Query("SELECT COUNT(*) FROM T WHERE B = 'not reached'"), (Rows{"0"}));
}

// An EXCEPTION the block does not handle is reported by its name, with its message when it has one.
TEST_F(QvsscriptBlock, UnhandledExceptionIsReportedByItsNameAndMessage) {
  // The text must follow directly after the heading, so a name that merely appears in the echoed
  // statement doesn't count. Either kind of line end is accepted.
  const auto reports = [this](const std::string& text) {
    return Shows("--------  ERROR ----------\n" + text) || Shows("--------  ERROR ----------\r\n" + text);
  };
  EXPECT_EQ(RunScript(Database() + "EXECUTE QVSBLOCK AS BEGIN EXCEPTION E_X; END;\n"), 1) << output_;
  EXPECT_TRUE(reports("exception E_X")) << output_;
  // Connects instead of creating, since the first script has left b.fdb in place. The message is
  // an expression, so the report must show its joined result.
  EXPECT_EQ(RunScript("CONNECT '" + Path("b.fdb") +
                      "' USER 'SYSDBA' PASSWORD 'pw';\n"
                      "EXECUTE QVSBLOCK AS BEGIN EXCEPTION E_SHORT 'Stock ' || 'is short'; END;\n"),
            1)
      << output_;
  EXPECT_TRUE(reports("exception E_SHORT\n-Stock is short") ||
              reports("exception E_SHORT\r\n-Stock is short"))
      << output_;
}

// The report echoes the failing statement as written (a loop's head only) and the line it is on.
TEST_F(QvsscriptBlock, ErrorReportEchoesTheStatementAsWrittenWithItsLine) {
  const int code = RunScript(Database() +
                             "EXECUTE QVSBLOCK\n"
                             "AS\n"
                             "DECLARE VARIABLE K INTEGER = 0;\n"
                             "BEGIN\n"
                             "  FOR SELECT NOPE\n"
                             "      FROM T INTO :K DO\n"
                             "    K = K + 1;\n"
                             "END;\n");
  EXPECT_EQ(code, 1) << output_;
  EXPECT_TRUE(Shows("statement (line 9):")) << output_;
  EXPECT_TRUE(Shows("FOR SELECT NOPE\n      FROM T INTO :K DO\n") ||
              Shows("FOR SELECT NOPE\r\n      FROM T INTO :K DO\r\n"))
      << output_;
}

TEST_F(QvsscriptBlock, SyntaxErrorIsLocatedAndNothingOfTheBlockRuns) {
  const int code = RunScript(Database() +
                             "EXECUTE QVSBLOCK\n"
                             "AS\n"
                             "BEGIN\n"
                             "  INSERT INTO T VALUES (1, 'first');\n"
                             "  IF (1 = ) THEN EXIT;\n"
                             "END;\n"
                             "COMMIT;\n");
  EXPECT_EQ(code, 1) << output_;
  EXPECT_TRUE(Shows("At line 4, column 12:\r\nParsing error!") ||
              Shows("At line 4, column 12:\nParsing error!"))
      << output_;
  // The INSERT before the faulty line is valid by itself, and it still leaves no row.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM T"), (Rows{"0"}));
}

// The families of heavy libraries come from modules that their first call loads: a block that
// calls none of them runs without their libraries, and each works once called.
TEST_F(QvsscriptBlock, HeavyFunctionFamiliesLoadOnTheirFirstCall) {
#ifndef TORNEL_BLOCK_MODULES
  // Returns from the test at once. With the families linked in, there are no separate modules
  // whose loading could be watched.
  GTEST_SKIP() << "this build links the families into the program";
#endif
  // The loader writes these messages to the error output, which RunScript collects with the rest,
  // so Shows can search for library names.
  const std::string loads = "LD_DEBUG=files";  // the dynamic loader names every file it maps
  // DROP DATABASE at the end lets the second script start with Database() again under the same
  // file name.
  ASSERT_EQ(RunScript(Database() + "EXECUTE QVSBLOCK RETURNS (S VARCHAR(20)) AS\n"
                                   "BEGIN S = qvsc_Trim(' plain '); SUSPEND; END;\nDROP DATABASE;\n",
                      "", loads),
            0)
      << output_;
  for (const char* library : {"qvsscript_", "libQt6Gui", "libcurl", "libgsf", "libarchive"}) {
    EXPECT_FALSE(Shows(library)) << library;
  }

  // Calls one function from each of two families. The import is given no connection and must fail,
  // but its own message in the output file shows that the module was loaded and its code ran.
  ASSERT_EQ(RunScript(Database() + "OUTPUT '" + Path("rows.txt") +
                          "' DELIMITER ';';\n"
                          "EXECUTE QVSBLOCK RETURNS (S VARCHAR(40)) AS\n"
                          "BEGIN\n"
                          "  S = qvsc_DecompressVar(qvsc_CompressVar('packed and back', ''), ''); SUSPEND;\n"
                          "  TRY S = qvsc_ImportData(NULL, 'T', 0, 'none.csv', '', '', '', ''); EXCEPT\n"
                          "    S = qvsc_GetLastError(); SUSPEND; END\n"
                          "END;\nOUTPUT;\n",
                      "", loads),
            0)
      << output_;
  EXPECT_EQ(FileText("rows.txt"), "packed and back\r\nInvalid target connection.\r\n");
  EXPECT_TRUE(Shows("qvsscript_network.so") && Shows("qvsscript_import.so")) << output_;
  // No function of this family was called, so loading two of the modules must not bring in a
  // third.
  EXPECT_FALSE(Shows("qvsscript_reports.so"));
}

// The kill timer ends a block that would otherwise run for minutes; nothing after it runs.
TEST_F(QvsscriptBlock, KillTimerStopsARunningBlock) {
  // Row 1 is committed before the block, row 2 is still open when the timer strikes. The TRY
  // around the loop must not catch the end: if it did, row 3 would be written and the final COMMIT
  // would keep both.
  const int code = RunScript(Database() +
                             "INSERT INTO T VALUES (1, 'committed');\nCOMMIT;\n"
                             "EXECUTE QVSBLOCK\n"
                             "AS\n"
                             "DECLARE VARIABLE K INTEGER = 0;\n"
                             "BEGIN\n"
                             "  INSERT INTO T VALUES (2, 'rolled back');\n"
                             "  qvsc_SetKillTimer(0.005);\n"
                             "  TRY WHILE (K < 2000000000) DO K = K + 1; EXCEPT K = 0; END\n"
                             "  INSERT INTO T VALUES (3, 'not reached');\n"
                             "END;\n"
                             "COMMIT;\n");
  // Any result but 0 will do, since an end by a signal can reach the test as -1 or as an exit code
  // set by the shell.
  EXPECT_NE(code, 0) << output_;
  EXPECT_TRUE(Shows("Terminated by SIGTERM")) << output_;
  EXPECT_EQ(Query("SELECT A FROM T ORDER BY A"), (Rows{"1"}));
}

// A user who is not root, with nothing set up and no environment at all: the program prepares the
// engine's folders itself.
TEST_F(QvsscriptBlock, RunsForAnUnprivilegedUserWithoutEnvironment) {
  // The program may run under another user, who has to enter this folder and create the database
  // file in it.
  const auto open_to_all = [](const std::filesystem::path& path) { chmod(path.c_str(), 0777); };
  open_to_all(dir_.path());
  std::ofstream(Path("s.sql")) << Database() << "INSERT INTO T VALUES (1, 'ok');\nCOMMIT;\n";
  // Sets the mode outright, so the other user can read the script whatever the umask of the test
  // is.
  chmod(Path("s.sql").c_str(), 0644);
  // As root the test drops to "nobody"; anyone else is unprivileged already.
  const std::string as_user = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // setpriv comes first and env -i after it, so setpriv is still found through PATH while the
  // program starts with no variables at all. RunScript can't serve here because it sets
  // XDG_CONFIG_HOME.
  const std::string command = "cd '" + dir_.path().string() + "' && " + as_user + "env -i '" +
                              QVSSCRIPT_PROGRAM + "' -I '" + Path("s.sql") + "' </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output_.append(buffer, read);
  }
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output_;
  // Reads the database as the user of the test, who isn't necessarily the one who created it.
  EXPECT_EQ(Query("SELECT A, B FROM T"), Rows{"1|ok"});
}

}  // namespace
}  // namespace qvs

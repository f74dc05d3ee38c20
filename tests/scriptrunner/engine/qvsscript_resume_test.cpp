#include <cstdlib>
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

// A block that committed part of its work and then failed is neither done nor undone: the rerun
// asks, as after a kill. Run again from its start (-rbefore), its export starts again where the
// block began.
TEST_F(QvsscriptResume, BlockThatCommittedAndFailedIsNotTakenAsDone) {
  Run(Create("b.fdb") + "CREATE TABLE T (A INTEGER);\nCREATE TABLE G (A INTEGER PRIMARY KEY);\n" +
      "INSERT INTO G VALUES (1);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("b.sql", Connect("b.fdb") + "OUTPUT '" + Path("b.txt") + "' DELIMITER ';';\n" + Insert(1) +
                     "COMMIT;\nEXECUTE QVSBLOCK RETURNS (X INTEGER) AS BEGIN\n"
                     "  X = 2; SUSPEND; INSERT INTO T VALUES (2); COMMIT;\n"
                     "  X = 3; SUSPEND; INSERT INTO G VALUES (1); INSERT INTO T VALUES (3);\nEND;\n" +
                     Insert(4) + "OUTPUT;\n");
  const std::string run = "'" + Path("b.sql") + "' '-s" + Path("b.ini") + "'";
  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_EQ(Query("b.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));

  Run(Connect("b.fdb") + "DELETE FROM G;\n");
  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_TRUE(Shows("An EXECUTE QVSBLOCK committed part of its work before the run ended")) << output_;
  EXPECT_EQ(Query("b.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));
  // The user takes the block's committed row back and runs it again whole.
  Run(Connect("b.fdb") + "DELETE FROM T WHERE A = 2;\n");
  EXPECT_EQ(Program(run + " -rbefore"), 0) << output_;
  EXPECT_EQ(Query("b.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "3", "4"}));
  EXPECT_EQ(ReadAll(Path("b.txt")), "2\r\n3\r\n");
}

// A resumed run cuts its export back to what the last commit saw only when the file still holds
// those bytes: a file put in its place is refused and left as it is.
TEST_F(QvsscriptResume, ResumeRefusesAReplacedOutputFile) {
  Run(Create("o.fdb") + "CREATE TABLE T (A INTEGER);\n" + Insert(1) + Insert(2));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("o.sql", Connect("o.fdb") + "OUTPUT '" + Path("o.txt") +
                     "' DELIMITER ';';\nSELECT A FROM T WHERE A = 1;\nCOMMIT;\n"
                     "INSERT INTO LATER VALUES (1);\nSELECT A FROM T WHERE A = 2;\nOUTPUT;\n");
  const std::string run = "'" + Path("o.sql") + "' '-s" + Path("o.ini") + "'";
  ASSERT_EQ(Program(run), 1) << output_;
  ASSERT_EQ(ReadAll(Path("o.txt")), "1\r\n");
  Run(Connect("o.fdb") + "CREATE TABLE LATER (A INTEGER);\n");

  Write("o.txt", "someone else's file\n");
  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_TRUE(Shows("The file " + Path("o.txt") + " is not the one the state file's last commit saw"))
      << output_;
  EXPECT_EQ(ReadAll(Path("o.txt")), "someone else's file\n");
  EXPECT_EQ(Query("o.fdb", "SELECT COUNT(*) FROM LATER"), (Rows{"0"}));

  Write("o.txt", "1\r\nwritten after the commit\r\n");
  EXPECT_EQ(Program(run), 0) << output_;
  EXPECT_EQ(ReadAll(Path("o.txt")), "1\r\n2\r\n");
}

// Breaking a run off in its commit window is for tests only: no environment variable reaches the
// shipped program's commits.
TEST_F(QvsscriptResume, ShippedProgramHasNoCommitBreak) {
  Run(Create("h.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("h.sql", Connect("h.fdb") + Insert(1) + "COMMIT;\n" + Insert(2) + "COMMIT;\n");
  ::setenv("QVSSCRIPT_TEST_EXIT_AFTER_COMMIT", "1", 1);
  const int rc = Program("'" + Path("h.sql") + "' '-s" + Path("h.ini") + "'");
  ::unsetenv("QVSSCRIPT_TEST_EXIT_AFTER_COMMIT");
  EXPECT_EQ(rc, 0) << output_;
  EXPECT_EQ(Query("h.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));
}

// A state file decides which statements a resumed run skips: one that others can write, or that
// lies in a folder they can write, is refused as an ini file is, and nothing runs.
TEST_F(QvsscriptResume, StateFileOthersCanWriteIsRefused) {
  namespace fs = std::filesystem;
  Run(Create("u.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("u.sql", Connect("u.fdb") + Insert(1) + "COMMIT;\n");
  const struct {
    const char* name;
    const char* state;
    fs::perms file_mode, folder_mode;
    const char* problem;
  } cases[] = {
      {"writable by others", "s1/u.ini", fs::perms::others_write, fs::perms::none,
       "others than its owner can write to it"},
      {"in a folder its group can write", "s2/u.ini", fs::perms::none, fs::perms::group_write,
       "others than its owner can write to its folder"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const std::string state = Path(test_case.state);
    fs::create_directories(fs::path(state).parent_path());
    const std::string run = "'" + Path("u.sql") + "' '-s" + state + "'";
    ASSERT_EQ(Program(run), 0) << output_;
    fs::permissions(state, test_case.file_mode, fs::perm_options::add);
    fs::permissions(fs::path(state).parent_path(), test_case.folder_mode, fs::perm_options::add);
    EXPECT_EQ(Program(run), 1) << output_;
    EXPECT_TRUE(Shows("The state file " + state + " is not resumed from: " + test_case.problem + "."))
        << output_;
    EXPECT_EQ(Query("u.fdb", "SELECT COUNT(*) FROM T"), (Rows{"1"}));
    Run(Connect("u.fdb") + "DELETE FROM T;\n");
  }
}

// Where the database's check row tells whether the uncertain commit went through, -rbefore or
// -rafter saying otherwise is refused: run so, the statements would run twice or not at all.
TEST_F(QvsscriptResume, OptionThatContradictsTheCheckRowIsRefused) {
  Run(Create("c.fdb") + kHistoryTable + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("c.sql", Connect("c.fdb") + Insert(1) + "COMMIT;\n" + Insert(2) + "COMMIT;\n" + Insert(3));
  const std::string run = "'" + Path("c.sql") + "' '-s" + Path("c.ini") + "'";
  EXPECT_EQ(ProgramBrokenAfterCommit(2, run), 137) << output_;  // ends between the commit and the state file
  ASSERT_EQ(Query("c.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));
  EXPECT_EQ(Program(run + " -rbefore"), 1) << output_;
  EXPECT_TRUE(
      Shows("the database's check row shows that the last commit before the run ended went through, "
            "so -rbefore would run its statements twice"))
      << output_;
  EXPECT_EQ(Query("c.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));
  EXPECT_EQ(Program(run + " -rafter"), 0) << output_;
  EXPECT_EQ(Query("c.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "3"}));
}

// Input that would otherwise pass without a word: a parameter file that is a device gives every
// parameter NULL, and a comment the end of the script closes swallows the statements after it.
TEST_F(QvsscriptResume, DeviceParameterFileAndUnclosedCommentAreReported) {
  Write("p.sql", Create("p.fdb") +
                     "CREATE TABLE T (A VARCHAR(10));\nSET PARAMFILE '/dev/null';\n"
                     "INSERT INTO T VALUES (:A);\n");
  EXPECT_EQ(Program("'" + Path("p.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("\"/dev/null\" is not a regular file!")) << output_;
  EXPECT_EQ(Query("p.fdb", "SELECT COUNT(*) FROM T"), (Rows{"0"}));

  Write("c.sql", Connect("p.fdb") + "INSERT INTO T VALUES ('1');\n/* the rest is left out\n" +
                     "INSERT INTO T VALUES ('2');\n");
  EXPECT_EQ(Program("'" + Path("c.sql") + "'"), 0) << output_;
  EXPECT_TRUE(Shows("Warning: the comment \"/*\" at line 3 has no \"*/\"")) << output_;
  EXPECT_EQ(Query("p.fdb", "SELECT A FROM T"), (Rows{"1"}));
}

// A resumed run inside a {$IF...} frame takes the frame's decision of the broken run, also inside an
// INPUT script: asked again, the database answers what the committed part made of it.
TEST_F(QvsscriptResume, ResumeInsideAConditionalFrameKeepsItsDecision) {
  const std::string frame =
      "{$IFNOTEXISTS TABLE X}\nCREATE TABLE X (A INTEGER);\nINSERT INTO X VALUES (1);\nCOMMIT;\n"
      "INSERT INTO LATER VALUES (2);\n{$ENDIF}\n";
  for (const bool in_input : {false, true}) {
    SCOPED_TRACE(in_input ? "in an INPUT script" : "in the script");
    const std::string name = in_input ? "fi" : "f";
    Run(Create(name + ".fdb"));
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    Write(name + "_part.sql", frame);
    Write(name + ".sql", Connect(name + ".fdb") + (in_input ? "INPUT " + name + "_part.sql;\n" : frame));
    const std::string run = "'" + Path(name + ".sql") + "' '-s" + Path(name + ".ini") + "'";
    EXPECT_EQ(Program(run), 1) << output_;
    Run(Connect(name + ".fdb") + "CREATE TABLE LATER (A INTEGER);\n");
    EXPECT_EQ(Program(run), 0) << output_;
    EXPECT_EQ(Query(name + ".fdb", "SELECT A FROM X UNION ALL SELECT A FROM LATER"), (Rows{"1", "2"}));
  }
}

// A state file named only by SET STATEFILE is written, not read: run again the same way, the script
// starts over, and the run says where the file would resume it and how.
TEST_F(QvsscriptResume, StateFileOfSetStatefileIsNamedWhenItIsNotResumed) {
  Run(Create("s.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string state = Path("named.ini");
  Write("s.sql", "SET STATEFILE '" + state + "';\n" + Connect("s.fdb") + Insert(1) +
                     "COMMIT;\nINSERT INTO LATER VALUES (2);\n");
  EXPECT_EQ(Program("'" + Path("s.sql") + "'"), 1) << output_;
  EXPECT_FALSE(Shows("Warning: the state file")) << output_;
  // Shown when only errors are, and when nothing else is: a quiet rerun repeats the work too.
  for (const char* quiet : {"-E", "-S"}) {
    EXPECT_EQ(Program(std::string(quiet) + " '" + Path("s.sql") + "'"), 1) << output_;
    EXPECT_TRUE(Shows("Warning: the state file " + state)) << quiet << output_;
  }
  EXPECT_EQ(Program("'" + Path("s.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("Warning: the state file " + state +
                    " says that an earlier run of this script committed its work up to offset"))
      << output_;
  EXPECT_TRUE(
      Shows("(line 4); this run started from the beginning and does that work again. To resume from "
            "the state file instead, run the script with -s" +
            state + "."))
      << output_;
  Run(Connect("s.fdb") + "CREATE TABLE LATER (A INTEGER);\n");
  EXPECT_EQ(Program("'" + Path("s.sql") + "' '-s" + state + "'"), 0) << output_;
  EXPECT_FALSE(Shows("Warning: the state file")) << output_;
}

}  // namespace
}  // namespace qvs

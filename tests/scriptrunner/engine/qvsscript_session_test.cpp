#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/crypto/digest.h"
#include "program_fixture.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

using QvsscriptSession = ProgramTest;

constexpr const char* kCharsetQuery =
    "INSERT INTO CHARSETS SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS "
    "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION;\n";

TEST_F(QvsscriptSession, CreateConnectInputDescribeNamesReconnectExit) {
  Write("sub/part.sql",
        "INSERT INTO T VALUES (1, 'part');\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P_PART AS BEGIN END^\n"
        "SET TERM ; ^\n"
        "INPUT deeper.sql;\n");
  Write("sub/deeper.sql", "INSERT INTO T VALUES (2, 'deeper');\n");
  Write("main.sql",
        Create("m.fdb") +
            "CREATE TABLE T (A INTEGER, NOTE VARCHAR(20));\n"
            "CREATE TABLE CHARSETS (ID INTEGER);\n"
            "CREATE TABLE CONNECTS (ID INTEGER);\n"
            "CREATE TRIGGER COUNT_CONNECTS ON CONNECT AS BEGIN INSERT INTO CONNECTS VALUES (1); END;\n" +
            Connect("m.fdb") +
            "INPUT 'sub/part.sql';\n"
            "DESCRIBE TABLE T 'Rows of the test';\n"
            "DESCRIBE FIELD A TABLE T 'A number';\n"
            "SET NAMES WIN1251;\n"
            "SET DBTRIGGERS OFF;\n"
            "SET GARBAGE_COLLECT OFF;\n" +
            kCharsetQuery + "COMMIT;\nRECONNECT;\n" + kCharsetQuery +
            "INSERT INTO T VALUES (10, 'before exit');\n"
            "EXIT;\n"
            "INSERT INTO T VALUES (99, 'after exit');\n");
  ASSERT_EQ(Program("'" + Path("main.sql") + "'"), 0) << output_;
  EXPECT_TRUE(Shows("Input script: 'sub/part.sql'")) << output_;
  EXPECT_TRUE(Shows("Input script: deeper.sql")) << output_;
  EXPECT_TRUE(Shows("Creating procedure P_PART... Successful")) << output_;
  EXPECT_TRUE(
      Shows("Reconnecting to: '" + Path("m.fdb") + "'... using libfbclient.so.2, User: SYSDBA... Successful"))
      << output_;
  EXPECT_TRUE(Shows("PASSWORD") == false) << output_;
  // The CONNECT ran the trigger, the RECONNECT without database triggers did not; this query's own
  // attachment ran it once more.
  EXPECT_EQ(Query("m.fdb", "SELECT COUNT(*) FROM CONNECTS"), (Rows{"2"}));
  EXPECT_EQ(Query("m.fdb", "SELECT A, NOTE FROM T ORDER BY A"),
            (Rows{"1|part", "2|deeper", "10|before exit"}));
  // Connection character sets before and after RECONNECT: NONE, then the one SET NAMES gave.
  EXPECT_EQ(Query("m.fdb", "SELECT ID FROM CHARSETS ORDER BY ID"), (Rows{"0", "52"}));
  EXPECT_EQ(
      Query("m.fdb",
            "SELECT R.RDB$DESCRIPTION, F.RDB$DESCRIPTION FROM RDB$RELATIONS R JOIN RDB$RELATION_FIELDS F "
            "ON F.RDB$RELATION_NAME = R.RDB$RELATION_NAME WHERE R.RDB$RELATION_NAME = 'T' AND "
            "F.RDB$FIELD_NAME = 'A'"),
      (Rows{"Rows of the test|A number"}));

  // Without a terminal nobody is asked: the connection tries what was given, and the embedded
  // engine needs no password; CREATE DATABASE the same, as isql runs such a script.
  Write("login.sql", "CONNECT '" + Path("m.fdb") + "' USER 'SYSDBA';\nINSERT INTO T VALUES (3, 'x');\n");
  EXPECT_EQ(Program("'" + Path("login.sql") + "'"), 0) << output_;
  EXPECT_FALSE(Shows("canceled")) << output_;
  EXPECT_EQ(Query("m.fdb", "SELECT NOTE FROM T WHERE A = 3"), (Rows{"x"}));
  Write("create.sql",
        "CREATE DATABASE '" + Path("n.fdb") + "' USER 'SYSDBA';\nCREATE TABLE N (A INTEGER);\n");
  EXPECT_EQ(Program("'" + Path("create.sql") + "'"), 0) << output_;
  EXPECT_EQ(Query("n.fdb", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'N'"), (Rows{"1"}));
}

// Like isql at the end of its input: work left open at a normal end is committed, and the log says
// so; a run stopped by an error keeps to the abort rules.
TEST_F(QvsscriptSession, WorkLeftOpenAtTheEndIsCommitted) {
  Write("open.sql", Create("open.fdb") +
                        "CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\nCOMMIT;\n"
                        "UPDATE T SET A = 2;\nINSERT INTO T VALUES (3);\n");
  ASSERT_EQ(Program("'" + Path("open.sql") + "'"), 0) << output_;
  EXPECT_TRUE(Shows("End of script: committing the open transaction.")) << output_;
  EXPECT_TRUE(Shows("Script executed successfully.")) << output_;
  EXPECT_EQ(Query("open.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"2", "3"}));

  Write("stop.sql", Connect("open.fdb") +
                        "SET STOPONERROR ON;\nINSERT INTO T VALUES (4);\nINSERT INTO NO_SUCH VALUES (5);\n");
  EXPECT_NE(Program("'" + Path("stop.sql") + "'"), 0) << output_;
  EXPECT_FALSE(Shows("End of script")) << output_;
  EXPECT_EQ(Query("open.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"2", "3"}));
}

TEST_F(QvsscriptSession, ResumedRunSkipsCommittedStatements) {
  Run(Create("r.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string script = Connect("r.fdb") +
                             "SET AUTODDL OFF;\n"
                             "INSERT INTO T VALUES (1);\nCOMMIT;\n"
                             "INSERT INTO T VALUES (2);\nCOMMIT;\n"
                             "INSERT INTO T VALUES (3);\nCOMMIT;\n"
                             "INSERT INTO T VALUES (4);\n"
                             "INSERT INTO LATER VALUES (5);\nCOMMIT;\n";
  Write("resume.sql", script);
  const std::string arguments = "'" + Path("resume.sql") + "' '-s" + Path("state.ini") + "'";
  ASSERT_EQ(Program(arguments), 1) << output_;
  EXPECT_TRUE(Shows("Specified state file doesn't exists, new state file has been created.")) << output_;
  const std::string position = std::to_string(script.rfind("COMMIT;\nINSERT INTO T VALUES (4)") + 8);
  {
    std::ifstream state(Path("state.ini"));
    const std::string text{std::istreambuf_iterator<char>(state), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("FirstUncommitedPos=" + position + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("pw"), std::string::npos) << text;
  }

  Run(Connect("r.fdb") + "CREATE TABLE LATER (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(Program(arguments), 0) << output_;
  EXPECT_TRUE(Shows("Executing script: " + Path("resume.sql") + " (from offset " + position + ")"))
      << output_;
  EXPECT_TRUE(Shows("Connecting to: '" + Path("r.fdb") + "'")) << output_;  // replayed
  EXPECT_EQ(Query("r.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "3", "4"}));
  EXPECT_EQ(Query("r.fdb", "SELECT A FROM LATER"), (Rows{"5"}));
}

// Statements between BATCH START and BATCH EXECUTE are held back and then run in order in the
// script's transaction.
TEST_F(QvsscriptSession, BatchRunsCollectedStatementsAtExecute) {
  Write("batch.sql", Create("b.fdb") +
                         "CREATE TABLE T (A INTEGER);\n"
                         "BATCH START;\n"
                         "INSERT INTO T VALUES (1);\n"
                         "CREATE TABLE U (B INTEGER);\n"
                         "INSERT INTO T VALUES (2);\n"
                         "BATCH EXECUTE;\n"
                         "INSERT INTO T SELECT COUNT(*) + 10 FROM T;\n");
  ASSERT_EQ(Program("'" + Path("batch.sql") + "'"), 0) << output_;
  // Held back, not run one by one: only the INSERT after the batch has its line.
  EXPECT_EQ(output_.find("Inserting into T"), output_.rfind("Inserting into T")) << output_;
  EXPECT_EQ(Query("b.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "12"}));
  EXPECT_EQ(Query("b.fdb", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'U'"), (Rows{"1"}));
}

TEST_F(QvsscriptSession, BatchFailuresAreCountedErrors) {
  const struct {
    const char* name;
    const char* script;
    const char* message;
    Rows rows;
  } cases[] = {
      {"empty", "BATCH EXECUTE;\n", "BATCH EXECUTE: There are no statements to execute", {}},
      {"invalid", "BATCH STOP;\n", "Invalid BATCH statement: must be BATCH START or BATCH EXECUTE.", {}},
      {"never executed",
       "BATCH START;\nINSERT INTO T VALUES (1);\n",
       "The script ended without BATCH EXECUTE: 1 collected statement(s) were not executed",
       {}},
      {"failing statement",
       "BATCH START;\nINSERT INTO T VALUES (1);\nINSERT INTO NO_SUCH VALUES (2);\nINSERT INTO T VALUES (3);\n"
       "BATCH EXECUTE;\n",
       "Statement 2 of 3 in the batch failed (1 before it ran, not committed)",
       {"1"}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const std::string database = std::string(test_case.name).substr(0, 5) + ".fdb";
    Write("fail.sql", Create(database) + "CREATE TABLE T (A INTEGER);\n" + test_case.script);
    // -N goes on after errors, so that the end of the script is reached.
    EXPECT_EQ(Program("-N '" + Path("fail.sql") + "'"), 1) << output_;
    EXPECT_TRUE(Shows(test_case.message)) << output_;
    EXPECT_TRUE(Shows("Script executed with errors.")) << output_;
    EXPECT_EQ(Query(database, "SELECT A FROM T ORDER BY A"), test_case.rows);
  }
}

// With no transaction active, COMMIT and ROLLBACK have nothing to do and succeed: every log line has
// its outcome.
TEST_F(QvsscriptSession, CommitWithoutTransactionSucceeds) {
  Write("idle.sql", "CREATE DATABASE '" + Path("idle.fdb") +
                        "' USER 'SYSDBA';\nCOMMIT;\nROLLBACK;\nCREATE TABLE T (A INTEGER);\n"
                        "INSERT INTO T VALUES (1);\nCOMMIT;\nCOMMIT;\n");
  ASSERT_EQ(Program("'" + Path("idle.sql") + "'"), 0) << output_;
  EXPECT_TRUE(
      Shows("(Line: 2) : Commiting work... Successful\n(Line: 3) : Rolling back... Successful\n"
            "(Line: 4) : Creating table T"))
      << output_;
  EXPECT_TRUE(
      Shows("(Line: 6) : Commiting work... Successful\n(Line: 7) : Commiting work... Successful\n\n"
            "Script executed successfully."))
      << output_;
}

// "/*" and "--" in a shell command are globs and options, not comments.
TEST_F(QvsscriptSession, ShellRunsTheCommandAsWritten) {
  Write("x/a.tmp", "a");
  Write("x/keep.txt", "keep");
  Write("src.txt", "copied");
  Write("shell.sql", Create("sh.fdb") + "CREATE TABLE T (A INTEGER);\n" + "SHELL rm -rf '" + Path("x") +
                         "'/*.tmp;\n"
                         "INSERT INTO T VALUES (1); /* a note */\n"
                         "SHELL cp --force '" +
                         Path("src.txt") + "' '" + Path("dst.txt") +
                         "';\n"
                         "INSERT INTO T VALUES (2);\n");
  ASSERT_EQ(Program("'" + Path("shell.sql") + "'"), 0) << output_;
  EXPECT_FALSE(std::filesystem::exists(Path("x/a.tmp")));
  EXPECT_TRUE(std::filesystem::exists(Path("x/keep.txt")));
  EXPECT_TRUE(std::filesystem::exists(Path("dst.txt")));
  EXPECT_EQ(Query("sh.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));
}

TEST_F(QvsscriptSession, ShellExitStatusCountsAndBackgroundChildrenAreNotAwaited) {
  // A command that touches its file only once the next command has let it (through a pipe), or
  // after a minute: a run that waited for it would find the file there.
  const auto waits_for_next = [this](const std::string& name) {
    EXPECT_EQ(::mkfifo(Path(name + ".go").c_str(), 0600), 0);
    return "(timeout 60 cat '" + Path(name + ".go") + "' > /dev/null || true) && touch '" + Path(name) + "'";
  };
  const auto lets_go = [this](const std::string& name) {
    return "test ! -e '" + Path(name) + "' && echo go > '" + Path(name + ".go") + "'";
  };
  // The child in the background keeps the output pipes open; the next command runs before it
  // ends.
  Write("background.sql",
        "SHELL (" + waits_for_next("late") + ") & echo started;\nSHELL " + lets_go("late") + ";\n");
  EXPECT_EQ(Program("'" + Path("background.sql") + "'"), 0) << output_;
  EXPECT_TRUE(Shows("Script executed successfully.")) << output_;

  // NOWAIT is the option only as a word of its own at the end; glued to the command it is text.
  Write("nowait.sql", "SHELL touch '" + Path("glued") + "'NOWAIT;\nSHELL " + waits_for_next("late2") +
                          " nowait;\nSHELL " + lets_go("late2") + ";\n");
  EXPECT_EQ(Program("'" + Path("nowait.sql") + "'"), 0) << output_;
  EXPECT_TRUE(std::filesystem::exists(Path("gluedNOWAIT")));

  Write("status.sql", "SHELL exit 3;\nSHELL kill -9 $$;\n");
  EXPECT_EQ(Program("-N '" + Path("status.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("The command ended with exit status 3")) << output_;
  EXPECT_TRUE(Shows("The command was ended by signal 9")) << output_;
  EXPECT_TRUE(Shows("Script executed with errors.")) << output_;
}

// A script may be INPUT again once it is done, but not while it is open, and chains have a depth limit.
TEST_F(QvsscriptSession, InputCyclesAndDeepChainsAreRefused) {
  Write("part.sql", "INSERT INTO T VALUES (1);\n");
  Write("twice.sql", Create("in.fdb") + "CREATE TABLE T (A INTEGER);\nINPUT part.sql;\nINPUT part.sql;\n");
  ASSERT_EQ(Program("'" + Path("twice.sql") + "'"), 0) << output_;
  EXPECT_EQ(Query("in.fdb", "SELECT COUNT(*) FROM T"), (Rows{"2"}));

  Write("cycle/a.sql", "INPUT b.sql;\n");
  Write("cycle/b.sql", "INPUT './a.sql';\n");
  EXPECT_EQ(Program("'" + Path("cycle/a.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("INPUT of a script that is already open in this chain: " + Path("cycle/./a.sql")))
      << output_;

  constexpr int kFiles = 100;
  for (int i = 0; i < kFiles; ++i) {
    Write("deep/f" + std::to_string(i) + ".sql", "INPUT f" + std::to_string(i + 1) + ".sql;\n");
  }
  Write("deep/f" + std::to_string(kFiles) + ".sql", "SELECT 1 FROM RDB$DATABASE;\n");
  EXPECT_EQ(Program("'" + Path("deep/f0.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("INPUT nested deeper than 64 scripts: " + Path("deep/f64.sql"))) << output_;
}

// A file cut short ends in the middle of a statement; what is left of it must not run.
TEST_F(QvsscriptSession, StatementCutOffAtTheEndIsNotRun) {
  Write("setup.sql", Create("cut.fdb") +
                         "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (5);\n"
                         "INSERT INTO T VALUES (6);\n");
  ASSERT_EQ(Program("'" + Path("setup.sql") + "'"), 0) << output_;
  for (const char* option : {"", "-N "}) {
    SCOPED_TRACE(option);
    Write("cut.sql", Connect("cut.fdb") + "INSERT INTO T VALUES (7);\nDELETE FROM T");
    EXPECT_EQ(Program(option + ("'" + Path("cut.sql") + "'")), 1) << output_;
    EXPECT_TRUE(Shows("the statement starting at line 3 has no terminator \";\"; it was not executed"))
        << output_;
    EXPECT_EQ(Query("cut.fdb", "SELECT COUNT(*) FROM T WHERE ID IN (5, 6)"), (Rows{"2"}));
  }
}

// Commits inside an INPUT script and inside INSERTEX move the resume point too: a resumed run
// neither repeats committed work nor skips the uncommitted rest.
TEST_F(QvsscriptSession, ResumeGoesIntoInputScriptsAndImports) {
  Run(Create("ri.fdb") + "CREATE TABLE T (A INTEGER);\nCREATE TABLE N (B INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("part.sql",
        "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T VALUES (2);\nINSERT INTO LATER VALUES (3);\n");
  Write("input.sql", Connect("ri.fdb") + "SET AUTODDL OFF;\nINPUT part.sql;\nINSERT INTO T VALUES (4);\n");
  const std::string input_run = "'" + Path("input.sql") + "' '-s" + Path("input.ini") + "'";
  ASSERT_EQ(Program(input_run), 1) << output_;
  Run(Connect("ri.fdb") + "CREATE TABLE LATER (A INTEGER);\n");
  ASSERT_EQ(Program(input_run), 0) << output_;
  EXPECT_EQ(Query("ri.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "4"}));
  EXPECT_EQ(Query("ri.fdb", "SELECT A FROM LATER"), (Rows{"3"}));

  // 1,200 rows are committed every 500; line 1,100 fails the first run.
  std::string data;
  for (int i = 1; i <= 1200; ++i) {
    data += (i == 1100 ? std::string("bad") : std::to_string(i)) + "\n";
  }
  Write("data.csv", data);
  Write("import.sql", Connect("ri.fdb") + "INSERTEX INTO N FROM CSV 'data.csv';\n");
  // "-s" and the name apart work as well.
  const std::string import_run = "'" + Path("import.sql") + "' -s '" + Path("import.ini") + "'";
  ASSERT_EQ(Program(import_run), 1) << output_;
  EXPECT_EQ(Query("ri.fdb", "SELECT COUNT(*) FROM N"), (Rows{"1000"}));
  Write("data.csv", StrReplace(data, "\nbad\n", "\n1100\n", kReplaceAll));
  ASSERT_EQ(Program(import_run), 0) << output_;
  EXPECT_EQ(Query("ri.fdb", "SELECT COUNT(*), COUNT(DISTINCT B), MIN(B), MAX(B) FROM N"),
            (Rows{"1200|1200|1|1200"}));
}

// Session directives before the resume point hold in the resumed run as they did in the first.
TEST_F(QvsscriptSession, ResumeReplaysSessionDirectives) {
  // Once BLOCKED has a row, only connections without database triggers get in.
  const std::string connect = "SET DBTRIGGERS OFF;\nSET LOGINPROMPT OFF;\n" + Connect("rs.fdb");
  Run(Create("rs.fdb") +
      "CREATE TABLE BLOCKED (A INTEGER);\nCREATE EXCEPTION E_BLOCKED 'blocked';\n"
      "SET TERM ^ ;\nCREATE TRIGGER ON_CONNECT ON CONNECT AS BEGIN IF (EXISTS(SELECT 1 "
      "FROM BLOCKED)) THEN EXCEPTION E_BLOCKED; END^\nSET TERM ; ^\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("session.sql", connect + "INSERT INTO BLOCKED VALUES (1);\nCOMMIT;\nINSERT INTO LATER VALUES (2);\n");
  const std::string run = "'" + Path("session.sql") + "' '-s" + Path("session.ini") + "'";
  ASSERT_EQ(Program(run), 1) << output_;
  Run(connect + "CREATE TABLE LATER (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(Program(run), 0) << output_;
  EXPECT_TRUE(Shows("Inserting into LATER... Successful")) << output_;
  EXPECT_FALSE(Shows("Inserting into BLOCKED")) << output_;
}

// A run killed between a commit and its state file write leaves the commit uncertain: the resumed
// run stops and names the statements, and goes on only as the user decides.
TEST_F(QvsscriptSession, UncertainCommitStopsTheResume) {
  Run(Create("u.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("u.sql", Connect("u.fdb") +
                     "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T VALUES (2);\nCOMMIT;\n"
                     "INSERT INTO T VALUES (3);\nCOMMIT;\n");
  const std::string run = "'" + Path("u.sql") + "' '-s" + Path("u.ini") + "'";
  EXPECT_EQ(ProgramBrokenAfterCommit(2, run), 137) << output_;
  ASSERT_EQ(Query("u.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));

  EXPECT_EQ(Program(run), 1) << output_;
  EXPECT_TRUE(Shows("The last commit recorded in the state file is uncertain")) << output_;
  EXPECT_TRUE(Shows("(lines 4 to 5) of " + Path("u.sql") + ":\nINSERT INTO T VALUES (2);\nCOMMIT;\n"))
      << output_;
  EXPECT_TRUE(Shows("-rbefore")) << output_;
  EXPECT_EQ(Query("u.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));

  EXPECT_EQ(Program(run + " -rafter"), 0) << output_;
  EXPECT_EQ(Query("u.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "3"}));
  std::ifstream state(Path("u.ini"));
  const std::string text{std::istreambuf_iterator<char>(state), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text.find("Pending"), std::string::npos) << text;
}

// An uncertain commit inside an INPUT script or an INSERTEX is named by the file it lies in: the
// statements of the INPUT script, the data lines of the import; a password is never shown, and a
// protected script's statements are shown as the run read them.
TEST_F(QvsscriptSession, UncertainCommitInsideInputOrImportNamesItsFile) {
  Run(Create("w.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  std::string data;
  for (int i = 1; i <= 1200; ++i) {
    data += std::to_string(i) + "\n";
  }
  Write("sub/data.csv", data);
  Write("sub/part.sql", "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T VALUES (2);\nCOMMIT;\n");
  Write("input.sql", Connect("w.fdb") + "INPUT 'sub/part.sql';\n");
  Write("import.sql", Connect("w.fdb") + "INSERTEX INTO T FROM CSV 'sub/data.csv';\n");
  // A protected script: its uncertain statements are shown restored, as the run read them.
  Write("plain.sql",
        Connect("w.fdb") + "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T VALUES (2);\nCOMMIT;\n");
  ASSERT_EQ(Program("'" + Path("plain.sql") + "' -e -pkey9 '-o" + Path("protected.esql") + "'"), 0)
      << output_;
  const struct {
    const char* script;
    int commit;
    std::string shown;
    std::string options = {};
  } cases[] = {
      {"input.sql", 2,
       "Inside the INPUT at line 2 of " + Path("input.sql") + ": " + Path("sub/part.sql") +
           ".\nUncertain statements, offsets 34 to 68 (lines 3 to 4) of " + Path("sub/part.sql") +
           ":\nINSERT INTO T VALUES (2);\nCOMMIT;\n"},
      {"import.sql", 2,
       "Uncertain: data lines 501 to 1000 of " + Path("sub/data.csv") +
           ", imported by the INSERTEX at line 2 of " + Path("import.sql") + ".\n"},
      {"protected.esql", 2,
       "(lines 4 to 5) of " + Path("protected.esql") + ":\nINSERT INTO T VALUES (2);\nCOMMIT;\n", " -pkey9"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.script);
    Run(Connect("w.fdb") + "DELETE FROM T;\n");
    const std::string run = "'" + Path(test_case.script) + "' '-s" + Path("w.ini") + "'" + test_case.options;
    std::filesystem::remove(Path("w.ini"));
    EXPECT_EQ(ProgramBrokenAfterCommit(test_case.commit, run), 137) << output_;
    EXPECT_EQ(Program(run), 1) << output_;
    EXPECT_TRUE(Shows(test_case.shown)) << output_;
    EXPECT_FALSE(Shows("'pw'")) << output_;
  }
}

// A state file that cannot say where this script goes on stops the run before anything runs: read
// as "start over" or "all done" it would repeat committed work or skip the rest.
TEST_F(QvsscriptSession, StateFilesThatDoNotFitTheScriptAreRefused) {
  Run(Create("f.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string script =
      Connect("f.fdb") +
      "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T\n  VALUES (2);\nINSERT INTO LATER VALUES (3);\n";
  Write("f.sql", script);
  const std::string run = "'" + Path("f.sql") + "' '-s" + Path("f.ini") + "'";
  ASSERT_EQ(Program(run), 1) << output_;
  std::ifstream file(Path("f.ini"), std::ios::binary);
  const std::string state{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::string position = std::to_string(script.find("COMMIT;") + 8);
  ASSERT_NE(state.find("FirstUncommitedPos=" + position + "\r\n"), std::string::npos) << state;
  ASSERT_NE(state.find("ScriptFile=" + Path("f.sql") + "\r\n"), std::string::npos) << state;

  // A position inside the second INSERT, with the digest of the text before it.
  const std::size_t inside = script.find("  VALUES (2)");
  const std::string inside_state =
      StrReplace(StrReplace(state, "FirstUncommitedPos=" + position,
                            "FirstUncommitedPos=" + std::to_string(inside + 1), kReplaceAll),
                 state.substr(state.find("ScriptDigest=") + 13, 40), base::Sha1Hex(script.substr(0, inside)),
                 kReplaceAll);
  const struct {
    const char* name;
    std::string state;
    std::string script;
    std::string message;
  } cases[] = {
      {"empty", "", script, "The state file is empty."},
      {"no script named", StrReplace(state, "ScriptFile=", "OldKey=", kReplaceAll), script,
       "The state file does not name the script it belongs to."},
      {"another script",
       StrReplace(state, "ScriptFile=" + Path("f.sql"), "ScriptFile=" + Path("g.sql"), kReplaceAll), script,
       "The state file belongs to the script " + Path("g.sql") + ", not to " + Path("f.sql") + "."},
      {"changed script", state, "-- a new first line\n" + script,
       "The script is not the one the state file was written for"},
      {"past the end", state, script.substr(0, 40), "lies past the end of the script (40 bytes)"},
      {"no position", StrReplace(state, "FirstUncommitedPos=", "FirstUncommitedPos=x", kReplaceAll), script,
       "The state file holds no valid resume position."},
      {"inside a statement", inside_state, script, "lies inside the statement at line 4"},
      {"another database",
       StrReplace(state, "DatabaseName=" + Path("f.fdb"), "DatabaseName=" + Path("o.fdb"), kReplaceAll),
       script, "its commits went to the database " + Path("o.fdb")},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Write("f.ini", test_case.state);
    Write("f.sql", test_case.script);
    EXPECT_EQ(Program(run), 1) << output_;
    EXPECT_TRUE(Shows(test_case.message)) << output_;
    EXPECT_FALSE(Shows("Inserting into")) << output_;
    EXPECT_EQ(Query("f.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1"}));
  }
}

// What the log shows: an unquoted user's name, the line where a failing statement starts, a long
// statement by its start and its length, and a dropped database.
TEST_F(QvsscriptSession, LogNamesUsersStartLinesAndDroppedDatabases) {
  const std::string long_insert = "INSERT INTO NO_SUCH VALUES ('" + std::string(6000, 'x') + "')";
  Write("log.sql", "CREATE DATABASE '" + Path("l.fdb") + "' USER SYSDBA;\nCONNECT '" + Path("l.fdb") +
                       "' USER SYSDBA;\nINSERT INTO NO_SUCH\n  VALUES (1);\n" + long_insert +
                       ";\nDROP DATABASE;\nDROP DATABASE;\n");
  EXPECT_EQ(Program("-N '" + Path("log.sql") + "'"), 1) << output_;
  EXPECT_TRUE(
      Shows("Connecting to: '" + Path("l.fdb") + "'... using libfbclient.so.2, User: SYSDBA... Successful"))
      << output_;
  EXPECT_TRUE(Shows("Error occurred while executing following statement (line 3):")) << output_;
  EXPECT_TRUE(Shows("Error occurred while executing following statement (line 5):")) << output_;
  EXPECT_TRUE(Shows("xxxx\n... (" + std::to_string(long_insert.size()) + " bytes in all)")) << output_;
  EXPECT_FALSE(Shows(std::string(4500, 'x'))) << output_;
  EXPECT_TRUE(Shows("(Line: 6) : Dropping database '" + Path("l.fdb") + "'... Successful")) << output_;
  EXPECT_FALSE(std::filesystem::exists(Path("l.fdb")));
  // Without a connection nothing is dropped, and that is no success.
  EXPECT_TRUE(Shows("(Line: 7) : Dropping database '" + Path("l.fdb") + "'... FAILED!")) << output_;
  EXPECT_TRUE(Shows("Database is not connected")) << output_;
}

// A database the run creates is the run's to change and drop at once: rows changed over several
// commits, a table with them dropped, then the database itself.
TEST_F(QvsscriptSession, CreatedDatabaseCanBeChangedAndDroppedInTheSameRun) {
  Write("drop.sql",
        "CREATE DATABASE '" + Path("drop.fdb") +
            "' USER 'SYSDBA';\nCREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\nCOMMIT;\n"
            "UPDATE T SET A = A + 1;\nCOMMIT;\nDELETE FROM T;\nCOMMIT;\nALTER TABLE T ADD B INTEGER;\n"
            "DROP TABLE T;\nCREATE TABLE U (A INTEGER);\nDROP DATABASE;\n");
  EXPECT_EQ(Program("'" + Path("drop.sql") + "'"), 0) << output_;
  EXPECT_TRUE(Shows("(Line: 10) : Dropping table T... Successful")) << output_;
  EXPECT_TRUE(Shows("(Line: 12) : Dropping database '" + Path("drop.fdb") + "'... Successful")) << output_;
  EXPECT_FALSE(std::filesystem::exists(Path("drop.fdb")));
}

// A script written for isql, run as its users run it: it creates its database without a password,
// fills it and ends without COMMIT. Both programs leave the same database behind.
TEST_F(QvsscriptSession, ScriptForIsqlGivesTheSameDatabaseAsIsql) {
  const auto script = [this](const std::string& database) {
    return "SET SQL DIALECT 3;\n"
           "CREATE DATABASE '" +
           Path(database) +
           "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
           "CREATE DOMAIN D_NAME AS VARCHAR(40) NOT NULL;\n"
           "CREATE EXCEPTION E_NEGATIVE 'negative amount';\n"
           "CREATE GENERATOR G_GOODS;\n"
           "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME D_NAME, NOTE BLOB SUB_TYPE TEXT,\n"
           "  AMOUNT NUMERIC(9, 2) DEFAULT 0);\n"
           "SET TERM ^ ;\n"
           "CREATE TRIGGER GOODS_BI FOR GOODS BEFORE INSERT AS\n"
           "BEGIN\n"
           "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_GOODS, 1);\n"
           "  IF (NEW.AMOUNT < 0) THEN EXCEPTION E_NEGATIVE;\n"
           "END^\n"
           "CREATE PROCEDURE TOTAL RETURNS (S NUMERIC(18, 2)) AS\n"
           "BEGIN\n"
           "  SELECT SUM(AMOUNT) FROM GOODS INTO :S;\n"
           "  SUSPEND;\n"
           "END^\n"
           "SET TERM ; ^\n"
           "COMMIT;\n"
           "INSERT INTO GOODS (NAME, AMOUNT) VALUES ('Tea', 2.50);\n"
           "INSERT INTO GOODS (NAME, AMOUNT) VALUES ('Coffee', 7.25);\n"
           "UPDATE GOODS SET NOTE = 'First line\n"
           "second line -- no comment\n"
           "third; line' WHERE NAME = 'Tea';\n"
           "UPDATE GOODS SET AMOUNT = AMOUNT + 1;\n";
  };
  Write("isql.sql", script("isql.fdb"));
  Write("qvs.sql", script("qvs.fdb"));
  std::string isql_output;
  ASSERT_EQ(Shell("isql-fb -q -i '" + Path("isql.sql") + "'", isql_output), 0) << isql_output;
  ASSERT_EQ(Program("'" + Path("qvs.sql") + "'"), 0) << output_;

  const auto metadata = [this](const std::string& database) {
    std::string text;
    Shell("isql-fb -x '" + Path(database) + "' -user SYSDBA", text);
    return StrReplace(text, Path(database), "DB", kReplaceAll);
  };
  const std::string extracted = metadata("qvs.fdb");
  EXPECT_NE(extracted.find("PROCEDURE TOTAL"), std::string::npos) << extracted;
  EXPECT_EQ(extracted, metadata("isql.fdb"));
  for (const char* sql : {"SELECT ID, NAME, NOTE, AMOUNT FROM GOODS ORDER BY ID", "SELECT S FROM TOTAL",
                          "SELECT GEN_ID(G_GOODS, 0) FROM RDB$DATABASE"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(Query("qvs.fdb", sql), Query("isql.fdb", sql));
  }
  EXPECT_EQ(Query("qvs.fdb", "SELECT NAME, AMOUNT FROM GOODS ORDER BY ID"),
            (Rows{"Tea|3.50", "Coffee|8.25"}));
}

// SIGTERM stops the run at once, also with -N and in the middle of a SHELL command: nothing after it
// runs, the uncommitted work is rolled back, and the exit code says which signal ended it.
TEST_F(QvsscriptSession, TerminationSignalStopsTheRunAndItsShellCommand) {
  Write("term.sql", "CREATE DATABASE '" + Path("term.fdb") +
                        "' USER 'SYSDBA';\nCREATE TABLE T (A INTEGER);\nCOMMIT;\nINSERT INTO T VALUES (1);\n"
                        "SHELL touch '" +
                        Path("started") + "' && sleep 20;\nSHELL touch '" + Path("after") +
                        "';\nINSERT INTO T VALUES (2);\n");
  const std::string command = "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' -N '" +
                              Path("term.sql") + "' -v'" + Path("term.log") + "' </dev/null >'" +
                              Path("term.out") + "' 2>&1 & pid=$!; for i in $(seq 600); do [ -e '" +
                              Path("started") +
                              "' ] && break; sleep 0.1; done; kill -TERM $pid; sent=$(date +%s%N); "
                              "wait $pid; status=$?; echo $status $(( ($(date +%s%N) - sent) / 1000000 ))";
  std::string reply;
  Shell(command, reply);
  // From the signal to the end, far less than the 20 seconds of the command it stopped.
  int status = -1;
  long long stop_ms = -1;
  std::istringstream(reply) >> status >> stop_ms;
  EXPECT_EQ(status, 128 + SIGTERM) << reply;
  EXPECT_GE(stop_ms, 0) << reply;
  EXPECT_LT(stop_ms, 15000) << reply;
  std::ifstream log(Path("term.log"));
  const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("Terminated by SIGTERM"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(Path("after")));
  EXPECT_EQ(Query("term.fdb", "SELECT COUNT(*) FROM T"), (Rows{"0"}));
}

}  // namespace
}  // namespace qvs

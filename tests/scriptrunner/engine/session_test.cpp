/*
 * Runs whole scripts through the engine and checks what they leave behind: settings, rows, error
 * messages, the state file and the version history. A typical test builds its script from the
 * fixture's Create or Connect text, calls Run, looks at errors_ and then reads the database
 * through a separate attachment with Query. Event handlers and hooks must be installed before the
 * run, and the live connection is inspected in AfterScriptExecuted. The fixture's engine_ and
 * errors_ last for a whole test, so loops over cases either expect no errors, clear the list or
 * build an engine of their own.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "session_fixture.h"

namespace qvs {
namespace {

// Binary mode keeps CR LF as it is on disk, which the state file checks compare byte by byte. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(SessionTest, SetDirectivesChangeTheSession) {
  // The temporary stream closes the file at the end of this statement, before any script reads it.
  // The blank line is skipped, names are trimmed and upper-cased, and only the first "=" splits: "
  // Name = x=y " becomes NAME with the value " x=y", which keeps its leading blank. A line without
  // "=" gives an empty value.
  std::ofstream(Path("params.txt")) << "id=7\n\n  Name = x=y \nflag\n";
  std::filesystem::create_directories(Path("sub"));
  // Directives without an argument differ. A bare SET STOPONERROR after ON turns it off and a bare
  // SET GARBAGE_COLLECT after OFF turns collection on again, but a bare SET LOGIN is an error. SQL
  // dialect 2 is stored as 1.
  const struct {
    std::string script;
    // Looked for as a part of the message. Text that starts with "F" is the exception: it marks
    // the missing BLOB file case, whose full message is built from the test folder's path further
    // down.
    std::string error;  // the one error expected, or none
    // Checked after failing directives too, to show whether the old value stays or is cleared.
    std::function<bool(TpFIBScript&)> holds;
  } cases[] = {
      {"SET AUTODDL OFF;", "", [](TpFIBScript& e) { return !e.Settings().auto_ddl; }},
      {"SET AUTODDL;\nSET AUTO;", "", [](TpFIBScript& e) { return e.Settings().auto_ddl; }},
      {"SET AUTODDL MAYBE;", "Incorrect SET AUTO DDL statement.",
       [](TpFIBScript& e) { return e.Settings().auto_ddl; }},
      {"SET SQL DIALECT 2;", "", [](TpFIBScript& e) { return e.Settings().create_dialect == 1; }},
      {"SET SQL 3;", "", [](TpFIBScript& e) { return e.Settings().create_dialect == 3; }},
      {"SET NAMES WIN1251;", "", [](TpFIBScript& e) { return e.Settings().names_charset == "WIN1251"; }},
      {"SET CLIENTLIB 'libother.so';\nSET CLIENTLIB;", "Empty file name in SET CLIENTLIB directive.",
       [](TpFIBScript& e) { return e.Settings().client_library == "libfbclient.so.2"; }},
      {"SET CLIENTLIB \"/opt/fb/lib/libfbclient.so\";", "",
       [](TpFIBScript& e) { return e.Settings().client_library == "/opt/fb/lib/libfbclient.so"; }},
      {"SET LOGIN PROMPT OFF;", "", [](TpFIBScript& e) { return !e.Settings().login_prompt; }},
      {"SET LOGINPROMPT OFF;\nSET LOGIN ON;", "", [](TpFIBScript& e) { return e.Settings().login_prompt; }},
      {"SET LOGIN;", "Incorrect SET LOGIN PROMPT statement.",
       [](TpFIBScript& e) { return e.Settings().login_prompt; }},
      {"SET STOPONERROR ON;", "", [](TpFIBScript& e) { return e.Settings().abort_on_error; }},
      {"SET STOPONERROR ON;\nSET STOPONERROR;", "",
       [](TpFIBScript& e) { return !e.Settings().abort_on_error; }},
      {"SET STOPONERROR YES PLEASE;", "Incorrect SET STOPONERROR statement.",
       [](TpFIBScript& e) { return !e.Settings().abort_on_error; }},
      {"SET DBTRIGGERS OFF;\nSET GARBAGE_COLLECT OFF;\nSET GARBAGE_COLLECT;", "",
       [](TpFIBScript& e) { return e.Settings().no_db_triggers && !e.Settings().no_garbage_collect; }},
      {"SET DBTRIGGERS NEVER;", "Incorrect SET DBTRIGGERS statement.",
       [](TpFIBScript& e) { return !e.Settings().no_db_triggers; }},
      {"SET PARAMFILE 'params.txt';", "",
       [](TpFIBScript& e) {
         return e.Settings().param_file_values ==
                std::vector<std::pair<std::string, std::string>>{{"ID", "7"}, {"NAME", " x=y"}, {"FLAG", ""}};
       }},
      {"SET PARAMFILE 'params.txt';\nSET PARAMFILE;", "Empty file name in SET PARAMFILE directive.",
       [](TpFIBScript& e) { return e.Settings().param_file_values.empty(); }},
      {"SET PARAMFILE 'params.txt';\nSET PARAMFILE nowhere.txt;", "doesn't exist!",
       [](TpFIBScript& e) {
         // The failed directive also drops the values that the first one had loaded from
         // params.txt.
         return e.Settings().param_file_values.empty() && e.Settings().param_file_name.empty();
       }},
      // A folder is no parameter file: read as one, every parameter would silently be NULL.
      {"SET PARAMFILE 'params.txt';\nSET PARAMFILE sub;", "is a folder, not a file",
       [](TpFIBScript& e) {
         return e.Settings().param_file_values.empty() && e.Settings().param_file_name.empty();
       }},
      {"SET BLOBFILE 'missing.lob';\nSET AUTODDL OFF;", "File \"/missing.lob\" doesn't exist!",
       [](TpFIBScript& e) { return e.Settings().blob_file_name.empty() && e.Settings().auto_ddl; }},
      {"SET BLOBFILE 'params.txt';", "",
       [](TpFIBScript& e) { return e.Settings().blob_file_name.ends_with("/params.txt"); }},
      {"SET TRPARAMS 'read; read_committed';", "",
       [](TpFIBScript& e) { return e.Keeper().PendingTransactionParams() == "read, read_committed"; }},
      {"SET TRPARAMS hurry;", "unknown",
       [](TpFIBScript& e) { return e.Keeper().PendingTransactionParams().empty(); }},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.script);
    // A new engine for each case, so no setting carries over from the case before.
    TpFIBScript engine;
    std::vector<std::string> errors;
    engine.Events().OnError = [&errors](TpFIBScript&, EScriptError& error) {
      errors.push_back(error.what());
    };
    // Relative names such as params.txt and sub are looked up in this folder.
    engine.Run().folder = dir_.path().string();
    engine.ScriptLines() = {test_case.script};
    engine.ExecuteScript();
    if (test_case.error.empty()) {
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else if (test_case.error.front() == 'F') {
      // The missing BLOB file names its full path and stops the run.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], "File \"" + Path("missing.lob") + "\" doesn't exist!");
    } else {
      // A wrong number of errors returns from the whole test, so the remaining cases do not run.
      // This also keeps errors[0] from being read on an empty list.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(test_case.error), std::string::npos) << errors[0];
    }
    EXPECT_TRUE(test_case.holds(engine));
  }
}

TEST_F(SessionTest, SetTransactionStartsATransactionOfThatKind) {
  // The first INSERT fails in the read-only transaction and is the one recorded error. The second
  // SET TRANSACTION replaces that transaction with a writable one, so only row 2 is stored.
  Run(Create("t.fdb") +
      "CREATE TABLE T (A INTEGER);\n"
      "SET TRANSACTION READ ONLY WAIT;\n"
      "INSERT INTO T VALUES (1);\n"
      "SET TRANSACTION READ WRITE NO WAIT;\n"
      "INSERT INTO T VALUES (2);\n"
      "COMMIT;\n");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("read-only"), std::string::npos) << errors_[0];
  EXPECT_EQ(Query("t.fdb", "SELECT A FROM T"), (Rows{"2"}));
}

TEST_F(SessionTest, ExitCommitsAndQuitRollsBack) {
  // Both words end the script at once, so row 3 shows up in no case although a COMMIT follows it.
  // Row 1 is committed beforehand, and row 2 tells a commit from a rollback.
  const struct {
    const char* stop;
    Rows rows;
  } cases[] = {{"EXIT", {"1", "2"}}, {"QUIT", {"1"}}, {"EXIT WORK", {"1", "2"}}};
  int number = 0;
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.stop);
    // The cases share one folder, so each needs its own file name: stop1.fdb, stop2.fdb and
    // stop3.fdb.
    const std::string name = "stop" + std::to_string(++number) + ".fdb";
    Run(Create(name) +
        "CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T VALUES (2);\n" +
        test_case.stop + ";\nINSERT INTO T VALUES (3);\nCOMMIT;\n");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_FALSE(engine_.Database().Connected());
    EXPECT_EQ(Query(name, "SELECT A FROM T ORDER BY A"), test_case.rows);
  }
}

// Every spelling of a password the connection takes stays out of the state file.
TEST(StateFile, LeavesPasswordsOut) {
  TScriptStateData state;
  state.DatabaseName = "db.fdb";
  // The password keys vary in case, in blanks around "=", in the isc_dpb_ prefix and in the _enc
  // ending. The first and last entries are ordinary parameters that must survive.
  state.Params = {"user_name=SYSDBA",    "password=p1",     "PASSWORD = p2",
                  "isc_dpb_password=p3", "password_enc=p4", "ISC_DPB_PASSWORD_ENC=p5",
                  "lc_ctype=UTF8"};
  const std::string text = FormatStateFile(state);
  // None of these values is part of the database name or of another parameter, so a hit points to
  // a password that was written.
  for (const char* secret : {"p1", "p2", "p3", "p4", "p5"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
  }
  // The two remaining parameters keep their order and stand on adjacent lines, with no gap where
  // the passwords were.
  EXPECT_NE(text.find("user_name=SYSDBA\r\nlc_ctype=UTF8\r\n"), std::string::npos) << text;
}

TEST_F(SessionTest, StateFileHoldsThePositionAfterTheLastCommit) {
  // The name has to be set before the run, because the file is written as the script commits.
  engine_.Keeper().StateFile().SetName(Path("state.ini"));
  const std::string script = Create("s.fdb") +
                             "SET AUTODDL OFF;\nCREATE TABLE T (A INTEGER);\nCOMMIT;\n"
                             "INSERT INTO T VALUES (1);\nCOMMIT WORK;\nINSERT INTO T VALUES (2);\nCOMMIT;\n"
                             "INSERT INTO T VALUES (3);\nQUIT;\n";
  Run(script);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::string text = ReadFile(Path("state.ini"));
  // Positions count from 1: the one after the third commit's ";".
  const std::size_t third = script.rfind("COMMIT;") + 8;
  // The 8 is the seven characters of "COMMIT;" plus one for counting from 1: found at index 200,
  // the position is 208. The search from the end skips "COMMIT WORK;", which does not match, and
  // QUIT rolls row 3 back, so the position stays behind the third commit. The password from the
  // CREATE DATABASE text is absent.
  EXPECT_EQ(text, "[Connection]\r\nDatabaseName=" + Path("s.fdb") +
                      "\r\nClientLib=libfbclient.so.2\r\nuser_name=SYSDBA\r\nlc_ctype=UTF8\r\n\r\n"
                      "[ScriptState]\r\nFirstUncommitedPos=" +
                      std::to_string(third) + "\r\n");
  const TScriptStateData state = ParseStateFile(text);
  EXPECT_EQ(state.FirstUncommitedPos, static_cast<std::int64_t>(third));
  EXPECT_EQ(state.Params, (std::vector<std::string>{"user_name=SYSDBA", "lc_ctype=UTF8"}));
  // A position that is not a number reads as -1 instead of raising an error.
  EXPECT_EQ(ParseStateFile("[scriptstate]\nfirstuncommitedpos=x\n").FirstUncommitedPos, -1);

  // Without a commit nothing is written.
  engine_.Keeper().StateFile().SetName(Path("none.ini"));
  // This run uses a file name of its own, as state.ini already exists from the run above and could
  // not show that nothing was written.
  Run(Connect("s.fdb") + "SET AUTODDL OFF;\nCREATE TABLE U (A INTEGER);\nQUIT;\n");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_FALSE(std::filesystem::exists(Path("none.ini")));
}

// The commits that SET TRPARAMS and SET TRANSACTION force move the resume position too: a resumed
// run must not insert the committed rows again.
TEST_F(SessionTest, ParameterSwitchCommitsMoveTheResumePosition) {
  for (const char* change : {"SET TRPARAMS 'read_committed';", "SET TRANSACTION READ WRITE;"}) {
    SCOPED_TRACE(change);
    // Five characters from index 4 give the file names TRPAR.fdb and TRANS.fdb, so the two passes
    // do not share a database.
    const std::string name = std::string(change).substr(4, 5) + ".fdb";
    // Both passes write the same state file. The second directive is three characters shorter, so
    // a position left over from the first pass would be three too high and fail the check below.
    engine_.Keeper().StateFile().SetName(Path("switch.ini"));
    int commits = 0;
    engine_.Events().AfterCommit = [&commits](TpFIBScript&) { ++commits; };
    const std::string script = Create(name) + "SET AUTODDL OFF;\nCREATE TABLE T (A INTEGER);\nCOMMIT;\n" +
                               "INSERT INTO T VALUES (1);\n" + change +
                               "\nINSERT INTO T VALUES (2);\nQUIT;\n";
    Run(script);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    // The index where the directive starts plus its length is the character after its ";", and the
    // last 1 turns that into a position counted from 1.
    const std::size_t after_change = script.find(change) + std::string(change).size() + 1;
    EXPECT_EQ(ParseStateFile(ReadFile(Path("switch.ini"))).FirstUncommitedPos,
              static_cast<std::int64_t>(after_change));
    EXPECT_EQ(commits, 1);  // only the script's own COMMIT is announced
    // Row 1 was committed by the directive and row 2 was rolled back by QUIT. Resuming at the
    // stored position therefore repeats only the second INSERT.
    EXPECT_EQ(Query(name, "SELECT A FROM T"), Rows{"1"});
  }
}

TEST_F(SessionTest, VersionHistoryKeepsOnlyCommittedTexts) {
  // The script gives each text a different fate: one view waits until the table is known, one
  // procedure is rolled back, one is lost with a failing statement, one is committed by hand and
  // one view is committed by AUTODDL. The terminator changes to "^" in between because the body of
  // "Kept" contains semicolons.
  Run(Create("h.fdb") +
      "CREATE TABLE QVS$VERSION_HISTORY (QVS$VH_ID BIGINT NOT NULL PRIMARY KEY, QVS$VH_OBJECT_TYPE "
      "SMALLINT,\n"
      "  QVS$VH_OBJECT_NAME VARCHAR(63), QVS$VH_BODY BLOB SUB_TYPE TEXT, QVS$VH_USER_NAME VARCHAR(63),\n"
      "  QVS$VH_MODIFY_DATE TIMESTAMP);\n"
      "CREATE SEQUENCE QVS$VERSION_HISTORY_ID_GEN;\n"
      // Committed while the engine did not know the table yet: written at the first commit after it does.
      "CREATE VIEW V_EARLY AS SELECT 1 AS X FROM RDB$DATABASE;\n" +
      Connect("h.fdb") +
      "SET AUTODDL OFF;\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P_ROLLED_BACK AS BEGIN END^\n"
      "ROLLBACK^\n"
      "CREATE PROCEDURE P_FAILED_LATER AS BEGIN END^\n"
      "CREATE TABLE RDB$DATABASE (X INTEGER)^\n"
      "CREATE OR ALTER PROCEDURE \"Kept\" RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END^\n"
      "COMMIT^\n"
      "SET TERM ; ^\n"
      "SET AUTODDL ON;\n"
      "create view v_auto as select 2 as x from rdb$database;\n");
  ASSERT_EQ(errors_.size(), 1u);  // the CREATE TABLE that takes the uncommitted procedure with it
  // The ids run 1, 2, 3 without a gap, so the two lost procedures used none. Quoted names keep
  // their case and unquoted ones are stored in upper case, as V_AUTO shows, while the body keeps
  // the spelling of the script. The types are 3 for a view and 1 for a procedure.
  EXPECT_EQ(Query("h.fdb",
                  "SELECT QVS$VH_ID, QVS$VH_OBJECT_TYPE, QVS$VH_OBJECT_NAME, QVS$VH_USER_NAME, "
                  "SUBSTRING(QVS$VH_BODY FROM 1 FOR 30) FROM QVS$VERSION_HISTORY ORDER BY QVS$VH_ID"),
            (Rows{"1|3|V_EARLY|SYSDBA|CREATE VIEW V_EARLY AS SELECT ",
                  "2|1|Kept|SYSDBA|CREATE OR ALTER PROCEDURE \"Kep",
                  "3|3|V_AUTO|SYSDBA|create view v_auto as select 2"}));
}

TEST_F(SessionTest, LoginIsAskedForMissingCredentials) {
  Run(Create("l.fdb"));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  // The dialog opens only when the password is missing and the prompt is on. With the prompt off,
  // the connection is tried without a password, which the embedded engine accepts.
  const struct {
    std::string script;
    bool accept;
    int asked;
    bool connected;
  } cases[] = {
      {"CONNECT '" + Path("l.fdb") + "' USER 'SYSDBA';", false, 1, false},
      {"CONNECT '" + Path("l.fdb") + "' USER 'SYSDBA';", true, 1, true},
      {"SET LOGINPROMPT OFF;\nCONNECT '" + Path("l.fdb") + "' USER 'SYSDBA';", false, 0, true},
      {Connect("l.fdb"), false, 0, true},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.script);
    TpFIBScript engine;
    std::vector<std::string> errors;
    engine.Events().OnError = [&errors](TpFIBScript&, EScriptError& error) {
      errors.push_back(error.what());
    };
    engine.Settings().use_current_connect = false;
    int asked = 0;
    // The user name from the script arrives filled in, and the password goes back through the
    // reference. Returning false cancels the script.
    engine.Hooks().login_dialog = [&](const std::string& database, std::string& user, std::string& password,
                                      std::string&) {
      ++asked;
      EXPECT_EQ(database, Path("l.fdb"));
      EXPECT_EQ(user, "SYSDBA");
      password = "typed";
      return test_case.accept;
    };
    bool connected = false;
    engine.Events().AfterScriptExecuted = [&connected](TpFIBScript& sender) {
      connected = sender.Database().Connected();
    };
    engine.ScriptLines() = {test_case.script};
    engine.ExecuteScript();
    // The count shows both that the dialog stays closed when it is not needed and that it is not
    // opened twice.
    EXPECT_EQ(asked, test_case.asked);
    EXPECT_EQ(connected, test_case.connected);
    // The whole list is compared, so a cancelled login must report this one message and nothing
    // more.
    EXPECT_EQ(errors, test_case.connected ? std::vector<std::string>{}
                                          : std::vector<std::string>{"Script execution canceled by user"});
  }
}

// A CREATE DATABASE whose login is cancelled leaves no database file behind.
TEST_F(SessionTest, CancelledCreateDatabaseLeavesNoFile) {
  engine_.Hooks().login_dialog = [](const std::string&, std::string&, std::string&, std::string&) {
    return false;
  };
  // The statement is written out here because the text from Create carries a password, and then
  // the dialog would not open.
  Run("SET SQL DIALECT 3;\nCREATE DATABASE '" + Path("gone.fdb") + "' USER 'SYSDBA';\n");
  EXPECT_EQ(errors_, (std::vector<std::string>{"Script execution canceled by user"}));
  EXPECT_FALSE(std::filesystem::exists(Path("gone.fdb")));
}

// The run goes on over the attachment CREATE DATABASE made, as isql does: attaching again would have
// the engine close the new database and open it once more. A character set the statement names, or
// another login, takes an attachment of its own.
TEST_F(SessionTest, CreateDatabaseGoesOnOverItsOwnAttachmentWhenItConnectsTheSame) {
  const struct {
    std::string clauses;
    std::string charset;
    bool own_attachment;
  } cases[] = {
      {"USER 'SYSDBA' PASSWORD 'pw'", "NONE", true},
      {"USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET UTF8", "UTF8", false},
  };
  // The handler is installed once and captures these two by reference, so each run overwrites the
  // values of the case before.
  std::string charset;
  bool own_attachment = false;
  engine_.Events().AfterScriptExecuted = [&](TpFIBScript& sender) {
    charset = sender.Database().Attachment().Charset();
    // The attachment that created the database began before the creation ended.
    fb::Transaction transaction(sender.Database().Attachment(), fb::TransactionParams::ReadCommitted());
    // The filter on CURRENT_CONNECTION picks the row of the run's own attachment. If it began at
    // 10:00:01.0 and the database was created at 10:00:01.2, the result is 1; an attachment made
    // afterwards gives 0.
    fb::Statement query(transaction,
                        "SELECT IIF(A.MON$TIMESTAMP <= D.MON$CREATION_DATE, 1, 0) FROM MON$ATTACHMENTS A "
                        "CROSS JOIN MON$DATABASE D WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    query.Execute();
    // The column is read only if a row was fetched, and an empty result counts as not the creating
    // attachment.
    own_attachment = query.Fetch() && query.Get(0).AsInt64() == 1;
  };
  int number = 0;
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.clauses);
    errors_.clear();
    const std::string name = "own" + std::to_string(++number) + ".fdb";
    Run("SET SQL DIALECT 3;\nCREATE DATABASE '" + Path(name) + "' " + test_case.clauses +
        ";\nCREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\n");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(charset, test_case.charset);
    EXPECT_EQ(own_attachment, test_case.own_attachment);
    // The script has no COMMIT, so finding row 1 also shows that a run that ends normally commits
    // its open work.
    EXPECT_EQ(Query(name, "SELECT A FROM T"), (Rows{"1"}));
  }
}

TEST_F(SessionTest, InputAndDescribeFailuresAreReported) {
  std::filesystem::create_directories(dir_.path() / "sub");
  // Row 2 is inserted before the failure, and row 4 must not be reached once STOPONERROR is on.
  std::ofstream(Path("sub/bad.sql"))
      << "INSERT INTO T VALUES (2);\nINSERT INTO NOPE VALUES (3);\nINSERT INTO T VALUES (4);\n";
  ::setenv("QVS_SESSION_SUB", "sub", 1);
  engine_.Run().folder = dir_.path().string();
  // The first four failures do not stop the run, because STOPONERROR is switched on only after
  // them. The last INPUT names its folder through an environment variable, in lower case although
  // it was set in upper case.
  Run(Create("i.fdb") +
      "CREATE TABLE T (A INTEGER);\n"
      "INPUT;\n"
      "INPUT 'sub/none.sql';\n"
      "DESCRIBE FIELD NOPE TABLE T 'no such column';\n"
      "DESCRIBE TABLE NOPE 'no such table';\n"
      "INSERT INTO T VALUES (1);\n"
      "SET STOPONERROR ON;\n"
      "INPUT '%qvs_session_sub%/bad.sql';\n"
      "INSERT INTO T VALUES (5);\n");
  ASSERT_EQ(errors_.size(), 5u);
  EXPECT_EQ(errors_[0], "Invalid file name in input directive!");
  EXPECT_EQ(errors_[1], "Cannot open file: " + Path("sub/none.sql"));
  EXPECT_NE(errors_[2].find("NOPE"), std::string::npos) << errors_[2];
  EXPECT_NE(errors_[3].find("NOPE"), std::string::npos) << errors_[3];
  // The nested failure stops both scripts; the connection is closed, so nothing was committed.
  EXPECT_NE(errors_[4].find("Table unknown"), std::string::npos) << errors_[4];
  EXPECT_FALSE(engine_.Database().Connected());
  // Rows 1 and 2 were inserted but never committed, and rows 4 and 5 were not reached. The query
  // itself works because CREATE TABLE had been committed before the failure.
  EXPECT_TRUE(Query("i.fdb", "SELECT A FROM T").empty());
}

TEST_F(SessionTest, ServerVersionDecidesKeywordsAndDescriptions) {
  // The settings are read again on each call, so the same helper sees the new list after the
  // server version changes. A binary search needs a sorted list, which is why the order is
  // asserted before its first use.
  const auto has = [this](const char* word) {
    const auto& words = engine_.Settings().keywords;
    return std::binary_search(words.begin(), words.end(), std::string(word));
  };
  ASSERT_TRUE(std::is_sorted(engine_.Settings().keywords.begin(), engine_.Settings().keywords.end()));
  // The doubled quote in the script must reach the database as a single one.
  Run(Create("v.fdb") + "CREATE TABLE T (A INTEGER);\nDESCRIBE TABLE T 'It''s ours';\n");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(engine_.Settings().server_code, ServerCode::kFB30);
  EXPECT_TRUE(engine_.Settings().server_features & kFeaturePackages);
  EXPECT_TRUE(has("BOOLEAN"));
  EXPECT_TRUE(has("ACTION"));  // of the base list
  EXPECT_EQ(Query("v.fdb", "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"),
            (Rows{"It's ours"}));

  // A server without COMMENT ON: the description goes to the system table, which this server refuses.
  engine_.SetServerVersion(ServerCode::kFB15);
  EXPECT_FALSE(has("BOOLEAN"));
  Run(Connect("v.fdb") + "DESCRIBE TABLE T 'other';\n");
  // The version set by hand outlasts the CONNECT, although the server itself was detected as kFB30
  // in the first run.
  EXPECT_EQ(engine_.Settings().server_code, ServerCode::kFB15);
  ASSERT_EQ(errors_.size(), 1u);
}

}  // namespace
}  // namespace qvs

// The database services of blocks against the loopback server: backup and restore, shutdown and
// online, users and the server log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fb/fb.h"
#include "service_block.h"
#include "temp_database.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// Tests run block expressions against databases on a real server and then check the effect through
// attachments of their own. SetUp fills a source database with 300 rows; Path hands out names of
// server databases and remembers them for TearDown, while LocalFile names files on the client
// side. The service functions give Null for success and a message for failure, so most checks
// compare with "<null>". Evaluate makes a new block for each call, so nothing held by a block
// passes from one call to the next.
class ServerServices : public testing::Test {
 protected:
  void SetUp() override {
    const auto info = testsupport::LoopbackServer();
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
    // Test databases are placed beside the server's configured database.
    data_dir_ = fs::path(server_.database).parent_path();
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test name and process id keep databases and files of parallel runs apart.
    prefix_ = test + "_" + std::to_string(::getpid());
    // The name is recorded before the database is created, so TearDown tries to drop it even when
    // a later step fails.
    source_ = Path("source.fdb");
    fb::Attachment attachment = fb::Attachment::Create(server_.Address(source_), Params());
    fb::Transaction ddl(attachment);
    attachment.ExecuteImmediate(ddl,
                                "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                "AMOUNT NUMERIC(15,2), NOTE BLOB SUB_TYPE TEXT, RAW BLOB SUB_TYPE BINARY)");
    // The table has to be committed before the fill, because Firebird does not let a transaction
    // insert into a table it has just created.
    ddl.Commit();
    fb::Transaction fill(attachment);
    attachment.ExecuteImmediate(
        fill,
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300) DO BEGIN "
        "INSERT INTO T VALUES (:I, 'Рядок ' || :I, :I * 1.25, LPAD('', 8000 + :I, 'Текст '), "
        "IIF(MOD(:I, 7) = 0, NULL, GEN_UUID() || LPAD('', 300, ASCII_CHAR(32 + MOD(:I, 90))))); "
        "I = I + 1; END END");
    fill.Commit();
  }

  void TearDown() override {
    for (const std::string& path : created_) {
      try {
        // A recorded name need not exist as a database, for example when a test expects its
        // restore to fail, so an error here is ignored and the remaining names are still dropped.
        fb::Attachment::Attach(server_.Address(path), Params()).Drop();
      } catch (const fb::Error&) {
      }
    }
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
      if (entry.path().filename().string().starts_with(prefix_)) {
        fs::remove(entry.path());
      }
    }
  }

  fb::ConnectionParams Params() const {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetPassword(server_.sysdba_password).SetCharset("UTF8");
    return params;
  }
  // A database of the server that the test drops at its end.
  std::string Path(const std::string& name) {
    // Calling this twice with one name records it twice; keep the returned text when the path is
    // needed again.
    created_.push_back((data_dir_ / (prefix_ + "_" + name)).string());
    return created_.back();
  }
  // A file of this process.
  std::string LocalFile(const std::string& name) const {
    return (fs::temp_directory_path() / (prefix_ + "_" + name)).string();
  }
  std::string Login() const { return "USER=SYSDBA;PASSWORD=" + server_.sysdba_password; }
  std::string ServiceParams() const {
    // Functions that address the server and not a database take this form: host, a slash, the
    // port, then the login.
    return "ServerName=" + server_.host + "/" + std::to_string(server_.port) + ";" + Login();
  }

  Rows Query(const std::string& path, const std::string& sql) const {
    // A new attachment for each query sees what other connections have committed and is gone on
    // return, so it does not stand in the way of a later shutdown. If the server refuses it, the
    // exception reaches the test, which the shutdown test relies on.
    fb::Attachment attachment = fb::Attachment::Attach(server_.Address(path), Params());
    fb::Transaction transaction(attachment);
    fb::Statement statement(transaction, sql);
    statement.Execute();
    Rows rows;
    while (statement.Fetch()) {
      std::string row;
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        // Columns are joined with "|" and Null is written out, so a Null and an empty text stay
        // different.
        row += (i ? "|" : "") + (statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }
  Rows TableRows(const std::string& path) const {
    // Blobs are compared by hash and length, which keeps a failure message readable where whole
    // notes would print thousands of characters. The order by ID makes two results comparable as
    // lists.
    return Query(path,
                 "SELECT ID, NAME, AMOUNT, HASH(NOTE), CHAR_LENGTH(NOTE), HASH(RAW), OCTET_LENGTH(RAW) "
                 "FROM T ORDER BY ID");
  }

  std::string Evaluate(const std::string& expression, const std::string& declarations = {}) {
    TQVSBlock block;
    return EvaluateInBlock(block, declarations, expression);
  }

  testsupport::ServerInfo server_;
  fs::path data_dir_;
  std::string prefix_;
  std::string source_;
  std::vector<std::string> created_;
};

std::vector<std::string> FileLines(const std::string& name) {
  // getline cuts at the line feed only, so a carriage return stays at the end of the line, where
  // the check of the log format expects it.
  std::ifstream file(name, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  return lines;
}

// A callback block that counts the lines it gets in a global variable and keeps the last one.
const std::string kCountingCallback =
    "EXECUTE QVSBLOCK (LINE VARCHAR(1000)) AS BEGIN "
    "qvsc_SetGlobalVar('LINES', qvsc_GetGlobalVar('LINES', 0) + 1); qvsc_SetGlobalVar('LAST', LINE); END";

TEST_F(ServerServices, BackupToTwoFilesAndRestoreUnderANewNameKeepEveryRow) {
  const std::string part1 = LocalFile("part1.fbk");
  const std::string part2 = LocalFile("part2.fbk");
  const std::string log = LocalFile("backup.log");
  // The block is kept here instead of using Evaluate, because its global variables are read after
  // the run.
  TQVSBlock block;
  const std::string backup = EvaluateInBlock(
      block, "",
      "qvsc_BackupDatabase(" + Quoted(server_.Address(source_)) + ", " + Quoted(part1 + "=1M;" + part2) +
          ", " + Quoted(Login() + ";LogFile=" + log) + ", " + Quoted(kCountingCallback) + ")");
  // The steps below read the files, so the test stops here if the backup failed.
  ASSERT_EQ(backup, "<null>");
  // "=1M" limits the first file to 1048576 bytes; whatever is left goes to the second, which has
  // no limit.
  EXPECT_LE(fs::file_size(part1), 1024u * 1024u);
  EXPECT_GT(fs::file_size(part2), 0u) << "the first file should have been full";

  // Every verbose line reached the callback block and the log, with the time in front.
  const std::vector<std::string> logged = FileLines(log);
  // Without a lower bound, an empty log would pass both the loop and the comparison of counts.
  ASSERT_GT(logged.size(), 10u);
  // A line such as "[12:34:56] some text" followed by a carriage return matches.
  const std::regex stamped(R"(\[\d\d:\d\d:\d\d\] .*\r)");
  for (const std::string& line : logged) {
    EXPECT_TRUE(std::regex_match(line, stamped)) << line;
  }
  // The callback changes globals of the block that called the service. Its count starts from the
  // default 0 and grows by one per line, so equality with the log means no line was lost or
  // repeated on either way.
  EXPECT_EQ(block.GlobalVars().Value(block.GlobalVars().IndexOf("LINES")).ToInt32(),
            static_cast<int>(logged.size()));

  const std::string restored = Path("restored.fdb");
  // The parts are named in the order they were written. The page size is given here so that the
  // query below can tell that the option was applied.
  EXPECT_EQ(
      Evaluate("qvsc_RestoreDatabase(" + Quoted(part1 + ";" + part2) + ", " +
               Quoted(server_.Address(restored)) + ", " + Quoted(Login() + ";C;PageSize=16384") + ", NULL)"),
      "<null>");
  EXPECT_EQ(TableRows(restored), TableRows(source_));
  EXPECT_EQ(Query(restored, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), Rows{"16384"});
}

TEST_F(ServerServices, BackupStreamedToThisProcessRestoresFromIt) {
  const std::string local = LocalFile("client.fbk");
  ASSERT_EQ(Evaluate("qvsc_BackupDatabase(" + Quoted(server_.Address(source_)) + ", " + Quoted(local) + ", " +
                     Quoted(Login() + ";BACKUPTOCLIENT") + ", NULL)"),
            "<null>");
  // 300 notes of at least 8000 characters give 2400000 as a lower bound; a smaller file would mean
  // that the stream was cut short.
  ASSERT_GT(fs::file_size(local), 300u * 8000u);

  const std::string restored = Path("from_client.fdb");
  const std::string log = LocalFile("restore.log");
  // The same file is now sent from this process to the server, with a log at the same time; for a
  // backup that pairing is refused, as the failure cases show.
  EXPECT_EQ(
      Evaluate("qvsc_RestoreDatabase(" + Quoted(local) + ", " + Quoted(server_.Address(restored)) + ", " +
               Quoted(Login() + ";RESTOREFROMCLIENT;CREATE_DATABASE;LogFile=" + log) + ", NULL)"),
      "<null>");
  EXPECT_EQ(TableRows(restored), TableRows(source_));
  EXPECT_FALSE(FileLines(log).empty());
}

TEST_F(ServerServices, FailuresComeBackAsTheResultText) {
  const std::string file = LocalFile("x.fbk");
  // Each case breaks one thing and names a piece of the message that must point to it. "=3G" is
  // 3221225472 bytes, above the limit of 2147483647, and "=lots" is not a number at all.
  const struct {
    std::string files;
    std::string database;
    std::string options;
    std::string expected;  // part of the result
  } cases[] = {
      {file, server_.Address(source_ + ".missing"), Login(), ".missing"},
      {file, server_.Address(source_), "USER=SYSDBA;PASSWORD=wrong", "password"},
      {file + "=3G", server_.Address(source_), Login(), "larger than 2147483647"},
      {file + "=lots", server_.Address(source_), Login(), "'lots'"},
      {file, "\\\\server\\share\\x.fdb", Login(), "not available"},
      // The server cannot stream the backup and its verbose lines at once.
      {file, server_.Address(source_), Login() + ";BACKUPTOCLIENT;LogFile=" + LocalFile("x.log"), "verbose"},
  };
  for (const auto& test_case : cases) {
    const std::string result =
        Evaluate("qvsc_BackupDatabase(" + Quoted(test_case.database) + ", " + Quoted(test_case.files) + ", " +
                 Quoted(test_case.options) + ", NULL)");
    EXPECT_NE(result.find(test_case.expected), std::string::npos) << test_case.files << ": " << result;
    // RunBlock puts "error:" in front when the block ended in an error, so its absence shows that
    // the failure came back as a value the script can test.
    EXPECT_FALSE(result.starts_with("error:")) << "the block itself should go on: " << result;
  }
  // The restore target takes a size after "=" as well, and a word there is quoted back in the
  // message.
  EXPECT_NE(Evaluate("qvsc_RestoreDatabase(" + Quoted(file) + ", " +
                     Quoted(server_.Address(Path("r.fdb")) + "=many") + ", " + Quoted(Login()) + ", NULL)")
                .find("'many'"),
            std::string::npos);
}

TEST_F(ServerServices, ShutdownRefusesAttachmentsUntilOnline) {
  const std::string database = Quoted(server_.Address(source_));
  // Held in an optional so that the attachment can be closed in the middle of the test.
  std::optional<fb::Attachment> holder = fb::Attachment::Attach(server_.Address(source_), Params());
  // Denying new attachments fails while one is still there after the wait.
  const std::string denied =
      Evaluate("qvsc_ShutdownDatabase(" + database + ", " + Quoted(Login() + ";WAIT=1;DenyAttachment") + ")");
  EXPECT_NE(denied, "<null>");
  // A failed shutdown must leave the database open to new attachments.
  EXPECT_NO_THROW(Query(source_, "SELECT 1 FROM RDB$DATABASE"));

  holder.reset();
  EXPECT_EQ(
      Evaluate("qvsc_ShutdownDatabase(" + database + ", " + Quoted(Login() + ";MODE=Full;WAIT=0") + ")"),
      "<null>");
  // Full shutdown keeps out even SYSDBA, the user these queries log in with.
  EXPECT_THROW(Query(source_, "SELECT 1 FROM RDB$DATABASE"), fb::Error);
  EXPECT_EQ(Evaluate("qvsc_OnlineDatabase(" + database + ", " + Quoted(Login()) + ")"), "<null>");
  EXPECT_EQ(Query(source_, "SELECT 1 FROM RDB$DATABASE"), Rows{"1"});
  // Online again is refused by the server, and said so.
  EXPECT_NE(Evaluate("qvsc_OnlineDatabase(" + database + ", " + Quoted(Login()) + ")"), "<null>");

  // Every mode takes every kind of wait.
  for (const char* options : {";MODE=Single;WAIT=1;DenyTransaction", ";MODE=multi;WAIT=1;DenyAttachment",
                              ";MODE=Full;WAIT=1;DenyAttachment", ";MODE=Single"}) {
    // The last case gives neither a wait nor a kind, so it covers the defaults. Each round ends
    // online, because the next one has to start from an open database.
    EXPECT_EQ(Evaluate("qvsc_ShutdownDatabase(" + database + ", " + Quoted(Login() + options) + ")"),
              "<null>")
        << options;
    EXPECT_EQ(Evaluate("qvsc_OnlineDatabase(" + database + ", " + Quoted(Login()) + ")"), "<null>")
        << options;
  }
}

TEST_F(ServerServices, UsersAreCreatedListedAlteredRecreatedAndDropped) {
  const std::string params = Quoted(ServiceParams());
  // Users belong to the server and not to the source database, so TearDown does not remove this
  // one; the process id keeps it apart from those of other runs.
  const std::string name = "QVS_USER_" + std::to_string(::getpid());
  const auto call = [&](const std::string& function, const std::string& data) {
    return Evaluate(function + "(" + params + ", " + Quoted(data) + ")");
  };
  // The full data of our user as GetUsers gives it, or "" when it is not listed.
  const auto listed = [&] {
    TQVSBlock block;
    // R first takes the result of GetUsers. Null means success, and R becomes '' until the name is
    // found; after a failure R keeps the message, so it shows up in the comparison. The loop
    // includes the index qvsc_High returns.
    return RunBlock(
        block,
        "DECLARE VARIABLE UNAMES VARIANT; DECLARE VARIABLE UDATA VARIANT; DECLARE VARIABLE I INTEGER = 0;",
        "R = qvsc_GetUsers(" + params +
            ", UNAMES, UDATA);\nIF (R IS NULL) THEN BEGIN R = '';\n"
            "  WHILE (I <= qvsc_High(UNAMES)) DO BEGIN\n"
            "    IF (UNAMES[I] = '" +
            name + "') THEN R = UDATA[I];\n    I = I + 1;\n  END END");
  };
  // Clears a user left by an interrupted run with the same process id. The result is ignored,
  // since the user is normally absent.
  call("qvsc_DropUser", name);

  // Names in Cyrillic reach the server and come back as they were.
  ASSERT_EQ(call("qvsc_CreateUser", "UserName=" + name + ";Password=first1;FirstName=Іван;LastName=Петренко"),
            "<null>");
  // Fields that were not given are still listed: an empty MiddleName and zero for both ids.
  EXPECT_EQ(listed(), "[UserData]\nUserName=" + name +
                          "\nFirstName=Іван\nMiddleName=\nLastName=Петренко\nUserID=0\nGroupID=0");
  fb::ConnectionParams login;
  login.SetUserName(name).SetPassword("first1");
  // Logging in proves the password, which the user list does not show.
  EXPECT_NO_THROW(fb::Attachment::Attach(server_.Address(source_), login).Detach());

  // A changed password keeps the names that are not given again.
  ASSERT_EQ(call("qvsc_AlterUser", "UserName=" + name + ";Password=second2;MiddleName=M"), "<null>");
  // FirstName and LastName were not passed to AlterUser, so finding them here shows that only the
  // given fields changed.
  EXPECT_NE(listed().find("FirstName=Іван\nMiddleName=M\nLastName=Петренко"), std::string::npos) << listed();
  login.SetPassword("second2");
  EXPECT_NO_THROW(fb::Attachment::Attach(server_.Address(source_), login).Detach());

  // Recreating, with the name in other letters, replaces the user as a whole.
  std::string lower = name;
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The lower-case name must replace the same user, because listed() still searches for the
  // upper-case one.
  ASSERT_EQ(call("qvsc_RecreateUser", "UserName=" + lower + ";Password=third3;FirstName=Olena"), "<null>");
  // MiddleName and LastName are empty now, unlike after AlterUser, where omitted fields kept their
  // values.
  EXPECT_NE(listed().find("FirstName=Olena\nMiddleName=\nLastName=\n"), std::string::npos) << listed();
  // A user that cannot be added back is not deleted first.
  EXPECT_NE(call("qvsc_RecreateUser", "UserName=bad name;Password=x"), "<null>");
  EXPECT_NE(call("qvsc_CreateUser", "Password=x"), "<null>");

  ASSERT_EQ(call("qvsc_DropUser", name), "<null>");
  // An empty text also rules out an error from GetUsers, whose message would be returned instead.
  EXPECT_EQ(listed(), "");
  EXPECT_NE(call("qvsc_DropUser", name), "<null>") << "dropping a missing user is an error";
}

TEST_F(ServerServices, UserListReplacesWhatTheArraysHeld) {
  TQVSBlock block;
  const std::string result =
      RunBlock(block, "DECLARE VARIABLE UNAMES VARIANT; DECLARE VARIABLE N INTEGER;",
               "N = qvsc_SetLength(UNAMES, 500);\nR = qvsc_Coalesce(qvsc_GetUsers(" +
                   Quoted(ServiceParams()) + ", UNAMES), '') || qvsc_High(UNAMES) || ':' || UNAMES[0];");
  // The fixture's server has SYSDBA and the test user; the 500 slots set before are gone.
  const std::size_t colon = result.find(':');
  ASSERT_NE(colon, std::string::npos) << result;
  // 50 is a loose limit: well above the few users expected, well below the 500 slots.
  EXPECT_LT(std::stoi(result.substr(0, colon)), 50) << result;
  EXPECT_FALSE(result.substr(colon + 1).empty()) << result;
}

TEST_F(ServerServices, ServerLogComesAsTextOrIntoAFile) {
  const std::string text = Evaluate("qvsc_GetServerLog(" + Quoted(ServiceParams()) + ", NULL)");
  EXPECT_FALSE(text.starts_with("error:")) << text;
  const std::string file = LocalFile("server.log");
  // Without a file name the log itself is the result; with one the log goes to the file and the
  // result is Null.
  EXPECT_EQ(Evaluate("qvsc_GetServerLog(" + Quoted(ServiceParams()) + ", " + Quoted(file) + ")"), "<null>");
  EXPECT_TRUE(fs::exists(file));
  // With a wrong password the result must differ from the log read before, so a refusal cannot
  // pass for log text.
  EXPECT_NE(Evaluate("qvsc_GetServerLog(" +
                     Quoted("ServerName=" + server_.host + "/" + std::to_string(server_.port) +
                            ";USER=SYSDBA;PASSWORD=wrong") +
                     ", NULL)"),
            text);
}

}  // namespace
}  // namespace qvs

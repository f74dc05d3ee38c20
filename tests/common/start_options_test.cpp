/*
 * Checks how start options are gathered from the command line, the environment and INI files, and
 * where a program keeps its data. The functions under test fill a TStartOptions in place or return
 * a new one; a login read from an INI file stays there in stored form until DatabaseUserName or
 * DatabasePassword turns it into plain text. Several tests change the environment of the whole
 * process, so the order of setting, calling and restoring matters. Files are made in temporary
 * folders, apart from the installed defaults, which are read from the build folder.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/settings/ini_file.h"
#include "common/core/settings/credential_codec.h"
#include "common/core/settings/start_options.h"
#include "temp_database.h"

// POSIX leaves it to the program to declare this variable. ChildEnvironment passes it on, so the
// child gets the environment as it stands at that moment.
extern char** environ;

namespace common {
namespace {

// One command line with its check. The check is a plain function pointer, so the lambdas in the
// table cannot capture anything. The name becomes part of the test name, where GoogleTest accepts
// only letters, digits and underscores and wants no duplicates.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  void (*check)(const TStartOptions&);
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, Applies) {
  TStartOptions options;
  // A name is set beforehand, so the dbname cases prove that the switch replaces a value already
  // there.
  options.database_name = "localhost:tornel";
  ApplyCommandLine(options, GetParam().args);
  GetParam().check(options);
}

// An argument is split at its first '=', so "dbname=a=b" gives "a=b". Quotes are removed only as a
// matching pair. "loglevel=3x" is not read as 3 but leaves the level at 2, and an empty
// "syslogport=" gives 514, not the 7000 set just before it. For genconfig the bare name or exactly
// "true" switches it on.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLine,
    ::testing::Values(
        CommandLineCase{"genconfig_alone",
                        {"genconfig"},
                        [](const TStartOptions& o) { EXPECT_TRUE(o.gen_default_config); }},
        CommandLineCase{"genconfig_true",
                        {"genconfig=true"},
                        [](const TStartOptions& o) { EXPECT_TRUE(o.gen_default_config); }},
        CommandLineCase{"genconfig_upper_stays_off",
                        {"genconfig=TRUE"},
                        [](const TStartOptions& o) { EXPECT_FALSE(o.gen_default_config); }},
        CommandLineCase{"genconfig_one_stays_off",
                        {"genconfig=1"},
                        [](const TStartOptions& o) { EXPECT_FALSE(o.gen_default_config); }},
        CommandLineCase{"names_are_case_sensitive",
                        {"GenConfig", "SHOWDBINFO"},
                        [](const TStartOptions& o) { EXPECT_FALSE(o.gen_default_config || o.show_db_info); }},
        CommandLineCase{
            "showdbinfo", {"showdbinfo="}, [](const TStartOptions& o) { EXPECT_TRUE(o.show_db_info); }},
        CommandLineCase{
            "loglevel_number", {"loglevel=3"}, [](const TStartOptions& o) { EXPECT_EQ(o.app_log_level, 3); }},
        CommandLineCase{"loglevel_not_a_number",
                        {"loglevel=3x"},
                        [](const TStartOptions& o) { EXPECT_EQ(o.app_log_level, 2); }},
        CommandLineCase{"syslogport_empty",
                        {"syslogport=7000", "syslogport="},
                        [](const TStartOptions& o) { EXPECT_EQ(o.syslog_port, 514); }},
        CommandLineCase{"sysloghost_dequoted",
                        {"sysloghost='10.0.0.5'"},
                        [](const TStartOptions& o) { EXPECT_EQ(o.syslog_host, "10.0.0.5"); }},
        CommandLineCase{"dbname_double_quotes",
                        {"dbname=\"srv:/data/shop db.fdb\""},
                        [](const TStartOptions& o) { EXPECT_EQ(o.database_name, "srv:/data/shop db.fdb"); }},
        CommandLineCase{"dbname_mixed_quotes_kept",
                        {"dbname='srv:shop\""},
                        [](const TStartOptions& o) { EXPECT_EQ(o.database_name, "'srv:shop\""); }},
        CommandLineCase{"value_keeps_later_equals",
                        {"dbname=a=b"},
                        [](const TStartOptions& o) { EXPECT_EQ(o.database_name, "a=b"); }},
        CommandLineCase{"later_wins_unknown_ignored",
                        {"dbname=one", "other=x", "dbname=two"},
                        [](const TStartOptions& o) { EXPECT_EQ(o.database_name, "two"); }}),
    [](const auto& test) { return std::string(test.param.name); });

// A round trip alone would still pass if both directions changed together, so the fixed text is
// compared in each direction too.
TEST(CredentialCodec, StoredFormAndRoundTrip) {
  // The stored form of existing settings files.
  EXPECT_EQ(EncodeStoredCredential("sysdba"), "776M776G776M776b776d776e");
  EXPECT_EQ(DecodeStoredCredential("776M776G776M776b776d776e"), "sysdba");
  // The samples include an empty text, Cyrillic, a character of four UTF-8 bytes, and a text long
  // enough for its stored form to be wrapped, so decoding has to cope with the line breaks.
  for (const std::string& text :
       {std::string(""), std::string("Пароль№1"), std::string("€ and \xF0\x9F\x98\x80"), std::string(40, 'x'),
        std::string("\xE2\x90\x80\xE2\x80\x80")}) {
    const std::string stored = EncodeStoredCredential(text);
    EXPECT_EQ(DecodeStoredCredential(stored), text) << text;
  }
}

// The "sysdba" example takes four stored characters per Latin letter, so 40 letters need 160 and
// cannot fit on one line. The break after 76 characters falls between whole groups: 19 times four.
TEST(CredentialCodec, LongTextIsWrappedAtSeventySixColumns) {
  const std::string stored = EncodeStoredCredential(std::string(40, 'p'));
  const auto first_break = stored.find("\r\n");
  ASSERT_NE(first_break, std::string::npos);
  EXPECT_EQ(first_break, 76u);
}

// The first text has characters outside the Base64 alphabet. The second is well-formed Base64, so
// it can be refused only by a check of the decoded bytes: 0xFF never occurs in UTF-8.
TEST(CredentialCodec, MalformedStoredFormIsRefused) {
  EXPECT_THROW(DecodeStoredCredential("not base64!"), CredentialCodecError);
  EXPECT_THROW(DecodeStoredCredential("/w=="), CredentialCodecError);  // a lone 0xFF byte
}

class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TORNEL_SUBSTIP", "10.1.1.7", 1);
    setenv("TORNEL_DBUSER", "clerk", 1);
    setenv("TORNEL_DBPASS", "s3cret", 1);
    setenv("TORNEL_TOKEN", "tok-42", 1);
  }
  // Only the address is removed here. TakeEnvironment leaves it in place for children but takes
  // the user, password and token out itself, as the test below checks.
  void TearDown() override { unsetenv("TORNEL_SUBSTIP"); }
};

// Returns the environment a program started now would see, by running env with its standard output
// sent into a pipe.
std::string ChildEnvironment() {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  char arg0[] = "env";
  char* argv[] = {arg0, nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, "/usr/bin/env", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end before reading. The read reports the end only when no
  // write end is open, so the loop below would otherwise wait forever.
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  // The output is drained before waitpid: a child with more output than the pipe holds blocks
  // while writing, and waiting for it first would never end. The loop stops at the end of the data
  // and on a read error alike.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST_F(Environment, SecretsAreTakenAndHiddenFromChildren) {
  TStartOptions options;
  options.stored_username = "not a stored form";  // must not be decoded
  TakeEnvironment(options, std::filesystem::path("/opt/tornel"));
  EXPECT_EQ(options.subst_ip, "10.1.1.7");
  EXPECT_EQ(options.auth_token, "tok-42");
  // The environment wins over stored_username, which holds text that is no encoded name.
  EXPECT_EQ(DatabaseUserName(options), "clerk");
  EXPECT_EQ(DatabasePassword(options), "s3cret");
  const std::string child = ChildEnvironment();
  EXPECT_EQ(child.find("TORNEL_TOKEN"), std::string::npos);
  EXPECT_EQ(child.find("TORNEL_DBUSER"), std::string::npos);
  EXPECT_EQ(child.find("TORNEL_DBPASS"), std::string::npos);
  // These two must be found, which also proves that the capture worked: the three checks above
  // would pass on an empty string as well.
  EXPECT_NE(child.find("TORNEL_SUBSTIP=10.1.1.7"), std::string::npos);
  EXPECT_NE(child.find("FIREBIRD=/opt/tornel/"), std::string::npos);
}

// The settings file exists before the write, so this also checks that its [syslog] section
// survives and that the mode ends as 0600 although an ordinary stream created the file.
TEST(SettingsIni, WrittenPrivateAndReadBack) {
  testsupport::TempDir dir;
  const auto ini_path = dir.path() / "settings.ini";
  {
    std::ofstream existing(ini_path);
    existing << "[syslog]\nhost=log.local\nport=1514\n";
  }
  const std::string long_password(30, 'q');  // its stored form is longer than one Base64 line
  WriteDatabaseSettings(ini_path, "srv:shop", "оператор", long_password);

  struct stat info {};
  ASSERT_EQ(stat(ini_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  TStartOptions options;
  // The login is kept as Base64 text, so the Cyrillic name comes back unchanged although the file
  // is read as CP1251.
  ApplySettingsIni(options, base::IniFile(ini_path, "CP1251"));
  EXPECT_EQ(options.database_name, "srv:shop");
  EXPECT_EQ(options.syslog_host, "log.local");
  EXPECT_EQ(options.syslog_port, 1514);
  EXPECT_EQ(DatabaseUserName(options), "оператор");
  EXPECT_EQ(DatabasePassword(options), long_password);
}

TEST(SettingsIni, DefaultsComeFromTheInstalledFile) {
  testsupport::TempDir dir;
  // A missing file is no error: options come back with an empty stored password.
  EXPECT_EQ(DefaultStartOptions(dir.path() / kDefaultsFileName).stored_password, "");
  // The stream is a temporary that closes at the end of this statement, so the text is in the file
  // before it is read below.
  std::ofstream(dir.path() / kDefaultsFileName)
      << "[database]\nname=db:main\nusername=" << EncodeStoredCredential("u")
      << "\npassword=" << EncodeStoredCredential("p") << "\n";
  const TStartOptions options = DefaultStartOptions(dir.path() / kDefaultsFileName);
  EXPECT_EQ(options.database_name, "db:main");
  EXPECT_EQ(DatabaseUserName(options), "u");
  EXPECT_EQ(DatabasePassword(options), "p");
}

// What is installed beside the programs is readable by everyone: it names the database, no login.
TEST(SettingsIni, TheInstalledDefaultsHoldNoLogin) {
  // The test run has to supply this variable. The check after it is fatal because a path cannot be
  // built from a null pointer.
  const char* build = std::getenv("TORNEL_BINARY_DIR");
  ASSERT_NE(build, nullptr);
  const std::filesystem::path installed = std::filesystem::path(build) / "bin" / kDefaultsFileName;
  // A missing file gives an empty stored password too, so without this check the last comparison
  // would prove nothing.
  ASSERT_TRUE(std::filesystem::is_regular_file(installed)) << installed;
  const TStartOptions options = DefaultStartOptions(installed);
  EXPECT_EQ(options.database_name, kDefaultDatabaseName);
  EXPECT_EQ(options.stored_username, "");
  EXPECT_EQ(options.stored_password, "");
}

TEST(ProgramPlace, DataFolderFallsBackWhenTheProgramFolderIsNoFolder) {
  testsupport::TempDir dir;
  EXPECT_EQ(ProgramDataDir(dir.path(), "app_tarvo"), dir.path());
  // A plain file given as the program folder forces the fallback. Nothing has made "xdg" yet, so
  // the call must create the whole chain of folders.
  const auto not_a_folder = dir.path() / "file";
  std::ofstream(not_a_folder) << "x";
  setenv("XDG_DATA_HOME", (dir.path() / "xdg").c_str(), 1);
  const auto data_dir = ProgramDataDir(not_a_folder, "app_tarvo");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(data_dir, dir.path() / "xdg" / "tornel" / "app_tarvo");
  EXPECT_TRUE(std::filesystem::is_directory(data_dir));
}

// Without a home folder the data folder lies in the shared temporary folder under a name anyone can
// guess: it must be this user's own, or someone else could plant links where the logs are written.
TEST(ProgramPlace, DataFolderInTheTemporaryFolderIsPrivate) {
  testsupport::TempDir dir;
  const auto not_a_folder = dir.path() / "file";
  std::ofstream(not_a_folder) << "x";
  // Copies are kept because the pointers from getenv may not survive the changes below. An unset
  // variable and an empty one both become "" and are both unset at the end.
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string old_tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  setenv("TMPDIR", dir.path().c_str(), 1);
  const auto own = dir.path() / ("tornel-" + std::to_string(::getuid()));
  std::filesystem::path data_dir;
  // The macros here and at the second call catch exceptions, so the code that restores HOME and
  // TMPDIR is reached.
  EXPECT_NO_THROW(data_dir = ProgramDataDir(not_a_folder, "app_tarvo"));
  struct stat st {};
  // Must be read before the rights are widened below. The mask covers group and others: 0700
  // passes, while 0750 leaves 050 and fails.
  const bool private_folder = ::stat(own.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
  std::error_code ignored;
  // Once the folder is open to all, the next call must throw instead of using it. The error_code
  // form keeps a failure here from skipping the restore.
  std::filesystem::permissions(own, std::filesystem::perms::all, ignored);
  EXPECT_ANY_THROW(ProgramDataDir(not_a_folder, "app_tarvo"));
  if (old_home.empty()) {
    unsetenv("HOME");
  } else {
    setenv("HOME", old_home.c_str(), 1);
  }
  if (old_tmp.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", old_tmp.c_str(), 1);
  }
  EXPECT_EQ(data_dir, own / "app_tarvo");
  EXPECT_TRUE(private_folder);
}

}  // namespace
}  // namespace common

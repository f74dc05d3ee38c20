/*
 * Checks how command-line options and ini files turn into run settings, global variables and
 * console messages. Options go one by one through ProcessOption, which changes a shared
 * RunSettings and variable list and reports through a RunnerOutput made on the same settings. The
 * ini tests first load the files that IniFilesToRead picks, in its order, and only then apply the
 * options, so a later source overwrites an earlier one. Their files live in a temporary program
 * folder and current folder, and their permissions matter, because a file that others can write to
 * is skipped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "scriptrunner/driver/options.h"
#include "scriptrunner/driver/runner_output.h"
#include "temp_database.h"

namespace qvs {
namespace {

// Packs the settings into one tuple so that a single comparison also catches a setting changed by
// accident. A member added to RunSettings has to be added here too, or these tests will not notice
// it.
auto Fields(const RunSettings& s) {
  return std::make_tuple(s.script_file, s.silent, s.verbose, s.log_file, s.log_option, s.only_errors,
                         s.show_user_progress, s.write_timestamp, s.connect_string, s.user_name, s.password,
                         s.role, s.charset, s.client_library, s.sql_dialect, s.extra_params, s.encrypt_only,
                         s.decrypt_only, s.protection_password, s.output_file, s.state_file,
                         s.progress_interval_seconds, s.continue_after_error);
}

// What a pass over the sources leaves behind: the settings, the variables and the text shown
// meanwhile.
struct Parsed {
  RunSettings settings;
  TQVSGlobalVars vars;
  std::string console;
};

// Applies options to default settings without reading an ini file. The output is built on
// parsed.settings itself, the object the options change, so the two must stay together until the
// loop ends.
Parsed Parse(const std::vector<std::string>& arguments) {
  Parsed parsed;
  std::ostringstream console;
  RunnerOutput output(console, parsed.settings);
  for (const auto& argument : arguments) {
    ProcessOption(argument, parsed.settings, parsed.vars, output);
  }
  parsed.console = console.str();
  return parsed;
}

TEST(RunnerOptions, EachOptionSetsItsSettingOnly) {
  const struct {
    std::vector<std::string> arguments;
    // Turns default settings into the expected ones. Whatever it leaves alone must still have its
    // default after parsing.
    std::function<void(RunSettings&)> expect;
  } cases[] = {
      {{"-S"}, [](RunSettings& s) { s.silent = true; }},
      {{"/S"}, [](RunSettings& s) { s.silent = true; }},
      {{"x"}, [](RunSettings&) {}},  // one character: ignored
      {{"ab"}, [](RunSettings& s) { s.script_file = "ab"; }},
      {{" \"my script.sql\" "}, [](RunSettings& s) { s.script_file = "my script.sql"; }},
      {{"/tmp/qvs-no-such-dir/x.sql"}, [](RunSettings& s) { s.script_file = "/tmp/qvs-no-such-dir/x.sql"; }},
      {{"/proc/self"}, [](RunSettings& s) { s.script_file = "/proc/self"; }},  // exists: a path, not "/p"
      {{"-N"}, [](RunSettings& s) { s.continue_after_error = true; }},
      {{"-Vlog.txt"},
       [](RunSettings& s) {
         s.verbose = true;
         s.log_file = "log.txt";
         // The switch is kept as typed because its case matters later: -V overwrites the log and
         // -v appends to it.
         s.log_option = "-V";
       }},
      {{"/v'my log.txt'"},
       [](RunSettings& s) {
         // Quotes around the name are removed here, while the -P row below keeps both its blank
         // and its quotes as part of the password.
         s.verbose = true;
         s.log_file = "my log.txt";
         s.log_option = "/v";
       }},
      {{"-D\"/data/x.fdb\""}, [](RunSettings& s) { s.connect_string = "/data/x.fdb"; }},
      {{"-P 'pw'"}, [](RunSettings& s) { s.password = " 'pw'"; }},  // taken as written
      {{"-Uadmin", "-Rboss", "-CUTF8"},
       [](RunSettings& s) {
         s.user_name = "admin";
         s.role = "boss";
         s.charset = "UTF8";
       }},
      {{"-L3"}, [](RunSettings& s) { s.sql_dialect = 3; }},
      {{"-L7"}, [](RunSettings& s) { s.sql_dialect = 7; }},
      {{"-Lx"}, [](RunSettings& s) { s.sql_dialect = 1; }},
      {{"-e", "-pPW", "-oout.esql"},
       [](RunSettings& s) {
         // Case separates unrelated options: -e encrypts while -E shows only errors, and -p is the
         // protection password while -P is the one for the connection.
         s.encrypt_only = true;
         s.protection_password = "PW";
         s.output_file = "out.esql";
       }},
      {{"/d"}, [](RunSettings& s) { s.decrypt_only = true; }},
      {{"-s state.ini"}, [](RunSettings& s) { s.state_file = "state.ini"; }},
      {{"-T"}, [](RunSettings& s) { s.write_timestamp = true; }},
      {{"-E"}, [](RunSettings& s) { s.only_errors = true; }},
      {{"-EX"}, [](RunSettings& s) { s.only_errors = true; }},
      {{"-EP"},
       [](RunSettings& s) {
         // Only a P after -E adds user progress; the -EX row shows another letter being ignored.
         s.only_errors = true;
         s.show_user_progress = true;
       }},
      {{"-llibfbclient.so.2"}, [](RunSettings& s) { s.client_library = "libfbclient.so.2"; }},
      {{"-A"}, [](RunSettings& s) { s.progress_interval_seconds = 1; }},
      {{"-A0"}, [](RunSettings& s) { s.progress_interval_seconds = 0; }},
      {{"-A5"}, [](RunSettings& s) { s.progress_interval_seconds = 5; }},
      {{"-Xa=1;b=2,c=3"}, [](RunSettings& s) { s.extra_params = "a=1;b=2,c=3"; }},
      {{"-Iother.ini", "-i", "-Gv=1"}, [](RunSettings&) {}},
      {{"-s"}, [](RunSettings&) {}},  // case matters: "-s" is not "-S"
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.arguments.front());
    // Starts from the defaults, so the row's function has to state just the differences.
    RunSettings expected;
    test_case.expect(expected);
    const Parsed parsed = Parse(test_case.arguments);
    EXPECT_EQ(Fields(parsed.settings), Fields(expected));
    // Silence shows that the option was recognised. That includes -I and -G, which leave the
    // settings alone: the first is used when ini files are chosen, the second fills the variables.
    EXPECT_EQ(parsed.console, "");
  }
}

// The unknown option comes before -S, so its message is written while the output is not yet
// silent, and the option after it must still take effect.
TEST(RunnerOptions, UnknownOptionIsReportedAndIgnored) {
  const Parsed parsed = Parse({"-Qvalue", "-S"});
  EXPECT_EQ(parsed.console, "Unknown parameter: -Qvalue\n");
  EXPECT_TRUE(parsed.settings.silent);
}

// The quoted name and value lose their quotes, and the equals sign inside "q=r" does not split the
// value again. Setting X after x replaces the value instead of adding an entry, and an argument
// without an equals sign adds nothing.
TEST(RunnerOptions, GlobalVariables) {
  const Parsed parsed = Parse({"-Gx=1", "-GX=2", "-G'a b'=\"q=r\"", "-Gnoequals", "-G=empty"});
  const auto value = [&](const char* name) {
    const int index = parsed.vars.IndexOf(name);
    // A marker of its own keeps a variable that was not set apart from one with an empty value.
    return index < 0 ? std::string("<absent>") : parsed.vars.Value(index);
  };
  EXPECT_EQ(value("x"), "2");  // names compare without regard to case
  EXPECT_EQ(value("a b"), "q=r");
  EXPECT_EQ(value("noequals"), "<absent>");
  EXPECT_EQ(parsed.vars.Count(), 3);  // x, "a b" and the empty name
}

// The four fixed lines come first, with the default user name and an empty role still written out.
// The extra text is then split at semicolons and commas, its parts are trimmed and empty ones
// dropped, so "a=1; b=2,,c=3 ;" gives three lines.
TEST(RunnerOptions, ConnectionParameterLines) {
  RunSettings settings;
  settings.password = "pw";
  settings.charset = "UTF8";
  settings.extra_params = "a=1; b=2,,c=3 ;";
  EXPECT_EQ(ConnectionParams(settings),
            (std::vector<std::string>{"password=pw", "user_name=SYSDBA", "sql_role_name=", "lc_ctype=UTF8",
                                      "a=1", "b=2", "c=3"}));
}

// Quotes count only when they open the trimmed text. Inside them a doubled quote stands for one,
// and whatever follows the closing quote is dropped, so 'it''s' tail becomes it's. Without a
// closing quote the text runs to its end, and a quote in the middle stays as it is.
TEST(RunnerOptions, UnquoteOption) {
  const std::pair<std::string, std::string> cases[] = {
      {"  plain  ", "plain"}, {"'it''s' tail", "it's"},     {"\"a \"\"b\"\"\"", "a \"b\""}, {"''", ""},
      {"'open", "open"},      {"mid'quote'", "mid'quote'"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(UnquoteOption(text), expected) << text;
  }
}

// Gives each test its own program folder and current folder, both with a QVSScript.ini, and a
// third file that is read only when -I names it.
class IniPrecedence : public testing::Test {
 protected:
  void SetUp() override {
    program_ = root_ / "bin";
    current_ = root_ / "work";
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(current_);
    // Password and Role are set in this file alone, so a test can see them survive when the
    // current folder's file overrides just UserName and G1. Its lines end in CR LF and those of
    // the other files in LF; both forms must load.
    Write(program_ / "QVSScript.ini",
          "[DefaultValues]\r\nPassword=shipped\r\nUserName=PROG\r\nRole=PROGROLE\r\n[GlobalVars]\r\nG1="
          "prog\r\n");
    Write(current_ / "QVSScript.ini",
          "[DefaultValues]\nUserName=CUR\nSQLDialect=3\n[GlobalVars]\nG1='cur'\n");
    Write(root_ / "named.ini", "[DefaultValues]\nUserName=NAMED\nSilent=1\n");
  }
  // Its owner's to write whatever the umask, or it would not be read.
  static void Write(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the mode is set.
    std::ofstream(path, std::ios::binary) << text;
    using P = std::filesystem::perms;
    // Replaces the whole mode with 0644 instead of adding bits to what the umask left.
    std::filesystem::permissions(path, P::owner_read | P::owner_write | P::group_read | P::others_read);
  }

  // Reads the ini files first and applies the options after them, which is what makes options win.
  // The arguments are used twice: once to choose the files by -I, once for their own settings. The
  // current folder is a parameter, so the test need not change the working directory of the
  // process.
  Parsed Load(const std::vector<std::string>& arguments, const std::filesystem::path& current) {
    Parsed parsed;
    std::ostringstream console;
    RunnerOutput output(console, parsed.settings);
    for (const auto& file : IniFilesToRead(arguments, program_, current)) {
      LoadIniDefaults(file, parsed.settings, parsed.vars, output);
    }
    for (const auto& argument : arguments) {
      ProcessOption(argument, parsed.settings, parsed.vars, output);
    }
    parsed.console = console.str();
    return parsed;
  }

  // Must stay above root_, which is initialised from it; members are initialised in the order they
  // are declared.
  testsupport::TempDir temp_;
  const std::filesystem::path root_ = temp_.path();
  std::filesystem::path program_;
  std::filesystem::path current_;
};

// In the first row the user, dialect and G1 come from the current folder, while password and role
// remain from the program folder. With -I and a name neither folder's file is read, even if the
// named file is missing, hence the empty password. A bare -I turns off every ini file wherever it
// stands among the arguments.
TEST_F(IniPrecedence, LaterSourcesWin) {
  const std::string named = (root_ / "named.ini").string();
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    bool run_in_program_folder;
    std::string user, password, role, global;
    int dialect;
  } cases[] = {
      {"program folder, then current folder", {}, false, "CUR", "shipped", "PROGROLE", "cur", 3},
      {"current folder is the program folder", {}, true, "PROG", "shipped", "PROGROLE", "prog", 1},
      {"options override ini files", {"-Uopt", "-GG1=opt"}, false, "opt", "shipped", "PROGROLE", "opt", 3},
      {"a named file replaces both", {"-I" + named}, false, "NAMED", "", "", "<absent>", 1},
      {"a bare -I after a name disables all", {"-I" + named, "-I"}, false, "SYSDBA", "", "", "<absent>", 1},
      {"a bare -I before a name disables all", {"/I", "-I" + named}, false, "SYSDBA", "", "", "<absent>", 1},
      {"a missing named file is skipped",
       {"-I" + (root_ / "none.ini").string()},
       false,
       "SYSDBA",
       "",
       "",
       "<absent>",
       1},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const Parsed parsed = Load(test_case.arguments, test_case.run_in_program_folder ? program_ : current_);
    EXPECT_EQ(parsed.settings.user_name, test_case.user);
    EXPECT_EQ(parsed.settings.password, test_case.password);
    EXPECT_EQ(parsed.settings.role, test_case.role);
    EXPECT_EQ(parsed.settings.sql_dialect, test_case.dialect);
    // Looked up in lower case although the files write G1, since names ignore case.
    const int index = parsed.vars.IndexOf("g1");
    EXPECT_EQ(index < 0 ? "<absent>" : parsed.vars.Value(index).ToString(), test_case.global);
  }
}

// The echo shows lines as written, so G1 keeps its quotes although the stored value has none. Only
// the password is replaced, and the carriage returns of the first file must not appear.
TEST_F(IniPrecedence, EchoesEachFileWithPasswordsMasked) {
  const Parsed parsed = Load({}, current_);
  EXPECT_EQ(parsed.console, "Processing ini-file: " + (program_ / "QVSScript.ini").string() +
                                "\n    [DefaultValues]\n    Password=********\n    UserName=PROG\n"
                                "    Role=PROGROLE\n    [GlobalVars]\n    G1=prog\n"
                                "Processing ini-file: " +
                                (current_ / "QVSScript.ini").string() +
                                "\n    [DefaultValues]\n    UserName=CUR\n    SQLDialect=3\n"
                                "    [GlobalVars]\n    G1='cur'\n");
}

// The current folder's file from SetUp is still there, so the exact match proves that nothing of
// its echo is shown once Silent has been set.
TEST_F(IniPrecedence, SilentFromAnEarlierFileQuietsTheNextEcho) {
  Write(program_ / "QVSScript.ini", "[DefaultValues]\nSilent=1\n");
  const Parsed parsed = Load({}, current_);
  EXPECT_EQ(parsed.console, "Processing ini-file: " + (program_ / "QVSScript.ini").string() +
                                "\n    [DefaultValues]\n    Silent=1\n");
  EXPECT_TRUE(parsed.settings.silent);
}

// As ssh with its configuration: an ini file that others than its owner can write to, or that another
// user owns, is not read; nor is a client library of that kind that a read ini file names.
TEST_F(IniPrecedence, UntrustedFilesAreSkippedWithAWarning) {
  namespace fs = std::filesystem;
  const fs::path ini = current_ / "QVSScript.ini";
  const fs::path library = root_ / "libfbclient.so.2";
  Write(library, "");
  // The library is named only in this ini, so a row that skips the ini also expects an empty
  // client library.
  Write(ini, "[DefaultValues]\nUserName=CUR\nClientLib=" + library.string() + "\n");
  const auto mode = [](const fs::path& path, fs::perms perms) { fs::permissions(path, perms); };
  using P = fs::perms;
  const P kOwn = P::owner_read | P::owner_write | P::group_read | P::others_read;
  const P kFolder = P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
  const struct {
    std::string name;
    P ini_mode, library_mode;
    std::string warning, user, library;
    // Rows that test the modes of the files themselves leave these out and get 0755 folders.
    P ini_folder_mode = kFolder, library_folder_mode = kFolder;
  } cases[] = {
      {"trusted", kOwn, kOwn | P::owner_exec, "", "CUR", library.string()},
      {"ini's folder writable by others", kOwn, kOwn,
       "Skipping ini-file " + ini.string() + ": others than its owner can write to its folder\n", "PROG", "",
       kFolder | P::others_write},
      {"library's folder writable by its group", kOwn, kOwn,
       "Skipping ClientLib " + library.string() + ": others than its owner can write to its folder\n", "CUR",
       "", kFolder, kFolder | P::group_write},
      {"ini writable by others", kOwn | P::others_write, kOwn,
       "Skipping ini-file " + ini.string() + ": others than its owner can write to it\n", "PROG", ""},
      {"ini writable by its group", kOwn | P::group_write, kOwn,
       "Skipping ini-file " + ini.string() + ": others than its owner can write to it\n", "PROG", ""},
      {"library writable by others", kOwn, kOwn | P::others_write,
       "Skipping ClientLib " + library.string() + ": others than its owner can write to it\n", "CUR", ""},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    // The files and folders are shared by the rows, so all four modes are set each time; otherwise
    // a row would inherit the mode changed by the one before.
    mode(ini, test_case.ini_mode);
    mode(library, test_case.library_mode);
    mode(current_, test_case.ini_folder_mode);
    mode(root_, test_case.library_folder_mode);
    const Parsed parsed = Load({}, current_);
    // PROG means that the current folder's ini was skipped but the program folder's was still
    // read: a skipped file does not end the loading.
    EXPECT_EQ(parsed.settings.user_name, test_case.user);
    EXPECT_EQ(parsed.settings.client_library, test_case.library);
    const bool warned =
        !test_case.warning.empty() && parsed.console.find(test_case.warning) != std::string::npos;
    EXPECT_EQ(warned, !test_case.warning.empty()) << parsed.console;
    // The word must be absent when no warning is expected, and present otherwise.
    EXPECT_EQ(parsed.console.find("Skipping") == std::string::npos, test_case.warning.empty())
        << parsed.console;
  }

  // Another user's file, when this test may give one away.
  mode(ini, kOwn);
  // Only root may give a file away, so chown is not even tried for other users, and it can fail
  // for root too, for instance in a restricted container. Skipping ends the test here, but a
  // failure in the rows above still counts.
  if (::geteuid() != 0 || ::chown(ini.c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "no other user's file can be made here";
  }
  const Parsed parsed = Load({}, current_);
  EXPECT_EQ(parsed.settings.user_name, "PROG");
  EXPECT_NE(parsed.console.find("Skipping ini-file " + ini.string() + ": another user owns it\n"),
            std::string::npos)
      << parsed.console;
}

// The mask replaces what follows the equals sign, including a blank there, when the key contains
// "password" in any case. It has eight asterisks whatever the length of the value. An empty value
// stays empty, and a comment that merely mentions the word is left alone.
TEST(RunnerOptions, MaskIniLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"Password=quillbrod", "Password=********"},
      {"DB_PASSWORD = x", "DB_PASSWORD =********"},
      {"Password=", "Password="},
      {"UserName=SYSDBA", "UserName=SYSDBA"},
      {"; Password is set below", "; Password is set below"},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(MaskIniLine(line), expected) << line;
  }
}

}  // namespace
}  // namespace qvs

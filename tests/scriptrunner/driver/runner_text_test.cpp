/*
 * Checks the text that a run shows or logs, and its exit code. The first tests call the time
 * formatting, the masking of passwords and the progress line directly. The RunnerRun tests drive a
 * whole Runner over a small script in a temporary folder, then look at its return value, the
 * captured console and the log file. No database is needed: the default script has nothing to
 * execute, and where statements matter, a hook set through RunnerServices takes the place of the
 * server.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "scriptrunner/driver/runner.h"
#include "scriptrunner/driver/time_text.h"
#include "scriptrunner/engine/execution/mask_passwords.h"
#include "temp_database.h"

namespace qvs {
namespace {

// Units start at the largest one that is not zero, and those below it are written even when zero,
// so 3600000 gives "1h 0m 0s 0ms". 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4.
TEST(RunnerText, FormatElapsedTime) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {5, "5ms"},           {1000, "1s 0ms"},          {61005, "1m 1s 5ms"},
      {60000, "1m 0s 0ms"}, {3600000, "1h 0m 0s 0ms"}, {3723004, "1h 2m 3s 4ms"},
  };
  for (const auto& [ms, expected] : cases) {
    EXPECT_EQ(FormatElapsedTime(ms), expected) << ms;
  }
}

// The keyword, its blanks or equals sign and the secret are replaced together, so spacing and
// letter case around them change as well. A doubled quote belongs to the secret, and an unclosed
// one hides the rest of the text. The word is left alone inside a longer name, or where a comma,
// FROM or IS follows it, because then it is a column.
TEST(RunnerText, MaskPasswordsInAnyStatement) {
  const std::pair<std::string, std::string> cases[] = {
      {"CONNECT 'db' USER 'SYSDBA'   PASSWORD  'x''y' ROLE 'R'",
       "CONNECT 'db' USER 'SYSDBA' PASSWORD '********' ROLE 'R'"},
      {"create user bob password 'secret'", "create user bob PASSWORD '********'"},
      {"EXECUTE STATEMENT 'x' ON EXTERNAL 'db' AS USER 'u' PASSWORD 'p'",
       "EXECUTE STATEMENT 'x' ON EXTERNAL 'db' AS USER 'u' PASSWORD '********'"},
      {"CREATE CONNECTION c (password='p', user='u')", "CREATE CONNECTION c (PASSWORD '********', user='u')"},
      {"ALTER USER a PASSWORD 'open", "ALTER USER a PASSWORD '********'"},
      {"SELECT NEW_PASSWORD FROM T", "SELECT NEW_PASSWORD FROM T"},
      {"UPDATE T SET PASSWORD_HASH = 'h'", "UPDATE T SET PASSWORD_HASH = 'h'"},
      // isql takes the secret unquoted or double-quoted, key lists as a bare value.
      {"CONNECT 'db' USER SYSDBA PASSWORD masterkey;", "CONNECT 'db' USER SYSDBA PASSWORD '********';"},
      {"CONNECT 'db' PASSWORD \"mas\"\"ter\" ROLE R", "CONNECT 'db' PASSWORD '********' ROLE R"},
      {"qvsc_CreateUser('', 'UserName=bob;Password=first1;FirstName=Ivan')",
       "qvsc_CreateUser('', 'UserName=bob;PASSWORD '********';FirstName=Ivan')"},
      {"SELECT PASSWORD FROM T WHERE PASSWORD IS NULL", "SELECT PASSWORD FROM T WHERE PASSWORD IS NULL"},
      {"SELECT PASSWORD, NAME FROM T", "SELECT PASSWORD, NAME FROM T"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(MaskPasswords(text), expected) << text;
  }
}

// The secrets are taken from the statement and then looked for in the message, since a server may
// quote a piece of the statement without the PASSWORD keyword before it. Matching whole words
// keeps "pwd" intact when the secret is "pw".
TEST(RunnerText, MaskStatementSecretsInServerMessages) {
  const struct {
    std::string message, statement, expected;
  } cases[] = {
      {"Token unknown - line 1, column 35\n-S3cr", "CREATE USER BOB PASSWORD S3cr",
       "Token unknown - line 1, column 35\n-********"},
      // Quoted, it comes back bare; only whole words are secrets.
      {"-pw\nat pwd", "ALTER USER A PASSWORD 'pw'", "-********\nat pwd"},
      {"no secret here", "SELECT PASSWORD FROM T", "no secret here"},
  };
  for (const auto& [message, statement, expected] : cases) {
    EXPECT_EQ(MaskStatementSecrets(message, statement), expected) << statement;
  }
}

TEST(RunnerText, AdvancedProgressLineReachesTheConsoleEvenWhenSilent) {
  RunSettings settings;
  settings.silent = true;
  std::ostringstream console;
  RunnerOutput output(console, settings);
  THackClass sink(settings, output);
  const TpFIBScript idle_engine;
  // The 3725000 milliseconds are 1 h 2 min 5 s, shown as 01:02:05, and 45.678 is rounded to two
  // decimals. The hours are left out when zero, as in 00:00.
  sink.WriteAdvancedProgress(idle_engine, 12, 3725000, 45.678);
  EXPECT_EQ(console.str(), " SC: 12; POC: 45.68%; TS: 00:00; ETL: 01:02:05\n");
}

TEST(RunnerText, AdvancedProgressNamesTheRunningInputScript) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("qvs_progress_input_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "part.sql") << "SET BAIL ON;\n";
  RunSettings settings;
  std::ostringstream console;
  RunnerOutput output(console, settings);
  THackClass sink(settings, output);
  TpFIBScript engine;
  // The relative name in the INPUT statement is resolved against this folder, as the full path in
  // the expected line shows.
  engine.Run().folder = dir.string();
  engine.Events().OnBeforeExecuteStatement = [&](TpFIBScript& sender, TScriptStatement&) {
    // A handler set on the outer engine also runs for statements of the input script, but with
    // another engine as sender. Writing only then catches the moment when an input is running, and
    // the progress is still asked of the outer engine, which has to know the input's path.
    if (&sender != &engine) {
      sink.WriteAdvancedProgress(engine, 1, 0, 50.0);
    }
  };
  engine.ScriptLines() = {"INPUT 'sub/part.sql';"};
  engine.ExecuteScript();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(console.str(), " SC: 1; POC: 50.00%; TS: 00:00; ETL: 00:00 (INPUT: " +
                               (dir / "sub" / "part.sql").string() + ")\n");
  // After the run the outer engine must not keep pointing at an input script that has ended.
  EXPECT_EQ(engine.RunningInput(), nullptr);
}

class RunnerRun : public testing::Test {
 protected:
  void SetUp() override {
    script_ = (dir_ / "empty.sql").string();
    // A comment is no statement, so a run over this script succeeds without a connection.
    std::ofstream(script_) << "-- nothing to run\n";
  }

  // Puts a bare -I first so that no ini file on the machine can influence the run. The console is
  // emptied and a new Runner made each time, so a test can call this repeatedly and see only the
  // last run's text. The services are taken by value, which leaves the caller's copy usable for
  // another run.
  int Run(std::vector<std::string> arguments, RunnerServices services = {}) {
    arguments.insert(arguments.begin(), "-I");
    console_.str("");
    Runner runner(console_, dir_, std::move(services));
    return runner.Main(arguments);
  }

  // Binary mode keeps the CR LF pairs that the log tests compare. A file that cannot be opened
  // reads as an empty string.
  std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testsupport::TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
  std::string script_;
  std::ostringstream console_;
};

TEST_F(RunnerRun, LogIsOverwrittenOrAppended) {
  const auto log = dir_ / "run.log";
  // Stops before the elapsed time, which differs from run to run; the checks below therefore
  // compare only the beginning of the log.
  const std::string run_lines =
      "Executing script: " + script_ + "\r\n\r\nScript executed successfully.\r\nTotal execution time: ";
  std::ofstream(log, std::ios::binary) << "old\r\n";
  EXPECT_EQ(Run({script_, "-v" + log.string()}), 0);
  const std::string appended = ReadFile(log);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix: the old text, the rule of 80 equals signs, then the new run.
  EXPECT_EQ(appended.rfind("old\r\n" + std::string(80, '=') + "\r\n\r\n\r\n\r\n" + run_lines, 0), 0u)
      << appended;

  EXPECT_EQ(Run({script_, "-V" + log.string()}), 0);
  // With -V the log begins with the run itself, so both the old text and the separator are gone.
  EXPECT_EQ(ReadFile(log).rfind(run_lines, 0), 0u);
}

// A log that cannot be had is said at the start and the run goes on without it: the exit code is
// the script's own, or a wrapper that retries on 1 would run committed work again. A FIFO without
// a reader or a device is no log, and never blocks the start.
TEST_F(RunnerRun, LogThatCannotBeOpenedLeavesTheExitCodeToTheScript) {
  // Asserted, because without the FIFO the rows that use it would test an ordinary new file.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {(dir_ / "no_dir" / "x.log").string(), ""},
      {(dir_ / "fifo").string(), " (not a regular file)"},
      {"/dev/null", " (not a regular file)"},
  };
  for (const auto& [log, reason] : cases) {
    for (const std::string option : {"-V", "-v"}) {
      SCOPED_TRACE(option + log);
      // The run is silent, yet the message about the log must still reach the console.
      EXPECT_EQ(Run({script_, "-S", option + log}), 0);
      EXPECT_NE(
          console_.str().find("Cannot open log file: " + log + reason + "; the run goes on without a log.\n"),
          std::string::npos)
          << console_.str();
    }
  }
  // The path must still be a FIFO, not a regular file put in its place.
  EXPECT_EQ(std::filesystem::status(dir_ / "fifo").type(), std::filesystem::file_type::fifo);
}

// A log name that is a symbolic link is never followed: what it points at is neither made, written
// nor cut, and the run goes on without a log as with one that cannot be opened.
TEST_F(RunnerRun, LogIsNeverWrittenThroughASymlink) {
  const auto target = dir_ / "target.txt";
  const auto link = dir_ / "run.log";
  // The target does not exist yet, so the link dangles at first. The loop has to take the missing
  // target before the existing one, because the second pass creates it.
  std::filesystem::create_symlink(target, link);
  for (const bool target_exists : {false, true}) {
    if (target_exists) {
      std::ofstream(target) << "kept\n";
    }
    for (const std::string option : {"-V", "-v"}) {
      SCOPED_TRACE(option + (target_exists ? " to a file" : " to nothing"));
      EXPECT_EQ(Run({script_, option + link.string()}), 0);
      const std::string out = console_.str();
      EXPECT_NE(out.find("Cannot open log file: " + link.string() +
                         " (a symbolic link, which a log is never written through)"),
                std::string::npos)
          << out;
      // Shows that the script was really run after the log had been refused.
      EXPECT_NE(out.find("Executing script: " + script_), std::string::npos) << out;
      EXPECT_EQ(std::filesystem::exists(target), target_exists);
      EXPECT_EQ(target_exists ? ReadFile(target) : "kept\n", "kept\n");
    }
  }
  // A log made anew is its owner's only.
  EXPECT_EQ(Run({script_, "-V" + (dir_ / "new.log").string()}), 0);
  using std::filesystem::perms;
  // Looks only at the bits for group and others; those of the owner are not checked.
  EXPECT_EQ(std::filesystem::status(dir_ / "new.log").permissions() & (perms::group_all | perms::others_all),
            perms::none);
}

// Each failure ends with exit code 1, whether it concerns the script, the state file, the
// restoring or the connection. The text is searched for within the output, so other lines may
// surround it.
TEST_F(RunnerRun, FailuresCountForTheExitCode) {
  const std::string missing = (dir_ / "none.sql").string();
  const struct {
    std::vector<std::string> arguments;
    std::string shown;
  } cases[] = {
      {{missing}, "Cannot open script file: " + missing + "\n"},
      {{missing, "-S"}, "Cannot open script file: " + missing + "\n"},  // shown also when silent
      {{script_, "-sstate.ini"}, "Cannot open specified state file, execution terminated.\n"},
      {{script_, "-d"}, "Restoring protected script...\nCan't restore the script...\n"},
      {{script_, "-D/data/x.fdb", "-Rboss"},
       "Connecting to: /data/x.fdb\r\n    using clientlib: libfbclient.so.2\r\n    user name: SYSDBA\r\n"
       "    role name: boss... FAILED!\n\n--------  ERROR ----------\n"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.arguments.back());
    EXPECT_EQ(Run(test_case.arguments), 1);
    EXPECT_NE(console_.str().find(test_case.shown), std::string::npos) << console_.str();
  }
}

TEST_F(RunnerRun, StatementLinesAndErrors) {
  std::ofstream(script_) << "INPUT 'part.sql';\nCONNECT 'db' USER 'u' PASSWORD 'secret';\nCOMMIT;\n";
  // Marks the statements as a classifier would, and fails the CONNECT.
  RunnerServices services;
  // Lets the test change the engine before the script runs, so the real handlers of the runner are
  // exercised with made-up results.
  services.setup_engine = [](TpFIBScript& engine) {
    const auto starts = [](const std::string& text, const char* word) { return text.rfind(word, 0) == 0; };
    // The runner's own handler is kept and called after the marks are set. It prints the
    // statement's line from Kind, ObjectName and Extra, so calling it earlier would show a line
    // without them.
    auto before = engine.Events().OnBeforeExecuteStatement;
    engine.Events().OnBeforeExecuteStatement = [before, starts](TpFIBScript& sender,
                                                                TScriptStatement& statement) {
      statement.Kind = starts(statement.Text, "INPUT")     ? StatementKind::kInput
                       : starts(statement.Text, "CONNECT") ? StatementKind::kConnect
                                                           : StatementKind::kUnknown;
      statement.ObjectName = statement.Kind == StatementKind::kInput ? "'part.sql'" : "'db'";
      statement.Extra = "User: u";
      before(sender, statement);
    };
    // Takes over execution: the CONNECT is reported as an error, the others count as done, and
    // nothing reaches a server.
    engine.Hooks().executor = [starts](TpFIBScript& sender, TScriptStatement& statement) {
      const std::string text = sender.Reader().StatementText();
      const bool fails = starts(text, "CONNECT");
      if (fails) {
        EScriptError error(&statement, {}, 0, text, "unavailable database");
        sender.HandleError(error, false);
      }
      // The executor has to raise this event itself, for success and failure alike; its last
      // argument tells the runner which of the two happened.
      sender.Events().OnAfterExecuteStatement(sender, statement, text, !fails);
    };
  };
  // With -N the run goes on past the failed CONNECT to the final summary, but the exit code is
  // still 1.
  EXPECT_EQ(Run({script_, "-N"}, services), 1);
  const std::string out = console_.str();
  EXPECT_NE(out.find("(Line: 1) : Input script: 'part.sql'\r\n Successful\n"), std::string::npos) << out;
  EXPECT_NE(out.find("(Line: 2) : Connecting to: 'db'... using libfbclient.so.2, User: u... FAILED!\n\n"
                     "Error in script: " +
                     script_ +
                     "\nError occurred while executing following statement (line 2):\n"
                     "--------  STATEMENT ----------\n"
                     "CONNECT 'db' USER 'u' PASSWORD '********'\n\n"
                     "--------  ERROR ----------\nunavailable database\n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Script executed with errors."), std::string::npos);

  // Only errors: the successful statement prints nothing, the failing one its line and FAILED!.
  EXPECT_EQ(Run({script_, "-N", "-E"}, services), 1);
  const std::string errors_only = console_.str();
  EXPECT_EQ(errors_only.find("Input script"), std::string::npos) << errors_only;
  // In this mode the line of a statement can be shown only once it has failed. FAILED! then
  // follows the dots directly, without the blank seen in the full output.
  EXPECT_NE(errors_only.find("(Line: 2) : Connecting to: 'db'... using libfbclient.so.2, User: u...FAILED!"),
            std::string::npos)
      << errors_only;
}

}  // namespace
}  // namespace qvs

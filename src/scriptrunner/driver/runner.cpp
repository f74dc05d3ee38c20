/*
 * Carries one script run from start-up to exit code: defaults, ini files and command line fill
 * settings_ in that order, then RunScript decrypts, encrypts or executes the file they name.
 * Database, state file and protection work goes through the optional functions in services_, while
 * engine_ executes the statements. A step that stops the run writes its own message and counts an
 * error through sink_, so its caller just returns. Main turns the error count and a stop signal
 * into the exit code. Settings must be final before the stop callback, the log and the connection
 * use them.
 */
#include "scriptrunner/driver/runner.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/process/signal_name.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/driver/options.h"
#include "scriptrunner/driver/text_excerpt.h"
#include "scriptrunner/driver/time_text.h"
#include "scriptrunner/driver/uncertain_work.h"
#include "scriptrunner/driver/usage.h"
#include "scriptrunner/toolbox/version_info.h"
#include "sql/sql_text.h"

namespace qvs {

// Only builds the path; InitRunner creates it. A variable that is set but empty counts as unset,
// and with neither one usable the result is an empty path, which callers must test for.
std::filesystem::path UserDataFolder() {
  std::filesystem::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "Ostrel-Software" / "Plemorax";
}

// Members are built in the order the header declares them, so settings_ must stay ahead of
// output_, and both ahead of sink_, which receive them here.
Runner::Runner(std::ostream& console, std::filesystem::path program_dir, RunnerServices services)
    : output_(console, settings_),
      program_dir_(std::move(program_dir)),
      services_(std::move(services)),
      sink_(settings_, output_) {}

// Must run before the ini files and options are read, because it puts settings_ back to its
// defaults. setup_engine comes last, so it finds the sink and hooks in place and can replace what
// was set here.
void Runner::InitRunner() {
  std::error_code ignored;  // the folder is only made ready for later use
  if (const auto folder = UserDataFolder(); !folder.empty()) {
    std::filesystem::create_directories(folder, ignored);
  }
  version_ = GetExeVersionStr();
  engine_.Settings().program_version = version_;
  engine_.SetGlobalVars(&global_vars_);
  settings_ = RunSettings{};
  engine_.UpdateKeywords();
  engine_.Settings().console_mode = true;
  sink_.Attach(engine_);
  engine_.Settings().abort_on_error = true;
  engine_.Hooks().stop_signal = services_.stop_signal;
  engine_.Hooks().host_write_failure = [this] { return output_.TakeWriteFailure(); };
  if (services_.setup_engine) {
    services_.setup_engine(engine_);
  }
}

// All files write into the same settings_, so a value in a later file replaces that of an earlier
// one: the current folder's ini wins over the program folder's.
void Runner::ProcessIniFiles(const std::vector<std::string>& arguments,
                             const std::filesystem::path& current_dir) {
  for (const auto& file : IniFilesToRead(arguments, program_dir_, current_dir)) {
    LoadIniDefaults(file, settings_, global_vars_, output_);
  }
}

// Runs after the ini files so that the command line has the last word over them.
void Runner::ProcessOptions(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // "-s state.ini" names the state file like "-sstate.ini"; the name is no script.
    if ((arguments[i] == "-s" || arguments[i] == "/s") && i + 1 < arguments.size()) {
      // The pair "-s", "state.ini" is passed on as "-sstate.ini" and the extra increment skips the
      // name. A "-s" that ends the command line has no name to join and goes through unchanged
      // below.
      ProcessOption(arguments[i] + arguments[i + 1], settings_, global_vars_, output_);
      ++i;
      continue;
    }
    ProcessOption(arguments[i], settings_, global_vars_, output_);
  }
  if (settings_.continue_after_error) {
    engine_.Settings().abort_on_error = false;
  }
  engine_.Settings().connect_timeout_seconds = settings_.connect_timeout_seconds;
  // Handed over once the options are in, so the timeout is final; the default of 5 arrives as 5000
  // ms. The callback captures this runner and must be replaced before the runner is destroyed.
  if (services_.bound_stop) {
    services_.bound_stop(std::chrono::seconds(settings_.stop_timeout_seconds),
                         [this](int signal) { WriteLastWords(signal); });
  }
}

// Called from another thread while the run may be stuck, and it reads settings_ there, so
// settings_ must not change once ProcessOptions has passed this callback on.
void Runner::WriteLastWords(int signal) {
  std::string text = "Terminated by " + base::SignalName(signal) + ": the server has not answered for " +
                     std::to_string(settings_.stop_timeout_seconds) +
                     " s since the signal, so the run ends without it. The state of the open transaction is "
                     "unknown: the server rolls it back once it sees the connection gone, unless it was "
                     "being committed.";
  if (!settings_.state_file.empty()) {
    text += " The state file " + settings_.state_file +
            " holds the last commit this run knows of: run the "
            "script with it again to resume.";
  }
  output_.WriteLastWords(text);
}

int Runner::Main(const std::vector<std::string>& arguments) {
  InitRunner();
  std::error_code error;
  // With the error argument, a current folder that cannot be determined gives an empty path
  // instead of an exception.
  ProcessIniFiles(arguments, std::filesystem::current_path(error));
  ProcessOptions(arguments);
  if (!settings_.silent && !settings_.only_errors) {
    output_.WriteConsoleLine(BannerLine(version_));
    output_.WriteConsoleLine("");
  }
  if (arguments.empty()) {
    for (const auto& line : UsageLines()) {
      output_.WriteConsoleLine(line);
    }
    return 0;
  }
  RunScript();
  // A line the run could not write after its last statement is an error all the same.
  if (const std::string failure = output_.TakeWriteFailure(); !failure.empty()) {
    // Counted before the exit code is worked out, so a run whose only problem is lost output
    // returns 1.
    sink_.CountError();
    output_.WriteLogLine(failure, true);
  }
  output_.CloseLog();
  // As a shell reports a program a signal ended.
  if (const int signal = services_.stop_signal ? services_.stop_signal() : 0; signal != 0) {
    return 128 + signal;
  }
  return ErrorCount() > 0 ? 1 : 0;
}

// True also when no log was asked for; false means only that a requested log could not be opened.
bool Runner::OpenLog() {
  if (!settings_.verbose || settings_.log_file.empty()) {
    return true;
  }
  // The case of the option letter decides: "-V" and "/V" overwrite, while "-v" and "/v" do not.
  const bool overwrite = settings_.log_option == "-V" || settings_.log_option == "/V";
  if (output_.OpenLog(settings_.log_file, overwrite)) {
    return true;
  }
  std::error_code error;
  // symlink_status looks at the name itself, not at what a link points to; otherwise a link to a
  // regular file would get no reason in the message.
  const auto status = std::filesystem::symlink_status(settings_.log_file, error);
  const std::string reason =
      std::filesystem::is_symlink(status) ? " (a symbolic link, which a log is never written through)"
      : std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) ? " (not a regular file)"
                                                                                     : "";
  // Not an error of the script: counted, it would make a wrapper run committed work again.
  output_.WriteLogLine(
      "Cannot open log file: " + settings_.log_file + reason + "; the run goes on without a log.", true);
  return false;
}

void Runner::RunScript() {
  OpenLog();  // without a log the run goes on
  std::error_code error;
  // False for a missing file, a folder or an empty name, so these end here, before a connection is
  // opened or a state file touched.
  if (!std::filesystem::is_regular_file(settings_.script_file, error)) {
    output_.WriteLogLine("Cannot open script file: " + settings_.script_file, true);
    sink_.CountError();
    return;
  }
  if (settings_.decrypt_only) {
    Decrypt();
    return;
  }
  if (settings_.encrypt_only) {
    Encrypt();
    return;
  }
  // Has to precede Connect, which takes the library name from the engine's settings, not from
  // settings_. An empty name leaves the engine's own choice alone.
  if (!settings_.client_library.empty()) {
    engine_.SetClientLibrary(settings_.client_library);
  }
  // This is the password of a protected script; the database login goes separately through
  // ConnectionParams.
  engine_.Settings().password = settings_.protection_password;
  engine_.Settings().host_charset = settings_.charset;
  // An empty connect string is no error: the script starts without a connection made here.
  if (!settings_.connect_string.empty() && !Connect()) {
    return;
  }
  const std::filesystem::path script(settings_.script_file);
  // "/work/a.sql" gives "/work", while a bare "a.sql" gives the current folder.
  engine_.Run().folder = script.has_parent_path() ? script.parent_path().string()
                                                  : std::filesystem::current_path(error).string();
  if (!settings_.state_file.empty() && !LoadStateFile()) {
    return;
  }
  std::string executing = "Executing script: " + settings_.script_file;
  // The offset is only announced here; ExecuteScriptFile is given just the file name, and the
  // resume state sits in the engine.
  if (engine_.Keeper().StateFile().Loaded() && services_.first_uncommitted_position) {
    executing += " (from offset " + std::to_string(services_.first_uncommitted_position(engine_)) + ")";
  }
  output_.WriteLogLine(executing);
  engine_.ExecuteScriptFile(settings_.script_file);
  sink_.EndOpenLine();
  output_.WriteLogLine("");
  output_.WriteLogLine(ErrorCount() > 0 ? "Script executed with errors." : "Script executed successfully.");
  output_.WriteLogLine("Total execution time: " + FormatElapsedTime(engine_.Run().time_ms));
}

// Returns false only after the failure has been logged and counted.
bool Runner::Connect() {
  ConnectionSettings connection{settings_.connect_string, ConnectionParams(settings_), std::nullopt,
                                engine_.Settings().client_library};
  // Any other value, such as 0 or 4, leaves the dialect unset in the connection.
  if (settings_.sql_dialect >= 1 && settings_.sql_dialect <= 3) {
    connection.sql_dialect = settings_.sql_dialect;
  }
  std::string text = "Connecting to: " + connection.database_name +
                     "\r\n    using clientlib: " + connection.client_library +
                     "\r\n    user name: " + settings_.user_name;
  if (!settings_.role.empty()) {
    text += "\r\n    role name: " + settings_.role;
  }
  if (!settings_.only_errors) {
    output_.WriteLogText(text + "... ");
  }
  try {
    if (!services_.connect) {
      // Thrown so that a missing service takes the same reporting path as a refused connection.
      throw std::runtime_error("This runner has no database connection service");
    }
    services_.connect(connection, engine_);
  } catch (const std::exception& failure) {
    // The heading was held back above in this mode; it is written now so that the error shows
    // which database and user it concerns.
    if (settings_.only_errors) {
      output_.WriteLogText(text + "... ");
    }
    output_.WriteLogText("FAILED!");
    output_.WriteLogLine("");
    sink_.CountError();
    output_.WriteLogLine("");
    output_.WriteLogLine("--------  ERROR ----------");
    output_.WriteLogLine(failure.what());
    output_.WriteLogLine("");
    output_.WriteLogLine("Script executed with errors.");
    return false;
  }
  if (!settings_.only_errors) {
    output_.WriteLogText("Successful");
    output_.WriteLogLine("");
    output_.WriteLogLine("");
  }
  return true;
}

// A run that ended between a commit and the state file write leaves the commit uncertain; guessing
// would run those statements twice or not at all, so the user decides.
bool Runner::SettlePendingCommit() {
  // True lets the run go on, false ends it before any statement is executed. Without a pending
  // commit, or with one that lists no positions, there is nothing to settle.
  const TScriptStateData& state = engine_.Keeper().StateFile().Data();
  if (!state.Pending || state.Pending->positions.empty()) {
    return true;
  }
  const bool claimed = settings_.pending_commit == "before" || settings_.pending_commit == "after";
  // Here no database check can be used, so the user's word is final: "after" resolves the commit
  // as done, "before" as not done.
  if (claimed && (state.PendingInBlock || state.PendingCheck.empty())) {
    engine_.Keeper().StateFile().ResolvePendingCommit(settings_.pending_commit == "after");
    return true;
  }
  if (claimed) {
    // The database decides where it can; the option must agree with it.
    engine_.Resume().claimed_done = settings_.pending_commit == "after";
  }
  if (!state.PendingInBlock && !state.PendingCheck.empty()) {
    output_.WriteLogLine(
        "The last commit recorded in the state file is uncertain: the database will tell whether it went "
        "through.");
    return true;
  }
  // Only cases without a claim and without a usable check get this far; they all end in a counted
  // error and a request for -rbefore or -rafter.
  if (state.PendingInBlock) {
    output_.WriteLogLine(
        "An EXECUTE QVSBLOCK committed part of its work before the run ended: run again from its start, it",
        true);
    output_.WriteLogLine("would repeat that work; skipped, the rest of its work would be lost.", true);
  } else {
    output_.WriteLogLine(
        "The last commit recorded in the state file is uncertain: the run ended between the commit", true);
    output_.WriteLogLine("and the state file write.", true);
  }
  output_.WriteLogLine(UncertainWork(settings_.script_file, state, settings_.protection_password), true);
  output_.WriteLogLine(
      "Check the database, then run again with -rbefore to run them again or -rafter to go on "
      "after them.",
      true);
  sink_.CountError();
  return false;
}

// Cases that break share the closing blank line and return true, so a new StateFileLoad value that
// must stop the run needs its own case returning false.
bool Runner::LoadStateFile() {
  output_.WriteLogLine("Processing state file: " + settings_.state_file);
  const StateFileLoad result =
      services_.load_state ? services_.load_state(engine_, settings_.state_file, settings_.script_file)
                           : StateFileLoad::kCannotRead;
  switch (result) {
    case StateFileLoad::kLoaded:
      if (!SettlePendingCommit()) {
        return false;
      }
      output_.WriteLogLine("");
      break;
    case StateFileLoad::kNoName:
      output_.WriteLogLine("");
      break;
    case StateFileLoad::kCreated:
      output_.WriteLogLine("Specified state file doesn't exists, new state file has been created.");
      break;
    case StateFileLoad::kCannotCreate:
      output_.WriteLogLine("Cannot create specified state file, execution terminated.");
      sink_.CountError();
      return false;
    case StateFileLoad::kCannotRead:
      output_.WriteLogLine("Cannot open specified state file, execution terminated.");
      sink_.CountError();
      return false;
    case StateFileLoad::kInUse:
      output_.WriteLogLine(engine_.Keeper().StateFile().LoadProblem(), true);
      output_.WriteLogLine("Execution terminated.", true);
      sink_.CountError();
      return false;
    case StateFileLoad::kRefused:
      output_.WriteLogLine(engine_.Keeper().StateFile().LoadProblem(), true);
      output_.WriteLogLine(
          "The state file cannot resume this script, execution terminated. Delete it to run the script "
          "from the start.",
          true);
      sink_.CountError();
      return false;
  }
  output_.WriteLogLine("");
  return true;
}

// A missing service, a false result and an exception all reach the same closing message and count
// one error; the exception's text is logged first.
void Runner::Decrypt() {
  output_.WriteLogLine("Restoring protected script...");
  try {
    if (services_.decrypt &&
        services_.decrypt(settings_.script_file, settings_.output_file, settings_.protection_password)) {
      output_.WriteLogLine("Done!");
      return;
    }
  } catch (const std::exception& failure) {
    output_.WriteLogLine(failure.what());
  }
  output_.WriteLogLine("Can't restore the script...");
  sink_.CountError();
}

// The service returns nothing, so an exception is its only sign of failure, and a missing service
// raises one too.
void Runner::Encrypt() {
  output_.WriteLogLine("Protecting script...");
  try {
    if (!services_.encrypt) {
      throw std::runtime_error("This runner has no script protection service");
    }
    services_.encrypt(settings_.script_file, settings_.output_file, settings_.protection_password);
  } catch (const std::exception& failure) {
    output_.WriteLogLine(failure.what());
    sink_.CountError();
    return;
  }
  output_.WriteLogLine("Done!");
}

}  // namespace qvs

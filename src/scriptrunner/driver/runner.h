#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "scriptrunner/block/run/global_vars.h"
#include "scriptrunner/driver/engine_event_printer.h"
#include "scriptrunner/driver/run_settings.h"
#include "scriptrunner/driver/runner_output.h"
#include "scriptrunner/engine/execution/script_engine.h"

namespace qvs {

// What the runner hands to the database side when it connects before the script ("-D").
struct ConnectionSettings {
  std::string database_name;
  std::vector<std::string> params;
  std::optional<int> sql_dialect;  // only 1, 2 and 3 are applied
  std::string client_library;
};

// The parts of a run that live outside the driver: database access, the state file and script
// protection. A service that is not installed makes its step fail with a counted error.
struct RunnerServices {
  // Opens the database for the engine; raises on failure.
  std::function<void(const ConnectionSettings&, TpFIBScript&)> connect;
  // Loads the state file of a script file into the engine.
  std::function<StateFileLoad(TpFIBScript&, const std::string& state_file, const std::string& script_file)>
      load_state;
  // The first uncommitted position of a loaded state file.
  std::function<std::int64_t(const TpFIBScript&)> first_uncommitted_position;
  std::function<void(const std::string& script, const std::string& output, const std::string& password)>
      encrypt;
  // False when the script cannot be restored.
  std::function<bool(const std::string& script, const std::string& output, const std::string& password)>
      decrypt;
  // The termination signal received (0 while none): the run stops before its next statement.
  std::function<int()> stop_signal;
  // After a signal the process ends within `timeout`; when the run has not let go of the server by
  // then, `last_words` (with the signal) say so just before it ends.
  std::function<void(std::chrono::milliseconds timeout, std::function<void(int signal)> last_words)>
      bound_stop;
  // Prepares a fresh engine (statement executor, directive processor and the like).
  std::function<void(TpFIBScript&)> setup_engine;
};

// The QVSScript console program: ini files, options, banner, log, one script run, exit code.
class Runner {
 public:
  Runner(std::ostream& console, std::filesystem::path program_dir, RunnerServices services = {});

  // The whole program; returns the exit code.
  int Main(const std::vector<std::string>& arguments);

  // Start-up steps, in the order Main runs them.
  void InitRunner();
  void ProcessIniFiles(const std::vector<std::string>& arguments, const std::filesystem::path& current_dir);
  void ProcessOptions(const std::vector<std::string>& arguments);
  void RunScript();

  RunSettings& Settings() { return settings_; }
  TQVSGlobalVars& GlobalVars() { return global_vars_; }
  TpFIBScript& Engine() { return engine_; }
  int ErrorCount() const { return sink_.ErrorCount(); }

 private:
  bool OpenLog();
  bool Connect();
  bool LoadStateFile();
  bool SettlePendingCommit();
  // What a run that has to end without the server says, from the signal's own thread.
  void WriteLastWords(int signal);
  void Decrypt();
  void Encrypt();

  RunSettings settings_;
  RunnerOutput output_;
  std::filesystem::path program_dir_;
  RunnerServices services_;
  std::string version_;
  TQVSGlobalVars global_vars_;
  THackClass sink_;
  TpFIBScript engine_;
};

// The per-user data folder, created when missing: $XDG_CONFIG_HOME (or ~/.config) with the
// vendor's folders below it.
std::filesystem::path UserDataFolder();

}  // namespace qvs

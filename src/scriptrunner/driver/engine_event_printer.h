#pragma once

#include <chrono>
#include <string>

#include "scriptrunner/driver/run_settings.h"
#include "scriptrunner/driver/runner_output.h"
#include "scriptrunner/engine/execution/script_engine.h"

namespace qvs {

// Turns the engine's events into console and log lines and counts the errors.
class THackClass {
 public:
  THackClass(const RunSettings& settings, RunnerOutput& output) : settings_(settings), output_(output) {}

  // Assigns the handlers to the engine.
  void Attach(TpFIBScript& engine);

  void BeforeExecuteStatement(TpFIBScript& sender, TScriptStatement& statement);
  void AfterExecuteStatement(TpFIBScript& sender, const TScriptStatement& statement, bool succeeded);
  void ScriptError(TpFIBScript& sender, const EScriptError& error);
  void ScriptProgress(const std::string& message);
  void ScriptWarning(const std::string& message);

  // " SC: 12; POC: 45.00%; TS: 00:05; ETL: 00:06", on the console only.
  void WriteAdvancedProgress(const TpFIBScript& top_engine, int statements, std::int64_t estimated_left_ms,
                             double percent);

  // Ends a statement line that no outcome ended (COMMIT without an active transaction).
  void EndOpenLine();

  int ErrorCount() const { return error_count_; }
  void CountError() { ++error_count_; }

 private:
  const RunSettings& settings_;
  RunnerOutput& output_;
  int error_count_ = 0;
  int statement_count_ = 0;
  std::string pending_line_;
  bool line_open_ = false;  // a statement line waits for its ending
  std::chrono::steady_clock::time_point last_progress_ = std::chrono::steady_clock::now();
  const TpFIBScript* top_engine_ = nullptr;
};

}  // namespace qvs

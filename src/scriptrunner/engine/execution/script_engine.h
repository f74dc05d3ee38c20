#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fb/service.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/engine/reading/script_chars.h"
#include "scriptrunner/engine/reading/script_encoding.h"
#include "scriptrunner/engine/reading/script_reader.h"
#include "scriptrunner/engine/reading/script_source.h"
#include "scriptrunner/engine/reading/script_statement.h"
#include "scriptrunner/engine/reading/script_tokenizer.h"
#include "scriptrunner/engine/state/run_state.h"
#include "scriptrunner/engine/state/script_database.h"
#include "scriptrunner/engine/state/script_output.h"
#include "scriptrunner/engine/state/script_session.h"
#include "scriptrunner/engine/state/session_settings.h"
#include "scriptrunner/engine/state/transaction_keeper.h"
#include "scriptrunner/toolbox/server_version_info.h"

namespace qvs {

class TQVSGlobalVars;

class TpFIBScript;

// The engine's events; each handler receives the engine as its sender.
struct ScriptEvents {
  std::function<void(TpFIBScript&, TScriptStatement&)> OnBeforeExecuteStatement;
  std::function<void(TpFIBScript&, const TScriptStatement&, const std::string& text, bool succeeded)>
      OnAfterExecuteStatement;
  std::function<void(TpFIBScript&, EScriptError&)> OnError;
  std::function<void(TpFIBScript&, const std::string& message)> OnProgress;
  // What the user must know although nothing failed, such as work about to be done again; a host
  // without it gets these as progress messages.
  std::function<void(TpFIBScript&, const std::string& message)> OnWarning;
  std::function<void(TpFIBScript&)> AfterScriptExecuted;
  std::function<void(TpFIBScript&)> AfterCommit;
  std::function<void(TpFIBScript&)> AfterReconnect;
  // DISPLAY hands a file name to the host program.
  std::function<void(TpFIBScript&, const TScriptStatement&, const std::string& file_name, bool& handled)>
      OnDisplay;
  // Rows imported so far by INSERTEX.
  std::function<void(TpFIBScript&, const TScriptStatement&, std::int64_t count)> OnProgressUpdate;
};

// Compares the program's version with a given one part by part; op is =, <, >, <=, >=, <> or !=.
bool CompareServerVersion(const std::string& program_version, const std::string& given_version,
                          const std::string& op);

// Runs one stored statement.
using StatementHandler = std::function<void(TpFIBScript&, TScriptStatement&)>;

// What the host program hands the engine: its event handlers and the routines it replaces.
struct ScriptHooks {
  // Makes the chunk filter that restores the bytes of a protected script.
  using UnprotectFactory =
      std::function<ScriptChars::ChunkFilter(const ProtectedScriptHeader&, const std::string& password)>;
  // Asks for the user name, password and role of a database; false when cancelled.
  using LoginDialog = std::function<bool(const std::string& database_name, std::string& user,
                                         std::string& password, std::string& role)>;

  ScriptEvents events;
  // Runs every statement in place of the engine's own routines (the reader alone is then at work).
  StatementHandler executor;
  // Carries out the {$...} directives in place of the conditional ones.
  StatementHandler directive_processor;
  UnprotectFactory unprotect_factory;
  // Asked before every statement and while a SHELL command runs: a signal number other than 0
  // stops the run (work since the last commit is rolled back) and ends the command.
  std::function<int()> stop_signal;
  // Asked before every statement: a write of the host's that failed (its console or log), once, in
  // words for an error; empty while none has.
  std::function<std::string()> host_write_failure;
  LoginDialog login_dialog;
};

// The script engine: runs a script file or its ScriptLines statement by statement on its database.
// The reader cuts the script into classified statements, the transaction keeper holds the own
// transaction with the state file and version history, and the routine of each statement kind
// (a column of the kind table: the SQL routines and the directives, free functions in their
// group files) carries it out. Every outcome ends through AfterExecute or Fail; errors go through
// HandleError.
// How far a script has come: the time it has run, how much of its text is done, and an estimate
// of the time left from the pace so far.
struct ScriptProgress {
  std::int64_t elapsed_ms = 0;
  std::int64_t processed_bytes = 0;
  double percent_complete = 0.0;
  std::int64_t estimated_ms_left = 0;
};

class TpFIBScript {
 public:
  // With a parent, the engine of an INPUT script of it: it starts from a copy of the parent's
  // settings and hooks and shares its connection, transaction and output.
  explicit TpFIBScript(TpFIBScript* parent = nullptr);
  TpFIBScript(const TpFIBScript&) = delete;
  TpFIBScript& operator=(const TpFIBScript&) = delete;

  ScriptEvents& Events() { return hooks_.events; }
  ScriptHooks& Hooks() { return hooks_; }
  SessionSettings& Settings() { return settings_; }
  const SessionSettings& Settings() const { return settings_; }
  // The client library of the next connection (and of the state file).
  void SetClientLibrary(std::string name);
  std::vector<std::string>& ScriptLines() { return script_lines_; }
  // The global variables the blocks of the script share; the runner owns them.
  TQVSGlobalVars* GlobalVars() const { return global_vars_; }
  void SetGlobalVars(TQVSGlobalVars* global_vars) { global_vars_ = global_vars; }

  // The collaborators: the database with the own transaction, the state file and the version
  // history; the reader of the script; the run; the {$IF} frames, the batch and the resume point.
  TransactionKeeper& Keeper() { return keeper_; }
  const TransactionKeeper& Keeper() const { return keeper_; }
  ScriptDatabase& Database() const { return keeper_.Database(); }
  ScriptReader& Reader() { return reader_; }
  ScriptRun& Run() { return run_; }
  const ScriptRun& Run() const { return run_; }
  ConditionalFrames& Conditions() { return conditions_; }
  StatementBatch& Batch() { return batch_; }
  ResumeState& Resume() { return resume_; }
  OutputState& Output() const { return *output_; }
  // The engine whose INPUT runs this one; null for the engine the host runs.
  const TpFIBScript* Parent() const { return parent_; }
  // The INPUT script running inside this one, while it runs.
  const TpFIBScript* RunningInput() const { return running_input_; }
  void SetRunningInput(const TpFIBScript* input) { running_input_ = input; }

  // Server version and its features (Settings().server_code): detected once per connection
  // unless fixed from outside.
  void DetectServerVersion();
  void SetServerVersion(ServerCode code);
  // Base reserved words plus the keywords of the server version and dialect, sorted, no duplicates.
  void UpdateKeywords();

  void ExecuteScriptFile(const std::string& file_name);
  void ExecuteScript();
  // Counts the error and reports it through OnError. When forced or under AbortOnError it stops the
  // run, rolls back under RollbackOnAbort and closes the connection unless UseCurrentConnect.
  void HandleError(EScriptError& error, bool force);
  // Stops the run as a fatal error does, with the same abort rules.
  void Abort();
  // The termination signal received so far, 0 while none.
  int StopSignal() const;
  // After a termination signal: rolls back, reports it and stops the run. False when none came.
  // `kept_inside` names commits the running statement made itself, which stay.
  bool StoppedBySignal(const std::string& kept_inside = {});
  void Stop() { run_.state = ScriptRun::kIdle; }
  // Stops the run as fatal: the resume point of the state file does not fit the script.
  void RefuseResumePoint(const std::string& problem);

  // Text of the statement being run; clean drops the comments and adds one blank.
  std::string GetStatementText(bool clean) const;
  // The ends of a statement routine: success or failure through OnAfterExecuteStatement, a failure
  // through HandleError first (Fail); ReportFailure reports without the event.
  void AfterExecute(const TScriptStatement& statement, const std::string& text, bool succeeded);
  void ReportFailure(TScriptStatement& statement, const std::string& text, const std::exception& failure);
  void Fail(TScriptStatement& statement, const std::string& text, const std::string& message);
  void Fail(TScriptStatement& statement, const std::string& text, const std::exception& failure);

  // Says a warning through OnWarning, or OnProgress when the host has no OnWarning.
  void Warn(const std::string& message);

  // Progress figures of the running (or last) script.
  ScriptProgress Progress() const;

 private:
  void ProcessScript(ScriptSource& source, ScriptChars::ChunkFilter filter, ScriptEncoding encoding = {});
  void ExecuteStatement(TScriptStatement& statement);

  ScriptHooks hooks_;
  SessionSettings settings_;
  TransactionKeeper keeper_;
  ScriptReader reader_;
  ScriptRun run_;
  ConditionalFrames conditions_;
  StatementBatch batch_;
  ResumeState resume_;
  std::shared_ptr<OutputState> output_ = std::make_shared<OutputState>();
  std::vector<std::string> script_lines_;
  TQVSGlobalVars* global_vars_ = nullptr;
  const TpFIBScript* parent_ = nullptr;
  const TpFIBScript* running_input_ = nullptr;
  std::shared_ptr<bool> stop_reported_ = std::make_shared<bool>(false);  // shared with INPUT engines
};

}  // namespace qvs

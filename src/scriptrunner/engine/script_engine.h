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
#include "scriptrunner/engine/script_chars.h"
#include "scriptrunner/engine/script_database.h"
#include "scriptrunner/engine/script_output.h"
#include "scriptrunner/engine/script_reader.h"
#include "scriptrunner/engine/script_session.h"
#include "scriptrunner/engine/script_source.h"
#include "scriptrunner/engine/script_statement.h"
#include "scriptrunner/engine/script_tokenizer.h"
#include "scriptrunner/engine/transaction_keeper.h"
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
  std::function<void(TpFIBScript&)> AfterScriptExecuted;
  std::function<void(TpFIBScript&)> AfterCommit;
  std::function<void(TpFIBScript&)> AfterReconnect;
  // DISPLAY hands a file name to the host program.
  std::function<void(TpFIBScript&, const TScriptStatement&, const std::string& file_name, bool& handled)>
      OnDisplay;
  // Rows imported so far by INSERTEX.
  std::function<void(TpFIBScript&, const TScriptStatement&, std::int64_t count)> OnProgressUpdate;
};

enum class ConditionalKind { kIfExists = 1, kIfNotExists, kIfError, kIfGdsCode, kIfSqlCode, kIfQvsVersion };
enum class ConditionState { kNotEvaluated = 0, kTrue, kFalse };

// One open {$IF...} frame.
struct TConditionalDirective {
  ConditionalKind Kind = ConditionalKind::kIfExists;
  std::string Argument;
  ConditionState State = ConditionState::kNotEvaluated;
  std::string StatementText;
};

// Compares the program's version with a given one part by part; op is =, <, >, <=, >=, <> or !=.
bool CompareServerVersion(const std::string& program_version, const std::string& given_version,
                          const std::string& op);

// The script engine: runs a script file or its ScriptLines statement by statement on its database.
// The reader cuts the script into classified statements, the transaction keeper holds the own
// transaction with the state file and version history, and the statement routines (SQL by kind,
// directives through one table) report every outcome the same way. Errors go through HandleError.
class TpFIBScript {
 public:
  static constexpr std::size_t kDefaultChunkSize = 256000;
  static constexpr int kRunStateIdle = 0;
  static constexpr int kRunStateRunning = 2;

  // Runs one stored statement.
  using StatementHandler = std::function<void(TpFIBScript&, TScriptStatement&)>;
  // Makes the chunk filter that restores the bytes of a protected script.
  using UnprotectFactory =
      std::function<ScriptChars::ChunkFilter(const ProtectedScriptHeader&, const std::string& password)>;

  // Asks for the user name, password and role of a database; false when cancelled.
  using LoginDialog = std::function<bool(const std::string& database_name, std::string& user,
                                         std::string& password, std::string& role)>;

  TpFIBScript();
  TpFIBScript(const TpFIBScript&) = delete;
  TpFIBScript& operator=(const TpFIBScript&) = delete;

  ScriptEvents& Events() { return events_; }
  std::vector<std::string>& ScriptLines() { return script_lines_; }

  void SetChunkSize(std::size_t chunk_size) { chunk_size_ = chunk_size; }
  // Asked before every statement and while a SHELL command runs: a signal number other than 0
  // stops the run (work since the last commit is rolled back) and ends the command.
  void SetStopSignal(std::function<int()> stop_signal) { stop_signal_ = std::move(stop_signal); }
  bool AbortOnError() const { return abort_on_error_; }
  void SetAbortOnError(bool on) { abort_on_error_ = on; }
  bool ConsoleMode() const { return console_mode_; }
  void SetConsoleMode(bool on) { console_mode_ = on; }
  bool UseCurrentConnect() const { return use_current_connect_; }
  void SetUseCurrentConnect(bool on) { use_current_connect_ = on; }
  const std::string& ClientLibrary() const { return client_library_; }
  void SetClientLibrary(std::string name);
  // Password of protected scripts.
  void SetPassword(std::string password) { password_ = std::move(password); }
  const std::string& ScriptFolder() const { return script_folder_; }
  void SetScriptFolder(std::string folder) { script_folder_ = std::move(folder); }
  std::vector<std::string>& Keywords() { return keywords_; }
  // Server version and its features; detected once per connection unless set.
  ServerCode ServerVersion() const { return server_code_; }
  std::uint32_t ServerFeatures() const { return server_features_; }
  void DetectServerVersion();
  // Fixes the server version from outside; detection then leaves it alone.
  void SetServerVersion(ServerCode code);
  // Base reserved words plus the keywords of the server version and dialect, sorted, no duplicates.
  void UpdateKeywords();

  // Session settings of the SET directives.
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool on) { login_prompt_ = on; }
  void SetLoginDialog(LoginDialog dialog) { login_dialog_ = std::move(dialog); }
  const std::string& NamesCharset() const { return names_charset_; }
  bool NoGarbageCollect() const { return no_garbage_collect_; }
  bool NoDbTriggers() const { return no_db_triggers_; }
  const std::string& BlobFileName() const { return blob_file_name_; }
  const std::string& ParamFileName() const { return param_file_name_; }
  // Transaction parameters for the next start; "," and ";" separate them.
  void SetTransactionParams(const std::string& text) { keeper_.SetTransactionParams(text); }
  const std::string& PendingTransactionParams() const { return keeper_.PendingTransactionParams(); }
  void ApplyPendingTrParams() { keeper_.ApplyPendingTrParams(); }

  // The script state file: written after every commit, read before a run to resume it.
  void SetStateFileName(const std::string& name) { keeper_.SetStateFileName(name); }
  const std::string& StateFileName() const { return keeper_.StateFileName(); }
  // Reads the state file for a script file; see TransactionKeeper::LoadStateFile.
  StateFileLoad LoadStateFile(const std::string& script_file) {
    keeper_.SetScriptFile(script_file);
    return keeper_.LoadStateFile();
  }
  const std::string& StateFileProblem() const { return keeper_.LoadProblem(); }
  bool StateFileLoaded() const { return keeper_.StateFileLoaded(); }
  const TScriptStateData& StateData() const { return keeper_.StateData(); }
  void ResolvePendingCommit(bool committed) { keeper_.ResolvePendingCommit(committed); }
  // Called after every commit; rethrows write failures.
  void WriteStateFile(const TScriptStatement* statement) { keeper_.WriteStateFile(statement); }

  // Version history of object texts in QVS$VERSION_HISTORY.
  void CheckVersionHistory() { keeper_.CheckVersionHistory(); }
  void FlushVersionHistory() { keeper_.FlushVersionHistory(); }

  // Runs every statement in place of the engine's own routines (the reader alone is then at work).
  void SetStatementExecutor(StatementHandler executor) { executor_ = std::move(executor); }
  void SetDirectiveProcessor(StatementHandler processor) { directive_processor_ = std::move(processor); }
  void SetUnprotectFactory(UnprotectFactory factory) { unprotect_factory_ = std::move(factory); }

  // The database the statements run on; SetDatabase shares another one.
  ScriptDatabase& Database() { return keeper_.Database(); }
  void SetDatabase(std::shared_ptr<ScriptDatabase> database) { keeper_.SetDatabase(std::move(database)); }
  // Rolls back and detaches.
  void CloseDatabase() noexcept { keeper_.CloseDatabase(); }
  bool RollbackOnAbort() const { return rollback_on_abort_; }
  void SetRollbackOnAbort(bool on) { rollback_on_abort_ = on; }
  // Commit after every DDL statement.
  bool AutoDDL() const { return auto_ddl_; }
  void SetAutoDDL(bool on) { auto_ddl_ = on; }
  // SQL dialect in which CREATE DATABASE creates.
  int CreateDialect() const { return create_dialect_; }
  void SetCreateDialect(int dialect) { create_dialect_ = dialect; }
  // Values of named statement parameters: upper-case name and value, the first of a name counts.
  std::vector<std::pair<std::string, std::string>>& ParamFileValues() { return param_file_values_; }
  const std::string& LastErrorMessage() const { return last_error_message_; }
  int LastErrorCode() const { return last_error_code_; }
  int LastSqlCode() const { return last_sql_code_; }
  // Statements run only while this is set; conditional directives change it.
  bool Executing() const { return execute_; }
  void SetParseOnly(bool on) { parse_only_ = on; }
  // Version the {$IFQVSVER} directive compares with.
  void SetProgramVersion(std::string version) { program_version_ = std::move(version); }
  // The global variables the blocks of the script share; the runner owns them.
  void SetGlobalVars(TQVSGlobalVars* global_vars) { global_vars_ = global_vars; }
  const OutputState& Output() const { return *output_; }
  int StatementsSinceCommit() const { return keeper_.StatementsSinceCommit(); }

  // The engine's own transaction on the current attachment (created on first use).
  fb::Transaction& OwnTransaction() { return keeper_.OwnTransaction(); }
  bool InTransaction() const { return keeper_.InTransaction(); }
  void StartTransactionIfNeeded() { keeper_.StartTransactionIfNeeded(); }
  // Commits an active transaction, writes the state file, writes the version history and fires
  // AfterCommit.
  void CommitWork(const TScriptStatement& statement) { keeper_.CommitWork(statement); }
  // Rolls back an active transaction; the history queued since the last commit goes with it.
  void RollbackWork() { keeper_.RollbackWork(); }
  // Text of the statement being run; clean drops the comments and adds one blank.
  std::string GetStatementText(bool clean) const;

  void ExecuteScriptFile(const std::string& file_name);
  void ExecuteScript();

  // Counts the error and reports it through OnError. When forced or under AbortOnError it stops the
  // run, rolls back under RollbackOnAbort and closes the connection unless UseCurrentConnect.
  void HandleError(EScriptError& error, bool force);

  int RunState() const { return run_state_; }
  void Stop() { run_state_ = kRunStateIdle; }
  int ErrorCount() const { return error_count_; }
  bool IsProtected() const { return is_protected_; }
  bool ReadingFromFile() const { return reading_from_file_; }
  const std::string& ScriptFileName() const { return script_file_name_; }
  const TScriptStatement* CurrentStatement() const { return reader_.Current(); }
  // The INPUT script running inside this one, while it runs.
  const TpFIBScript* RunningInput() const { return running_input_; }

  // Reader state for the statement routines; valid while a script runs.
  ScriptTokenizer& Tokenizer() { return reader_.Tokenizer(); }
  const std::string& StatementText() const { return reader_.StatementText(); }
  bool HasParameters() const { return reader_.HasParameters(); }

  // Progress figures of the running (or last) script.
  std::int64_t GetElapsedMs() const;
  std::int64_t GetProcessedBytes() const;
  double GetPercentComplete() const;
  std::int64_t GetEstimatedTimeLeft() const;
  std::int64_t RunTimeMs() const { return run_time_ms_; }

 private:
  void ProcessScript(ScriptSource& source, ScriptChars::ChunkFilter filter);
  void FinishRun();
  void CommitAtEnd();
  void ReportUnfinishedBatch();
  void ProcessDirective(TScriptStatement& statement);

  // Execution by kind; the reader hands every statement to ExecuteStatement.
  void ExecuteStatement(TScriptStatement& statement);
  void RunStatementRoutine(TScriptStatement& statement);
  void RunDirective(TScriptStatement& statement);
  void ExecuteSQLStatement(TScriptStatement& statement);
  void ExecuteDml(TScriptStatement& statement, const std::string& sql);
  void ExecuteDeleteOrProcedure(TScriptStatement& statement, const std::string& sql);
  void ExecuteSelect(TScriptStatement& statement, const std::string& sql);
  void ExecuteBlock(TScriptStatement& statement);
  void ExecuteQvsBlock(TScriptStatement& statement);
  void AssignStatementParams(fb::Statement& query);
  void AssignBlobParam(fb::Statement& query, std::size_t index, std::uint64_t offset, std::uint64_t length);
  void ReportFailure(TScriptStatement& statement, const std::string& text, const std::exception& failure);
  // The one way a statement routine ends in failure: the error through HandleError, then
  // OnAfterExecuteStatement with false.
  void Fail(TScriptStatement& statement, const std::string& text, const std::string& message);
  void Fail(TScriptStatement& statement, const std::string& text, const std::exception& failure);
  void ReportUnsupported(TScriptStatement& statement);
  void AfterExecute(const TScriptStatement& statement, const std::string& text, bool succeeded);

  // Directives the engine carries out itself, dispatched through the table of RunDirective.
  void DoConnect(TScriptStatement& statement);
  void DoCreateDatabase(TScriptStatement& statement);
  void DoDropDatabase(TScriptStatement& statement);
  void DoCommit(TScriptStatement& statement);
  void DoRollback(TScriptStatement& statement);
  void DoSetSqlDialect(TScriptStatement& statement);
  void DoReconnect(TScriptStatement& statement);
  void DoExit(TScriptStatement& statement);
  void DoQuit(TScriptStatement& statement);
  void DoInput(TScriptStatement& statement);
  // Why the INPUT of path is refused (a cycle, too deep), or empty.
  std::string InputChainProblem(const std::string& path) const;
  void DoDescribeObject(TScriptStatement& statement);
  void DoDescribeField(TScriptStatement& statement);
  void DoSetAutoDDL(TScriptStatement& statement);
  void DoSetDBTriggers(TScriptStatement& statement);
  void DoSetLoginPrompt(TScriptStatement& statement);
  void DoSetStopOnError(TScriptStatement& statement);
  void DoSetNames(TScriptStatement& statement);
  void DoSetClientLib(TScriptStatement& statement);
  void DoSetGarbageCollect(TScriptStatement& statement);
  void DoSetTrParams(TScriptStatement& statement);
  void DoSetBlobFile(TScriptStatement& statement);
  void DoSetParamFile(TScriptStatement& statement);
  void DoSetStateFile(TScriptStatement& statement);
  void DoSetTransaction(TScriptStatement& statement);
  void DoOutput(TScriptStatement& statement);
  void DoInsertEx(TScriptStatement& statement);
  void ImportCSVFile(TScriptStatement& statement, const std::string& table, const std::string& columns,
                     const std::string& file_name, int skip, const std::string& delimiter, char quote);
  bool TableExists(const std::string& name, bool include_views);
  void ExecuteDDL(const TScriptStatement& statement, const std::string& text);
  void DoShell(TScriptStatement& statement);
  void DoDisplay(TScriptStatement& statement);
  void ProcessConditionalDirective(TScriptStatement& statement);
  void DoShutdown(TScriptStatement& statement);
  void DoOnline(TScriptStatement& statement);
  using DatabaseServiceCall = std::function<void(fb::ServiceManager&, const std::string& database_path)>;
  // False when the call failed (already reported).
  bool RunDatabaseService(TScriptStatement& statement, const std::string& text,
                          const DatabaseServiceCall& call);
  void DoBatchStart(TScriptStatement& statement);
  void DoBatchExecute(TScriptStatement& statement);
  bool EvaluateCondition(TConditionalDirective& frame);
  bool EvaluateObjectCondition(TConditionalDirective& frame, const std::string& word,
                               const std::string& rest);
  // Statements run by the directive routines; false when they failed (already reported).
  bool AskLogin(TScriptStatement& statement, const std::string& text, const std::string& database_name,
                std::string& user, std::string& password, std::string& role);
  void OpenDatabase();
  void UpdateDBParams();
  void LoadParamFile(const std::string& name);
  // The commit of COMMIT, EXIT and the AutoDDL commits, with its error report; false when fatal.
  bool CommitReported(TScriptStatement& statement, const std::string& text);
  // A statement before the resume position of a loaded state file that is not replayed.
  bool SkippedByResume(const TScriptStatement& statement) const;
  // False, after a fatal error, when the statement shows that the resume point cannot be right.
  bool ResumePointFits(const TScriptStatement& statement);
  void RefuseResumePoint(const std::string& problem);
  // Connects to the database of a CREATE DATABASE; false when that failed or was cancelled.
  bool ReplayCreateDatabase(TScriptStatement& statement);
  void RemoveCreatedDatabase(const std::string& text);

  ScriptEvents events_;
  std::vector<std::string> script_lines_;
  std::size_t chunk_size_ = kDefaultChunkSize;
  bool abort_on_error_ = false;
  bool console_mode_ = false;
  bool use_current_connect_ = false;
  std::string client_library_ = "libfbclient.so.2";
  std::string password_;
  std::string script_folder_;
  std::vector<std::string> keywords_;
  StatementHandler executor_;
  StatementHandler directive_processor_;
  UnprotectFactory unprotect_factory_;

  TransactionKeeper keeper_;
  bool nested_ = false;                  // an INPUT engine: never closes what it shares
  const TpFIBScript* parent_ = nullptr;  // the engine whose INPUT runs this one
  const TpFIBScript* running_input_ = nullptr;
  bool rollback_on_abort_ = false;
  bool auto_ddl_ = true;
  int create_dialect_ = 1;
  std::vector<std::pair<std::string, std::string>> param_file_values_;
  std::string last_error_message_;
  int last_error_code_ = 0;
  int last_sql_code_ = 0;
  bool execute_ = true;
  bool parse_only_ = false;
  std::string program_version_;
  TQVSGlobalVars* global_vars_ = nullptr;
  std::vector<TConditionalDirective> directives_;
  std::shared_ptr<OutputState> output_ = std::make_shared<OutputState>();
  std::unique_ptr<std::ifstream> blob_reader_;  // the file of SET BLOBFILE, opened at the first reference
  std::string last_insert_head_;
  bool login_prompt_ = true;
  LoginDialog login_dialog_;
  std::string names_charset_;
  bool no_garbage_collect_ = false;
  bool no_db_triggers_ = false;
  std::string blob_file_name_;
  std::string param_file_name_;
  ServerCode server_code_ = ServerCode::kNone;
  std::uint32_t server_features_ = 0;
  bool server_version_fixed_ = false;
  std::uint64_t detected_generation_ = 0;

  // Between BATCH START and BATCH EXECUTE statements are collected, not run.
  bool batch_mode_ = false;
  std::vector<std::string> batch_list_;

  std::int64_t resume_position_ = -1;  // statements before it are not run again
  ResumePoint resume_inner_;           // inside the statement at resume_position_
  ResumePoint inherited_resume_;       // set by the parent INPUT for this nested run
  std::string resume_database_;        // the database the state file's commits went to
  std::function<int()> stop_signal_;
  bool StoppedBySignal();
  // The part of the resume point inside this statement, once, when it is the resumed one.
  ResumePoint TakeResumeInside(const TScriptStatement& statement);

  int run_state_ = kRunStateIdle;
  int error_count_ = 0;
  bool is_protected_ = false;
  bool reading_from_file_ = false;
  std::string script_file_name_;
  std::chrono::steady_clock::time_point start_time_{};
  ScriptReader reader_;
  std::int64_t run_time_ms_ = 0;
};

}  // namespace qvs

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scriptrunner/engine/script_chars.h"
#include "scriptrunner/engine/script_source.h"
#include "scriptrunner/engine/script_statement.h"
#include "scriptrunner/engine/script_tokenizer.h"

namespace qvs {

class TpFIBScript;

// The engine's events; each handler receives the engine as its sender.
struct ScriptEvents {
  std::function<void(TpFIBScript&, TScriptStatement&)> OnBeforeExecuteStatement;
  std::function<void(TpFIBScript&, const TScriptStatement&, const std::string& text, bool succeeded)>
      OnAfterExecuteStatement;
  std::function<void(TpFIBScript&, EScriptError&)> OnError;
  std::function<void(TpFIBScript&, const std::string& message)> OnProgress;
  std::function<void(TpFIBScript&)> AfterScriptExecuted;
};

// The script engine: reads a script file or its ScriptLines as a stream of tokens, cuts it into
// statements and hands each to the statement executor. Errors go through HandleError.
class TpFIBScript {
 public:
  static constexpr std::size_t kDefaultChunkSize = 256000;
  static constexpr int kRunStateIdle = 0;
  static constexpr int kRunStateRunning = 2;

  // Runs one stored statement (classification and execution live outside the reader).
  using StatementHandler = std::function<void(TpFIBScript&, TScriptStatement&)>;
  // Makes the chunk filter that restores the bytes of a protected script.
  using UnprotectFactory =
      std::function<ScriptChars::ChunkFilter(const ProtectedScriptHeader&, const std::string& password)>;

  TpFIBScript() = default;
  TpFIBScript(const TpFIBScript&) = delete;
  TpFIBScript& operator=(const TpFIBScript&) = delete;

  ScriptEvents& Events() { return events_; }
  std::vector<std::string>& ScriptLines() { return script_lines_; }

  void SetChunkSize(std::size_t chunk_size) { chunk_size_ = chunk_size; }
  bool AbortOnError() const { return abort_on_error_; }
  void SetAbortOnError(bool on) { abort_on_error_ = on; }
  bool ConsoleMode() const { return console_mode_; }
  void SetConsoleMode(bool on) { console_mode_ = on; }
  bool UseCurrentConnect() const { return use_current_connect_; }
  void SetUseCurrentConnect(bool on) { use_current_connect_ = on; }
  const std::string& ClientLibrary() const { return client_library_; }
  void SetClientLibrary(std::string name) { client_library_ = std::move(name); }
  // Password of protected scripts.
  void SetPassword(std::string password) { password_ = std::move(password); }
  const std::string& ScriptFolder() const { return script_folder_; }
  void SetScriptFolder(std::string folder) { script_folder_ = std::move(folder); }
  std::vector<std::string>& Keywords() { return keywords_; }

  void SetStatementExecutor(StatementHandler executor) { executor_ = std::move(executor); }
  void SetDirectiveProcessor(StatementHandler processor) { directive_processor_ = std::move(processor); }
  void SetUnprotectFactory(UnprotectFactory factory) { unprotect_factory_ = std::move(factory); }

  void ExecuteScriptFile(const std::string& file_name);
  void ExecuteScript();

  // Counts the error, reports it through OnError and, when forced or under AbortOnError, stops the run.
  void HandleError(EScriptError& error, bool force);

  int RunState() const { return run_state_; }
  void Stop() { run_state_ = kRunStateIdle; }
  int ErrorCount() const { return error_count_; }
  bool IsProtected() const { return is_protected_; }
  bool ReadingFromFile() const { return reading_from_file_; }
  const std::string& ScriptFileName() const { return script_file_name_; }
  const TScriptStatement* CurrentStatement() const { return current_statement_; }

  // Reader state for the statement routines; valid while a script runs.
  ScriptTokenizer& Tokenizer() { return *tokenizer_; }
  const std::string& StatementText() const { return tokenizer_->StatementText(); }
  bool HasParameters() const { return tokenizer_ && tokenizer_->has_parameters; }

  // Progress figures of the running (or last) script.
  std::int64_t GetElapsedMs() const;
  std::int64_t GetProcessedBytes() const;
  double GetPercentComplete() const;
  std::int64_t GetEstimatedTimeLeft() const;
  std::int64_t RunTimeMs() const { return run_time_ms_; }

 private:
  void ProcessScript(ScriptSource& source, ScriptChars::ChunkFilter filter);
  void ReadLoop();
  void FinishRun();
  void ProcessDirective();

  // Statement reading; the classification of statements by their first words extends these.
  void ParseStatement();
  void ReadSetTerm();
  void ReadStatement(int kind);
  void StoreAndExecute(int kind, std::int64_t end_pos);
  void ExecuteStatement(TScriptStatement& statement);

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

  std::unique_ptr<ScriptChars> chars_;
  std::unique_ptr<ScriptTokenizer> tokenizer_;
  std::vector<std::unique_ptr<TScriptStatement>> statements_;
  const TScriptStatement* current_statement_ = nullptr;
  int run_state_ = kRunStateIdle;
  int error_count_ = 0;
  bool is_protected_ = false;
  bool reading_from_file_ = false;
  std::string script_file_name_;
  std::int64_t source_size_ = 0;
  std::int64_t last_char_counter_ = 0;
  std::int64_t statement_start_pos_ = 0;
  int statement_start_line_ = 0;
  int statement_start_column_ = 0;
  std::chrono::steady_clock::time_point start_time_{};
  std::int64_t run_time_ms_ = 0;
};

}  // namespace qvs

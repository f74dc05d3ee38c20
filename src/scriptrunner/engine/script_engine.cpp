/*
 * Runs a script from a file or from lines in memory; both ways meet in ProcessScript, which resets
 * the run's state, works out where to resume, lets the reader hand statements to the callbacks
 * bound in the constructor, and ends in FinishRun. run_state_ ties the parts together: the reader
 * asks for it through its running callback, so HandleError stops a run by setting it to idle. A
 * nested run leaves the final commit and the closing of the database to its parent.
 */
#include "scriptrunner/engine/script_engine.h"

#include <algorithm>
#include <utility>

#include "scriptrunner/engine/script_protection.h"

#include <cstdlib>
#include <filesystem>

namespace qvs {
namespace {

// The folder of the running script is published for the scripts' own SHELL commands and blocks.
void PublishScriptFolder(std::string folder) {
  // Scripts can append a file name directly: "/tmp" becomes "/tmp/", while "/tmp/" stays as it is.
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  }
  ::setenv("QVSCurrentScriptPath", folder.c_str(), 1);
}

// The last line gets its line break too: "a" and "b" become "a\r\nb\r\n". No lines give an empty
// text.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

TpFIBScript::TpFIBScript()
    : reader_(this, {.statement = [this](TScriptStatement& statement) { ExecuteStatement(statement); },
                     .directive = [this](TScriptStatement& statement) { ProcessDirective(statement); },
                     .error = [this](EScriptError& error) { HandleError(error, false); },
                     .running = [this] { return run_state_ == kRunStateRunning; }}) {
  keeper_.SetClientLibrary(client_library_);
  keeper_.SetAfterCommit([this] {
    if (events_.AfterCommit) {
      events_.AfterCommit(*this);
    }
  });
  UpdateKeywords();
}

void TpFIBScript::SetClientLibrary(std::string name) {
  client_library_ = std::move(name);
  keeper_.SetClientLibrary(client_library_);
}

void TpFIBScript::ExecuteScriptFile(const std::string& file_name) {
  namespace fs = std::filesystem;
  // Must be set before ProcessScript, which reads it to decide whether statements are kept, and
  // HandleError, which copies it into the error. The exits below reset it.
  reading_from_file_ = true;
  const fs::path path(file_name);
  if (path.has_parent_path()) {
    script_folder_ = path.parent_path().string();
    PublishScriptFolder(script_folder_);
  } else {
    std::error_code error;
    PublishScriptFolder(fs::current_path(error).string());
  }
  std::error_code exists_error;
  // With an error_code this overload does not throw; a missing file, a directory and a failed
  // lookup all end in the same reported error.
  if (!fs::is_regular_file(path, exists_error)) {
    EScriptError error("Cannot open file: " + file_name);
    HandleError(error, false);
    reading_from_file_ = false;
    return;
  }
  try {
    FileScriptSource source(file_name);
    ScriptChars::ChunkFilter filter;
    if (const auto& header = source.ProtectedHeader()) {
      // Forced, so it is fatal whatever abort_on_error_ says: without the password there is no
      // text to run.
      if (header->password_used && password_.empty()) {
        EScriptError error("Script is password-protected but no password specified!");
        HandleError(error, true);
        reading_from_file_ = false;
        return;
      }
      filter = unprotect_factory_ ? unprotect_factory_(*header, password_)
                                  : MakeUnprotectFilter(*header, password_);
      is_protected_ = true;
    }
    script_file_name_ = file_name;
    if (!nested_) {
      keeper_.SetScriptFile(file_name);  // the script the state file's positions belong to
    }
    ProcessScript(source, std::move(filter));
  } catch (const std::exception& failure) {
    EScriptError error(failure.what());
    HandleError(error, false);
  }
  is_protected_ = false;
  reading_from_file_ = false;
}

void TpFIBScript::ExecuteScript() {
  TextScriptSource source(JoinLines(script_lines_));
  ProcessScript(source, {});
}

void TpFIBScript::ProcessScript(ScriptSource& source, ScriptChars::ChunkFilter filter) {
  // Thrown before any state of the current run is touched. ExecuteScriptFile turns it into a
  // reported error; ExecuteScript lets it through to the caller.
  if (run_state_ != kRunStateIdle) {
    throw std::logic_error("the script engine is already running");
  }
  reader_.SetKeepStatements(!reading_from_file_);
  if (!reader_.Start(source, chunk_size_, std::move(filter))) {
    return;
  }
  directives_.clear();
  batch_mode_ = false;
  batch_list_.clear();
  execute_ = true;
  start_time_ = std::chrono::steady_clock::now();
  run_state_ = kRunStateRunning;
  // A loaded state file resumes the run after its last commit; an INPUT script resumes where its
  // parent's resume point leads into it.
  ResumePoint point = nested_ ? std::exchange(inherited_resume_, {}) : keeper_.TakeResumePoint();
  // Positions 120 and 40 make 120 the resume position of this script and leave 40 in resume_inner_
  // for the script nested there. Without positions, -1 means a run from the start.
  resume_position_ = point.positions.empty() ? -1 : point.positions.front();
  if (!point.positions.empty()) {
    point.positions.erase(point.positions.begin());
  }
  resume_inner_ = std::move(point);
  resume_database_ = resume_position_ >= 0 && !nested_ ? keeper_.StateData().DatabaseName : std::string();
  if (!nested_) {
    CheckVersionHistory();
  }
  if (resume_position_ - 1 > reader_.SourceSize()) {
    RefuseResumePoint("it lies past the end of " + script_file_name_ + " (" +
                      std::to_string(reader_.SourceSize()) + " bytes)");
  }
  try {
    reader_.ReadAll();
  } catch (const std::exception& failure) {
    // A failure that no statement routine reported, e.g. a read error of the script file.
    EScriptError error(reader_.Current(), {}, 0, {}, failure.what());
    // Forced, because reading cannot go on after such a failure.
    HandleError(error, true);
  }
  FinishRun();
}

void TpFIBScript::ProcessDirective(TScriptStatement& statement) {
  if (directive_processor_) {
    directive_processor_(*this, statement);
  } else {
    ProcessConditionalDirective(statement);
  }
}

void TpFIBScript::FinishRun() {
  reader_.Finish();
  // Measured from the start: EXIT and errors may have stopped the run already.
  run_time_ms_ =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_time_)
          .count();
  // A run that was stopped by EXIT or a fatal error is left out: its batch was cut short on
  // purpose or has been reported already.
  if (run_state_ == kRunStateRunning && batch_mode_ && !batch_list_.empty()) {
    ReportUnfinishedBatch();
  }
  if (run_state_ == kRunStateRunning &&
      (!resume_inner_.positions.empty() || resume_inner_.data_lines_done > 0)) {
    RefuseResumePoint("no INPUT or INSERTEX statement starts there");
  }
  // Decided before CommitAtEnd, because a failing commit may set run_state_ to idle and the
  // database must still be closed below.
  const bool normal_end = run_state_ == kRunStateRunning && !use_current_connect_ && !nested_;
  if (normal_end) {
    CommitAtEnd();
  }
  // Called for stopped runs as well. After a normal end it sits between commit and close, so a
  // handler finds the work committed and the database not yet closed by this method.
  if (events_.AfterScriptExecuted) {
    events_.AfterScriptExecuted(*this);
  }
  if (normal_end) {
    CloseDatabase();
  }
  run_state_ = kRunStateIdle;
  resume_position_ = -1;
  resume_inner_ = {};
}

// Statements collected for a batch that never ran must not pass for a successful run.
void TpFIBScript::ReportUnfinishedBatch() {
  batch_mode_ = false;
  const std::size_t count = batch_list_.size();
  batch_list_.clear();
  EScriptError error(nullptr, {}, 0, "BATCH START",
                     "The script ended without BATCH EXECUTE: " + std::to_string(count) +
                         " collected statement(s) were not executed");
  HandleError(error, false);
}

// A script that ends without COMMIT keeps its work, as isql does at the end of its input; after a
// fatal error the run has stopped already and the abort rules decided.
void TpFIBScript::CommitAtEnd() {
  if (!InTransaction()) {
    return;
  }
  if (events_.OnProgress) {
    events_.OnProgress(*this, "End of script: committing the open transaction.");
  }
  TScriptStatement end;
  end.Kind = StatementKind::kCommit;
  // The resume point after it lies past the last character, not past the end of input.
  end.StartPos = end.EndPos = std::min(reader_.CharCounter(), reader_.SourceSize());
  end.Owner = this;
  try {
    keeper_.CommitWork(end);
  } catch (const std::exception& failure) {
    EScriptError error(nullptr, {}, 0, "COMMIT", failure.what());
    HandleError(error, false);
  }
}

// The last-error fields and the counter are filled before OnError, so a handler that reads them
// sees this error and not the previous one.
void TpFIBScript::HandleError(EScriptError& error, bool force) {
  last_error_message_ = error.what();
  last_error_code_ = error.ErrorCode;
  last_sql_code_ = error.SqlCode;
  ++error_count_;
  error.FromFile = reading_from_file_;
  error.ScriptFile = script_file_name_;
  if (events_.OnError) {
    events_.OnError(*this, error);
  }
  if (force || abort_on_error_) {
    error.Fatal = true;
    // Has to come before CloseDatabase, while the transaction can still be rolled back explicitly.
    if (rollback_on_abort_ && InTransaction()) {
      try {
        RollbackWork();
      } catch (const std::exception&) {
        // the connection is closed below or by its owner; a detach ends the transaction too
      }
    }
    // Errors raised before the run starts, such as a file that cannot be opened, skip this and
    // close nothing.
    if (run_state_ == kRunStateRunning) {
      run_state_ = kRunStateIdle;
      if (!use_current_connect_ && !nested_) {
        CloseDatabase();
      }
    }
  }
}

std::int64_t TpFIBScript::GetElapsedMs() const {
  if (run_state_ != kRunStateRunning) {
    return run_time_ms_;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_time_)
      .count();
}

std::int64_t TpFIBScript::GetProcessedBytes() const {
  // During a statement its end counts as the progress; between statements the reader's own
  // position does.
  if (const TScriptStatement* current = reader_.Current()) {
    return current->EndPos;
  }
  return reader_.CharCounter();
}

double TpFIBScript::GetPercentComplete() const {
  // Avoids a division by zero for an empty script or before one is loaded.
  if (reader_.SourceSize() <= 0) {
    return 0.0;
  }
  return static_cast<double>(GetProcessedBytes()) / static_cast<double>(reader_.SourceSize()) * 100.0;
}

std::int64_t TpFIBScript::GetEstimatedTimeLeft() const {
  const std::int64_t processed = GetProcessedBytes();
  // Nothing processed gives no rate to project from and would divide by zero; at or past the end
  // nothing is left.
  if (processed <= 0 || processed >= reader_.SourceSize()) {
    return 0;
  }
  // Assumes a steady rate: 2000 ms for 500 of 2000 bytes is 4 ms a byte, so the remaining 1500
  // bytes give 6000 ms.
  return static_cast<std::int64_t>(static_cast<double>(GetElapsedMs()) / static_cast<double>(processed) *
                                   static_cast<double>(reader_.SourceSize() - processed));
}

}  // namespace qvs

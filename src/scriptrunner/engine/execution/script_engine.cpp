#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_context.h"

#include <algorithm>
#include <utility>

#include "scriptrunner/engine/execution/statement_routines.h"
#include "scriptrunner/engine/reading/script_protection.h"

#include <cstdlib>
#include <filesystem>

namespace qvs {
namespace {

// The folder of the running script is published for the scripts' own SHELL commands and blocks.
void PublishScriptFolder(std::string folder) {
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  }
  ::setenv("QVSCurrentScriptPath", folder.c_str(), 1);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The character set a script that is not UTF-8 is read in: SET NAMES, else the host's, else the
// connection's.
std::string ScriptCharset(const TpFIBScript& engine) {
  if (!engine.Settings().names_charset.empty()) {
    return engine.Settings().names_charset;
  }
  if (!engine.Settings().host_charset.empty()) {
    return engine.Settings().host_charset;
  }
  return engine.Database().Connected() ? engine.Database().Attachment().Charset() : std::string();
}

void ProcessDirective(TpFIBScript& engine, TScriptStatement& statement) {
  if (engine.Hooks().directive_processor) {
    engine.Hooks().directive_processor(engine, statement);
  } else {
    StatementContext context(engine, statement);
    ProcessConditionalDirective(context);
  }
}

// Statements collected for a batch that never ran must not pass for a successful run.
void ReportUnfinishedBatch(TpFIBScript& engine) {
  engine.Batch().active = false;
  const std::size_t count = engine.Batch().statements.size();
  engine.Batch().statements.clear();
  EScriptError error(nullptr, {}, 0, "BATCH START",
                     "The script ended without BATCH EXECUTE: " + std::to_string(count) +
                         " collected statement(s) were not executed");
  engine.HandleError(error, false);
}

// A script that ends without COMMIT keeps its work, as isql does at the end of its input; after a
// fatal error the run has stopped already and the abort rules decided.
void CommitAtEnd(TpFIBScript& engine) {
  if (!engine.Keeper().InTransaction()) {
    return;
  }
  if (engine.Events().OnProgress) {
    engine.Events().OnProgress(engine, "End of script: committing the open transaction.");
  }
  TScriptStatement end;
  end.Kind = StatementKind::kCommit;
  // The resume point after it lies past the last character, not past the end of input.
  end.StartPos = end.EndPos = std::min(engine.Reader().CharCounter(), engine.Reader().SourceSize());
  end.Owner = &engine;
  try {
    engine.Keeper().CommitWork(end);
  } catch (const std::exception& failure) {
    EScriptError error(nullptr, {}, 0, "COMMIT", failure.what());
    engine.HandleError(error, false);
  }
}

// Ends a run: what the script left open is reported, and a run that ends normally commits and
// lets its database go.
void FinishRun(TpFIBScript& engine) {
  ScriptRun& run = engine.Run();
  engine.Keeper().PopFrameDecisions();
  engine.StoppedBySignal();  // a stop is never reported as success, nor is the end committed after it
  engine.Reader().Finish();
  // Measured from the start: EXIT and errors may have stopped the run already.
  run.time_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - run.start_time)
          .count();
  if (run.state == ScriptRun::kRunning && engine.Batch().active && !engine.Batch().statements.empty()) {
    ReportUnfinishedBatch(engine);
  }
  if (run.state == ScriptRun::kRunning && !engine.Conditions().frames.empty()) {
    // The statements after it ran or were skipped by a branch the script never closed.
    EScriptError error("The {$IF...} at line " + std::to_string(engine.Conditions().frames.back().Line) +
                       " has no {$ENDIF}");
    engine.HandleError(error, false);
  }
  if (run.state == ScriptRun::kRunning && engine.Resume().InnerLeft()) {
    engine.RefuseResumePoint("no INPUT or INSERTEX statement starts there");
  }
  const bool normal_end = run.state == ScriptRun::kRunning && !engine.Settings().use_current_connect &&
                          engine.Parent() == nullptr;
  if (normal_end) {
    CommitAtEnd(engine);
  }
  if (engine.Events().AfterScriptExecuted) {
    engine.Events().AfterScriptExecuted(engine);
  }
  if (normal_end) {
    engine.Keeper().CloseDatabase();
  }
  run.state = ScriptRun::kIdle;
  engine.Resume().position = -1;
  engine.Resume().inner = {};
}

}  // namespace

TpFIBScript::TpFIBScript(TpFIBScript* parent)
    : reader_(this, {.statement = [this](TScriptStatement& statement) { ExecuteStatement(statement); },
                     .directive = [this](TScriptStatement& statement) { ProcessDirective(*this, statement); },
                     .error = [this](EScriptError& error) { HandleError(error, false); },
                     .fatal_error = [this](EScriptError& error) { HandleError(error, true); },
                     .running = [this] { return run_.state == ScriptRun::kRunning; },
                     .charset = [this] { return ScriptCharset(*this); },
                     .warning = [this](const std::string& text) { Warn(text); }}),
      parent_(parent) {
  if (parent != nullptr) {
    settings_ = parent->settings_;
    hooks_ = parent->hooks_;
    // The end of the run and reconnects are the host's engine's to report.
    hooks_.events.AfterScriptExecuted = nullptr;
    hooks_.events.AfterReconnect = nullptr;
    output_ = parent->output_;  // the nested script writes to the same output with the same options
    stop_reported_ = parent->stop_reported_;
    keeper_.ShareWith(parent->keeper_);
  }
  keeper_.SetClientLibrary(settings_.client_library);
  keeper_.SetEngineHooks({.after_commit =
                              [this] {
                                if (hooks_.events.AfterCommit) {
                                  hooks_.events.AfterCommit(*this);
                                }
                              },
                          .output_probe = [this] { return output_->Mark(keeper_.KeepsState()); }});
  if (parent == nullptr) {
    UpdateKeywords();
  }
}

void TpFIBScript::Warn(const std::string& message) {
  if (hooks_.events.OnWarning) {
    hooks_.events.OnWarning(*this, message);
  } else if (hooks_.events.OnProgress) {
    hooks_.events.OnProgress(*this, message);
  }
}

void TpFIBScript::SetClientLibrary(std::string name) {
  settings_.client_library = std::move(name);
  keeper_.SetClientLibrary(settings_.client_library);
}

void TpFIBScript::ExecuteScriptFile(const std::string& file_name) {
  namespace fs = std::filesystem;
  run_.reading_from_file = true;
  const fs::path path(file_name);
  if (path.has_parent_path()) {
    run_.folder = path.parent_path().string();
    PublishScriptFolder(run_.folder);
  } else {
    std::error_code error;
    PublishScriptFolder(fs::current_path(error).string());
  }
  std::error_code exists_error;
  if (!fs::is_regular_file(path, exists_error)) {
    EScriptError error("Cannot open file: " + file_name);
    HandleError(error, false);
    run_.reading_from_file = false;
    return;
  }
  try {
    FileScriptSource source(file_name);
    const auto unprotect = [factory = hooks_.unprotect_factory,
                            password = settings_.password](const FileScriptSource& file) {
      const auto& header = file.ProtectedHeader();
      if (!header) {
        return ScriptChars::ChunkFilter{};
      }
      return factory ? factory(*header, password) : MakeUnprotectFilter(*header, password);
    };
    if (const auto& header = source.ProtectedHeader()) {
      if (header->password_used && settings_.password.empty()) {
        EScriptError error("Script is password-protected but no password specified!");
        HandleError(error, true);
        run_.reading_from_file = false;
        return;
      }
      run_.is_protected = true;
    }
    run_.file_name = file_name;
    if (parent_ == nullptr) {
      keeper_.StateFile().SetScriptFile(file_name);  // the script the state file's positions belong to
    }
    ProcessScript(source, unprotect(source), ScriptEncoding::OfFile());
  } catch (const std::exception& failure) {
    EScriptError error(failure.what());
    HandleError(error, false);
  }
  run_.is_protected = false;
  run_.reading_from_file = false;
}

void TpFIBScript::ExecuteScript() {
  TextScriptSource source(JoinLines(script_lines_));
  ProcessScript(source, {});
}

void TpFIBScript::ProcessScript(ScriptSource& source, ScriptChars::ChunkFilter filter,
                                ScriptEncoding encoding) {
  if (run_.state != ScriptRun::kIdle) {
    throw std::logic_error("the script engine is already running");
  }
  reader_.SetKeepStatements(!run_.reading_from_file);
  if (!reader_.Start(source, settings_.chunk_size, std::move(filter), std::move(encoding))) {
    return;
  }
  conditions_.frames.clear();
  keeper_.PushFrameDecisions([this] { return EncodeFrameDecisions(conditions_); });
  batch_.active = false;
  batch_.statements.clear();
  conditions_.executing = true;
  run_.aborted = false;
  if (parent_ == nullptr) {
    *stop_reported_ = false;
  }
  run_.start_time = std::chrono::steady_clock::now();
  run_.state = ScriptRun::kRunning;
  // A loaded state file resumes the run after its last commit; an INPUT script resumes where its
  // parent's resume point leads into it.
  if (parent_ != nullptr) {
    resume_.Start(std::exchange(resume_.inherited, {}), {});
  } else {
    resume_.Start(keeper_.StateFile().TakeResumePoint(), keeper_.StateFile().Data().DatabaseName);
    if (const TScriptStateData& state = keeper_.StateFile().Data();
        state.Pending && !state.PendingCheck.empty()) {
      resume_.undecided = state.Pending;
    }
    keeper_.CheckVersionHistory();
  }
  if (resume_.position - 1 > reader_.SourceSize()) {
    RefuseResumePoint("it lies past the end of " + run_.file_name + " (" +
                      std::to_string(reader_.SourceSize()) + " bytes)");
  }
  try {
    reader_.ReadAll();
  } catch (const std::exception& failure) {
    // A failure that no statement routine reported, e.g. a read error of the script file.
    EScriptError error(reader_.Current(), {}, 0, {}, failure.what());
    HandleError(error, true);
  }
  FinishRun(*this);
}

void TpFIBScript::RefuseResumePoint(const std::string& problem) {
  EScriptError error(resume_.Refusal(problem));
  HandleError(error, true);
}

void TpFIBScript::HandleError(EScriptError& error, bool force) {
  run_.last_error_message = error.what();
  run_.last_error_code = error.ErrorCode;
  run_.last_sql_code = error.SqlCode;
  ++run_.error_count;
  error.FromFile = run_.reading_from_file;
  error.ScriptFile = run_.file_name;
  if (hooks_.events.OnError) {
    hooks_.events.OnError(*this, error);
  }
  if (force || settings_.abort_on_error) {
    error.Fatal = true;
    Abort();
  }
}

void TpFIBScript::Abort() {
  run_.aborted = true;
  if (settings_.rollback_on_abort && keeper_.InTransaction()) {
    try {
      keeper_.RollbackWork();
    } catch (const std::exception&) {
      // the connection is closed below or by its owner; a detach ends the transaction too
    }
  }
  if (run_.state == ScriptRun::kRunning) {
    run_.state = ScriptRun::kIdle;
    if (!settings_.use_current_connect && parent_ == nullptr) {
      const bool open_work = keeper_.InTransaction();
      const int statements = keeper_.StatementsSinceCommit();
      keeper_.CloseDatabase();
      if (open_work) {
        // The error's text tells what failed; this tells what became of the work before it.
        Warn("The run stops here: the work since the last commit" +
             (statements > 0 ? " (" + std::to_string(statements) + " statement(s))" : std::string()) +
             " was rolled back; what was committed before stays.");
      }
    }
  }
}

ScriptProgress TpFIBScript::Progress() const {
  ScriptProgress progress;
  progress.elapsed_ms = run_.state == ScriptRun::kRunning
                            ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - run_.start_time)
                                  .count()
                            : run_.time_ms;
  const TScriptStatement* current = reader_.Current();
  progress.processed_bytes = current != nullptr ? current->EndPos : reader_.CharCounter();
  const std::int64_t size = reader_.SourceSize();
  if (size > 0) {
    progress.percent_complete =
        static_cast<double>(progress.processed_bytes) / static_cast<double>(size) * 100.0;
  }
  if (progress.processed_bytes > 0 && progress.processed_bytes < size) {
    progress.estimated_ms_left = static_cast<std::int64_t>(
        static_cast<double>(progress.elapsed_ms) / static_cast<double>(progress.processed_bytes) *
        static_cast<double>(size - progress.processed_bytes));
  }
  return progress;
}

}  // namespace qvs

// INPUT: a nested script run by an engine of its own on this engine's connection and transaction.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>

#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/engine/script_paths.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

constexpr const char* kScriptPathVariable = "QVSCurrentScriptPath";

// Puts the published script folder back when the nested script is done.
class ScriptPathRestorer {
 public:
  ScriptPathRestorer() {
    if (const char* value = std::getenv(kScriptPathVariable)) {
      saved_ = value;
    }
  }
  ~ScriptPathRestorer() {
    if (saved_) {
      ::setenv(kScriptPathVariable, saved_->c_str(), 1);
    } else {
      ::unsetenv(kScriptPathVariable);
    }
  }
  ScriptPathRestorer(const ScriptPathRestorer&) = delete;
  ScriptPathRestorer& operator=(const ScriptPathRestorer&) = delete;

 private:
  std::optional<std::string> saved_;
};

constexpr int kMaxInputDepth = 64;

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

// A script that is open already would be read again and again, and a very deep chain of INPUTs
// would exhaust the stack.
std::string TpFIBScript::InputChainProblem(const std::string& path) const {
  int depth = 0;
  for (const TpFIBScript* engine = this; engine != nullptr; engine = engine->parent_) {
    ++depth;
    if (engine->reading_from_file_ && SameFile(engine->script_file_name_, path)) {
      return "INPUT of a script that is already open in this chain: " + path;
    }
  }
  if (depth >= kMaxInputDepth) {
    return "INPUT nested deeper than " + std::to_string(kMaxInputDepth) + " scripts: " + path;
  }
  return {};
}

void TpFIBScript::DoInput(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  static const std::regex lead(R"(^[\x01-\x20]*INPUT(?:[\x01-\x20]+|$))",
                               std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  const std::string written =
      std::regex_search(text, match, lead) ? Trim(match.suffix().str()) : std::string();
  if (!written.empty()) {
    statement.ObjectName = written;  // the whole name for the announcement, also with a "." inside
  }
  statement.Text = text;
  if (events_.OnBeforeExecuteStatement) {
    events_.OnBeforeExecuteStatement(*this, statement);
  }
  statement.Text.clear();
  if (statement.Skip) {
    return;
  }
  if (written.empty()) {
    Fail(statement, Trim(text), "Invalid file name in input directive!");
    return;
  }
  const std::string name = ExpandEnvironmentVars(DequoteAny(written));
  const std::string path = ResolveScriptPath(name, script_folder_);
  std::error_code exists_error;
  if (!std::filesystem::is_regular_file(path, exists_error)) {
    Fail(statement, Trim(text), "Cannot open file: " + path);
    return;
  }
  if (const std::string refused = InputChainProblem(path); !refused.empty()) {
    Fail(statement, Trim(text), refused);
    return;
  }

  const ScriptPathRestorer restore_path;
  // On the heap: an engine is large, and nested INPUTs would pile them up on the stack.
  const auto nested_engine = std::make_unique<TpFIBScript>();
  TpFIBScript& nested = *nested_engine;
  nested.parent_ = this;
  nested.nested_ = true;
  nested.keeper_.ShareWith(keeper_);
  nested.events_.OnBeforeExecuteStatement = events_.OnBeforeExecuteStatement;
  nested.events_.OnAfterExecuteStatement = events_.OnAfterExecuteStatement;
  nested.events_.OnError = events_.OnError;
  nested.events_.AfterCommit = events_.AfterCommit;
  nested.events_.OnProgress = events_.OnProgress;
  nested.directive_processor_ = directive_processor_;
  nested.unprotect_factory_ = unprotect_factory_;
  nested.password_ = password_;
  nested.chunk_size_ = chunk_size_;
  nested.console_mode_ = console_mode_;
  nested.use_current_connect_ = use_current_connect_;
  nested.SetClientLibrary(client_library_);
  nested.abort_on_error_ = abort_on_error_;
  nested.rollback_on_abort_ = rollback_on_abort_;
  nested.auto_ddl_ = auto_ddl_;
  nested.create_dialect_ = create_dialect_;
  nested.login_prompt_ = login_prompt_;
  nested.login_dialog_ = login_dialog_;
  nested.names_charset_ = names_charset_;
  nested.no_garbage_collect_ = no_garbage_collect_;
  nested.no_db_triggers_ = no_db_triggers_;
  nested.blob_file_name_ = blob_file_name_;
  nested.param_file_name_ = param_file_name_;
  nested.param_file_values_ = param_file_values_;
  nested.server_code_ = server_code_;
  nested.server_features_ = server_features_;
  nested.server_version_fixed_ = server_version_fixed_;
  nested.detected_generation_ = detected_generation_;
  nested.keywords_ = keywords_;
  nested.output_ = output_;  // the nested script writes to the same output with the same options
  nested.program_version_ = program_version_;
  nested.parse_only_ = parse_only_;
  nested.stop_signal_ = stop_signal_;
  nested.events_.OnDisplay = events_.OnDisplay;
  nested.events_.OnProgressUpdate = events_.OnProgressUpdate;
  nested.inherited_resume_ = TakeResumeInside(statement);
  running_input_ = &nested;
  keeper_.EnterInput(statement);
  nested.ExecuteScriptFile(path);  // reports its own failures; it throws none
  keeper_.LeaveInput();
  running_input_ = nullptr;

  if (nested.ErrorCount() > 0 && abort_on_error_) {
    Stop();
    if (rollback_on_abort_) {
      try {
        RollbackWork();
      } catch (const std::exception&) {
        // the connection is closed below or by its owner; a detach ends the transaction too
      }
    }
    if (!use_current_connect_ && !nested_) {
      CloseDatabase();
    }
  }
  AfterExecute(statement, text, true);
  if (blob_file_name_ != nested.blob_file_name_) {
    blob_reader_.reset();
  }
  blob_file_name_ = nested.blob_file_name_;
  names_charset_ = nested.names_charset_;
  no_garbage_collect_ = nested.no_garbage_collect_;
  no_db_triggers_ = nested.no_db_triggers_;
  // A CONNECT in the nested script changed the shared connection; its detection holds here too.
  server_code_ = nested.server_code_;
  server_features_ = nested.server_features_;
  detected_generation_ = nested.detected_generation_;
  keywords_ = nested.keywords_;
}

}  // namespace qvs

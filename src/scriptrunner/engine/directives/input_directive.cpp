// INPUT: a nested script run by an engine of its own on this engine's connection and transaction.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>

#include "base/text/ascii_case.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/script_paths.h"
#include "scriptrunner/engine/execution/statement_context.h"
#include "scriptrunner/engine/state/script_prefix_digest.h"
#include "sql/sql_text.h"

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

// A script that is open already would be read again and again, and a very deep chain of INPUTs
// would exhaust the stack.
std::string InputChainProblem(const TpFIBScript& engine, const std::string& path) {
  int depth = 0;
  for (const TpFIBScript* open = &engine; open != nullptr; open = open->Parent()) {
    ++depth;
    if (open->Run().reading_from_file && SameFile(open->Run().file_name, path)) {
      return "INPUT of a script that is already open in this chain: " + path;
    }
  }
  if (depth >= kMaxInputDepth) {
    return "INPUT nested deeper than " + std::to_string(kMaxInputDepth) + " scripts: " + path;
  }
  return {};
}

// A resumed run takes the INPUT script's text before its resume position as done; run as if it were
// the old, changed text would repeat or skip work.
std::string ChangedBeforeResumePoint(const std::string& path, const ResumePoint& inside) {
  if (inside.positions.empty() || inside.digests.empty() || inside.digests.front().empty()) {
    return {};
  }
  ScriptPrefixDigest digest;
  digest.SetFile(path);
  std::string now;
  try {
    now = digest.UpTo(inside.positions.front());
  } catch (const std::exception&) {
    // shorter than the position: changed
  }
  if (now == inside.digests.front()) {
    return {};
  }
  return "The INPUT script " + path + " is not the one the state file was written for: its text before the " +
         "resume position (offset " + std::to_string(inside.positions.front()) +
         ") has changed. Execution terminated.";
}

}  // namespace

void DoInput(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  const std::string text = context.Text(true);
  static const std::regex lead(R"(^[\x01-\x20]*INPUT(?:[\x01-\x20]+|$))",
                               std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  const std::string written =
      std::regex_search(text, match, lead) ? base::Trim(match.suffix().str()) : std::string();
  if (!written.empty()) {
    statement.ObjectName = written;  // the whole name for the announcement, also with a "." inside
  }
  statement.Text = text;
  if (engine.Events().OnBeforeExecuteStatement) {
    engine.Events().OnBeforeExecuteStatement(engine, statement);
  }
  statement.Text.clear();
  if (statement.Skip) {
    return;
  }
  if (written.empty()) {
    context.Fail(base::Trim(text), "Invalid file name in input directive!");
    return;
  }
  const std::string name = ExpandEnvironmentVars(DequoteAny(written));
  const std::string path = ResolveScriptPath(name, engine.Run().folder);
  if (const std::string problem = UnreadableFileProblem(path, "Cannot open file: " + path);
      !problem.empty()) {
    context.Fail(base::Trim(text), problem);
    return;
  }
  if (const std::string refused = InputChainProblem(engine, path); !refused.empty()) {
    context.Fail(base::Trim(text), refused);
    return;
  }

  ResumePoint inside = engine.Resume().TakeInside(statement);
  if (const std::string changed = ChangedBeforeResumePoint(path, inside); !changed.empty()) {
    EScriptError error(&statement, {}, 0, base::Trim(text), changed);
    context.Report(error, true);
    return;
  }
  const ScriptPathRestorer restore_path;
  // On the heap: an engine is large, and nested INPUTs would pile them up on the stack.
  const auto nested_engine = std::make_unique<TpFIBScript>(&engine);
  TpFIBScript& nested = *nested_engine;
  nested.Resume().inherited = std::move(inside);
  engine.SetRunningInput(&nested);
  engine.Keeper().EnterInput(statement, path);
  nested.ExecuteScriptFile(path);  // reports its own failures; it throws none
  engine.Keeper().LeaveInput();
  engine.SetRunningInput(nullptr);

  // A run stopped deep inside nested scripts stops every script around it: going on would commit
  // the work before the failure and move the resume point past what never ran.
  if (nested.Run().aborted || (nested.Run().error_count > 0 && engine.Settings().abort_on_error)) {
    engine.Abort();
  }
  engine.AfterExecute(statement, text, !nested.Run().aborted);
  if (engine.Settings().blob_file_name != nested.Settings().blob_file_name) {
    engine.Run().blob_reader.reset();
  }
  // The connection and the files are shared: what the nested script set for them holds here too.
  engine.Settings().Shared() = nested.Settings().Shared();
}

}  // namespace qvs

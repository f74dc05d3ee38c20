#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/block_datasets.h"
#include "scriptrunner/block/run/block_errors.h"
#include "scriptrunner/block/run/block_host.h"
#include "scriptrunner/block/run/block_objects.h"
#include "scriptrunner/block/run/block_prompter.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/global_vars.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/builtins/builtin_handles.h"

namespace qvs {

class TQVSBlock;

// The host's handlers of a block's events.
struct BlockEvents {
  // `dont_raise` is true when the block's own TRY ... EXCEPT handles the error.
  using ErrorEvent =
      std::function<void(TQVSBlock&, const TQVSProcStatement&, const std::exception&, bool dont_raise)>;
  using SuspendEvent = std::function<void(TQVSBlock&)>;
  using ProgressEvent = std::function<void(TQVSBlock&, const std::string& message)>;
  using UserCallback = std::function<void(TQVSBlock&, const std::string& value, std::string& answer)>;
  // The host's input values as JSON text, asked for at the start of Execute.
  using InputEvent = std::function<void(TQVSBlock&, std::string& input_json)>;
  // Runs an SQL script with the host's script engine (qvsc_ExecSQLScript): on a session of its own
  // to `database` when one is given, else the script connects by itself. `report` hears each
  // statement (1 before a block, 2 after a statement, -1 an error, 3 progress). Returns the text
  // of the errors, empty when every statement succeeded.
  using SqlScriptRunner = std::function<std::string(
      fb::Attachment* database, const std::string& script, const std::string& options,
      const std::function<void(int code, const std::string& text)>& report)>;
  // Asked before each statement: true stops the block there, as after its last statement.
  using StopQuery = std::function<bool()>;

  ErrorEvent on_error;
  SuspendEvent on_suspend;
  ProgressEvent on_progress;
  UserCallback on_user_callback;
  InputEvent on_get_input;
  SqlScriptRunner on_exec_sql_script;
  StopQuery stop_requested;
};

// Where a running block is: the statement to run next, how it got there (an error on its way to
// a handler, an EXIT through FINALLY parts, a stop) and what each statement keeps between its runs.
struct BlockFlow {
  // What a statement keeps between its runs in one execution.
  struct StatementRun {
    bool result = false;   // IF condition held, or the loop runs its body again
    int counter = 0;       // FOREACH: the next item
    bool started = false;  // FOR ... TO: the loop runs
  };
  // What a cursor keeps between its FETCH statements.
  struct CursorRun {
    long count = 0;  // of FETCH ABSOLUTE and RELATIVE
  };

  BlockFlow() = default;
  BlockFlow(const BlockFlow&) = delete;
  BlockFlow& operator=(const BlockFlow&) = delete;

  // A loop asks for its own entry twice a pass: the last one found is kept at hand.
  StatementRun& Run(const TQVSProcStatement& statement) {
    if (&statement != last_run_statement_) {
      last_run_ = &runs_[&statement];
      last_run_statement_ = &statement;
    }
    return *last_run_;
  }
  void ForgetRun(const TQVSProcStatement& statement) {
    runs_.erase(&statement);
    last_run_statement_ = nullptr;
  }
  void ForgetRuns() {
    runs_.clear();
    last_run_statement_ = nullptr;
  }

  TQVSProcStatement* current = nullptr;
  bool error_pending = false;
  bool exiting = false;
  bool stopped = false;
  std::string last_statement_text;  // the SQL last sent for a statement
  std::unordered_map<const TSQLCursor*, CursorRun> cursor_runs;
  // The blocks EXECUTE QVSBLOCK statements made, kept for their next calls.
  std::unordered_map<const TQVSProcStatement*, std::unique_ptr<TQVSBlock>> called_blocks;
  // Defaults the server computes, or that take a value it computes, in declaration order: they
  // wait for the block's connection until the run starts.
  std::vector<TQVSProcStatement*> waiting_defaults;
  std::uint64_t step_limit = 0;  // ends the run with an error after so many statements; fuzzing only
  std::uint64_t steps = 0;

 private:
  std::unordered_map<const TQVSProcStatement*, StatementRun> runs_;
  const TQVSProcStatement* last_run_statement_ = nullptr;
  StatementRun* last_run_ = nullptr;  // the entry of last_run_statement_ (map nodes do not move)
};

// What a block takes from whoever runs it and hands one level deeper to the blocks it calls: the
// embedding program's services, the progress switch, the prompter, the global variables and the
// call depth.
struct BlockEnvironment {
  // The embedding program's services; null for the console runner. The host keeps them alive while
  // the block runs.
  const TQVSBlockHostEvents* host = nullptr;
  // The host's progress window: shown for qvsc_Progress and an unhandled error when on.
  bool show_progress = false;
  TBlockPrompter* prompter = nullptr;     // the terminal when null
  TQVSGlobalVars* global_vars = nullptr;  // the block's own when null
  int call_depth = 0;                     // how many blocks call this one; 0 for a script's block
};

// The run time of one block of the block language: prepare its text, then execute it statement
// by statement over its connections. Each statement is carried out by the executor of its kind
// (the block statement-kind table, block_statement_kinds.cpp). Variables keep their values after
// Execute, so callers read the output variables afterwards.
// Over 60 members because it is both faces of a block: the BlockHost the built-ins call back and
// what the hosts and executors drive. Each member hands off in a line to the part that holds the
// concept (environment, flow, connections, datasets, errors, objects, handles).
class TQVSBlock : public BlockHost {
 public:
  TQVSBlock();
  TQVSBlock(const TQVSBlock&) = delete;
  TQVSBlock& operator=(const TQVSBlock&) = delete;
  ~TQVSBlock() override;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);

  void Prepare();
  void Unprepare();
  // Makes a prepared block ready to run again; DEFAULT must be bound again afterwards.
  void Reset();
  void Execute();
  // The block ends after the running statement.
  void Stop() { flow_.stopped = true; }
  bool GetPrepared() const { return state_ == State::kPrepared; }
  bool Executing() const { return state_ == State::kExecuting; }

  // The parse of the last Prepare; null before it.
  const TParseContext* Context() const { return context_.get(); }
  TParseContext* Context() { return context_.get(); }
  // Line and column (both from 0 and 1) of parser entry `index`; -1, -1 when it has no position.
  std::pair<int, int> GetErrorPosition(std::size_t index) const;
  // The first syntax error as scripts report it, "At line L, column C:" and the message; empty
  // when the parse found no error.
  std::string SyntaxErrorMessage() const;

  std::vector<TVar*> GetInputVars() const;
  std::vector<TVar*> GetOutputVars() const;

  BlockEnvironment& Environment() { return environment_; }
  const BlockEnvironment& Environment() const { return environment_; }
  // The run's global variables; a block without a host keeps its own.
  TQVSGlobalVars& GlobalVars() {
    return environment_.global_vars != nullptr ? *environment_.global_vars : own_global_vars_;
  }

  TQVSBlockConnections& Connections() { return connections_; }
  // Query results kept by SELECT ... AS DATASET.
  TQVSBlockDatasets& Datasets() { return datasets_; }
  TQVSBlockConnection* GetDefaultConnection() const { return connections_.Default(); }
  TQVSBlockConnection* GetActiveConnection() const { return connections_.Active(); }
  // The active connection; raises "There is no active connection." when it is not connected.
  TQVSBlockConnection& CheckActiveConnection() const;
  int GetRowsAffected() const override;
  TBuiltinHandles* BuiltinHandles() override { return &handles_; }
  bool StopRequested() const override { return events_.stop_requested && events_.stop_requested(); }
  std::optional<int> LocalSqlCharsetId(std::string_view name, bool declarable) override;
  Variant ServerFunctionValue(const std::string& call, const std::vector<Variant>& args) override;
  TBlockObjects& Objects() { return objects_; }

  TQVSBlockErrorList& Errors() { return errors_; }
  const TQVSBlockError* LastError() const { return errors_.Last(); }
  // The last Execute ended in an error no EXCEPT part took.
  bool EndedWithError() const { return flow_.error_pending; }
  BlockFlow& Flow() { return flow_; }

  BlockEvents& Events() { return events_; }
  const TQVSBlockHostEvents* Host() const { return environment_.host; }
  // A block this one calls shares its environment, one level deeper, and its handlers.
  void InheritFrom(TQVSBlock& caller);
  // The connection of `name`, $QVS_USER_DB$ made on first use when the host supplies a database;
  // null when there is none.
  TQVSBlockConnection* FindConnection(std::string_view name);

  // Messages and questions of the block code; the terminal when the host sets none.
  TBlockPrompter& Prompter() {
    return environment_.prompter != nullptr ? *environment_.prompter : console_prompter_;
  }
  void DoProgress(const std::string& message);
  // The host's answer to a value the block code sends; empty without a host handler.
  std::string DoUserCallback(const Variant& value);

  // Reports the statement's error through on_error and records it; the run goes on.
  void RecordError(const std::exception& error, const TQVSProcStatement& statement, bool dont_raise);
  // Records the error and ends the run.
  void HandleError(const std::exception& error, const TQVSProcStatement& statement, bool dont_raise);
  // An error a built-in reports for the running statement: reported and recorded as an error no
  // TRY part takes, and the block ends once the statement is done. Outside a run it is raised.
  void FailAfterStatement(const std::exception& error);

  // Runs a loop's body from `from` (its first statement by default) for as long as the run stays
  // inside it: true when the run came back to the loop and its next pass may start, false when it
  // went elsewhere (a BREAK, an error, a stop).
  bool RunLoopBody(TQVSProcStatement& loop, TQVSProcStatement* from = nullptr);
  // Ends a pass of `loop` whose body ran outside the statement loop: false, with the run ended, on
  // a stop request.
  bool EndLoopPass(TQVSProcStatement& loop);

 private:
  enum class State { kIdle, kPrepared, kExecuting };

  void ExecuteBlockStatement(TQVSProcStatement& statement);
  // False, with the run ended, when a stop was asked for or the step limit is reached.
  bool StartStep(TQVSProcStatement& statement);
  // Variables at their defaults and the first statement next, after a Prepare or Reset.
  void StartOver();
  // The defaults that waited for the run; one that fails ends the block as a statement would.
  void InitWaitingDefaults();

  std::string text_;
  State state_ = State::kIdle;
  std::unique_ptr<TParseContext> context_;
  BlockEnvironment environment_;
  BlockFlow flow_;
  BlockEvents events_;
  TQVSBlockConnections connections_;
  TQVSBlockDatasets datasets_;
  TQVSGlobalVars own_global_vars_;
  TQVSBlockErrorList errors_;
  TBlockObjects objects_;
  TBuiltinHandles handles_;
  TConsolePrompter console_prompter_;
};

// {"output":{"count":n,"items":[{"name":...,"value":...},...]}}: array variables as arrays of
// their items; currency and other kinds without a JSON form as null (output_json.cpp).
std::string GetOutputAsJson(const TQVSBlock& block);
// Sets input variables from {"input":{"byname":true|false,"items":[{"name":...,"value":...}]}}:
// by name (any case) or by position. Text that does not parse changes nothing (input_json.cpp).
void SetInputFromJson(TQVSBlock& block, std::string_view json);

}  // namespace qvs

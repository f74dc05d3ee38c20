#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/block_datasets.h"
#include "scriptrunner/block/run/block_errors.h"
#include "scriptrunner/block/run/block_objects.h"
#include "scriptrunner/block/run/block_prompter.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/global_vars.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/builtins/builtin_handles.h"

namespace qvs {

// The run time of one block of the block language: prepare its text, then execute it statement
// by statement over its connections. Variables keep their values after Execute, so callers read
// the output variables afterwards.
class TQVSBlock : public BlockHost {
 public:
  // `dont_raise` is true when the block's own TRY ... EXCEPT handles the error.
  using ErrorEvent =
      std::function<void(TQVSBlock&, const TQVSProcStatement&, const std::exception&, bool dont_raise)>;
  using SuspendEvent = std::function<void(TQVSBlock&)>;
  using ProgressEvent = std::function<void(TQVSBlock&, const std::string& message)>;
  using UserCallback = std::function<void(TQVSBlock&, const std::string& value, std::string& answer)>;
  // The host's input values as JSON text, asked for at the start of Execute.
  using InputEvent = std::function<void(TQVSBlock&, std::string& input_json)>;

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
  void Stop() { stopped_ = true; }
  bool GetPrepared() const { return state_ == State::kPrepared; }
  bool Executing() const { return state_ == State::kExecuting; }

  // The parse of the last Prepare; null before it.
  const TParseContext* Context() const { return context_.get(); }
  const std::string& BlockName() const { return block_name_; }
  // Line and column (both from 0 and 1) of parser entry `index`; -1, -1 when it has no position.
  std::pair<int, int> GetErrorPosition(std::size_t index) const;
  // The first syntax error as scripts report it, "At line L, column C:" and the message; empty
  // when the parse found no error.
  std::string SyntaxErrorMessage() const;

  std::vector<TVar*> GetInputVars() const { return VarsOfDirection(kDirInput); }
  std::vector<TVar*> GetOutputVars() const { return VarsOfDirection(kDirOutput); }
  // {"output":{"count":n,"items":[{"name":...,"value":...},...]}}: array variables as arrays of
  // their items; currency and other kinds without a JSON form as null.
  std::string GetOutputAsJson() const;
  // Sets input variables from {"input":{"byname":true|false,"items":[{"name":...,"value":...}]}}:
  // by name (any case) or by position. Text that does not parse changes nothing.
  void SetInputFromJson(std::string_view json);

  // The run's global variables; a block without a host keeps its own.
  TQVSGlobalVars& GlobalVars() { return global_vars_ != nullptr ? *global_vars_ : own_global_vars_; }
  void SetGlobalVars(TQVSGlobalVars* global_vars) { global_vars_ = global_vars; }

  TQVSBlockConnections& Connections() { return connections_; }
  // Query results kept by SELECT ... AS DATASET.
  TQVSBlockDatasets& Datasets() { return datasets_; }
  TQVSBlockConnection* GetDefaultConnection() const { return connections_.Default(); }
  TQVSBlockConnection* GetActiveConnection() const { return connections_.Active(); }
  // The active connection; raises "There is no active connection." when it is not connected.
  TQVSBlockConnection& CheckActiveConnection() const;
  int GetRowsAffected() const override;
  TBuiltinHandles* BuiltinHandles() override { return &handles_; }

  const TQVSBlockError* LastError() const { return errors_.Last(); }
  // The last Execute ended in an error no EXCEPT part took.
  bool EndedWithError() const { return error_pending_; }
  const std::string& LastStatementText() const { return last_statement_text_; }
  TBlockObjects& Objects() { return objects_; }

  void SetOnError(ErrorEvent handler) { on_error_ = std::move(handler); }
  void SetOnSuspend(SuspendEvent handler) { on_suspend_ = std::move(handler); }
  // Messages and questions of the block code; the terminal when the host sets none.
  TBlockPrompter& Prompter() { return prompter_ != nullptr ? *prompter_ : console_prompter_; }
  TBlockPrompter* HostPrompter() const { return prompter_; }
  void SetPrompter(TBlockPrompter* prompter) { prompter_ = prompter; }
  void SetOnProgress(ProgressEvent handler) { on_progress_ = std::move(handler); }
  const ProgressEvent& OnProgress() const { return on_progress_; }
  void SetOnUserCallback(UserCallback handler) { on_user_callback_ = std::move(handler); }
  void SetOnGetInput(InputEvent handler) { on_get_input_ = std::move(handler); }
  void DoProgress(const std::string& message);
  // The host's answer to a value the block code sends; empty without a host handler.
  std::string DoUserCallback(const Variant& value);

  // Database services of the administration built-ins. The service routines answer Null on
  // success and the failure's message otherwise; CreateDatabase gives a connection handle and
  // DropDatabase 0 (dropped) or 1 (the drop failed). Files and options as the built-ins take them.
  Variant BackupDatabase(const Variant& database, const Variant& backup_files, const Variant& options,
                         const Variant& callback);
  Variant RestoreDatabase(const Variant& backup_file, const Variant& restore_to, const Variant& options,
                          const Variant& callback);
  Variant CreateDatabase(const Variant& database_type, const Variant& props);
  Variant DropDatabase(const Variant& props);
  Variant ShutdownDatabase(const Variant& database, const Variant& options);
  Variant OnlineDatabase(const Variant& database, const Variant& options);
  enum class UserAction { kCreate, kAlter, kDrop, kRecreate };
  Variant ManageUser(const Variant& connect_params, const Variant& user_data, UserAction action);
  // Fills the arrays with the server's users (full_data may be null) and nothing else.
  Variant GetUsers(const Variant& connect_params, TVar& user_names, TVar* full_data);
  // The log as text, or Null once it is written to the file.
  Variant GetServerLog(const Variant& connect_params, const Variant& file_name);
  // The event's name once it is posted, Null after `timeout` ms (0: no limit).
  Variant WaitForEvent(const Variant& connection, const Variant& event_name, const Variant& timeout);

  // Ends the run with an error after this many statements (0: no limit). Fuzzing only.
  void SetStepLimit(std::uint64_t steps) { step_limit_ = steps; }

 private:
  enum class State { kIdle, kPrepared, kExecuting };
  // What a statement keeps between its runs in one execution.
  struct StatementRun {
    bool result = false;   // IF condition held, or the loop runs its body again
    int counter = 0;       // FOREACH: the next item
    bool started = false;  // FOR ... TO: the loop runs
  };

  std::vector<TVar*> VarsOfDirection(int direction) const;
  void InitVariables();
  TQVSProcStatement* FirstStatement() const;
  StatementRun& Run(const TQVSProcStatement& statement) { return runs_[&statement]; }

  // Statement dispatch (block_dispatch.cpp).
  void ExecuteBlockStatement(TQVSProcStatement& statement);
  void RunStatement(TQVSProcStatement& statement);
  void RecoverFrom(TQVSProcStatement& statement, const std::exception& error);
  TQVSProcStatement* NextBlockStatement(TQVSProcStatement& statement);
  void HandleError(const std::exception& error, const TQVSProcStatement& statement, bool dont_raise);
  TQVSProcStatement* FindEnclosingTry(const TQVSProcStatement& statement) const;
  TQVSProcStatement* FindFinallySection(const TQVSProcStatement& statement) const;
  bool InHandlerPart(const TQVSProcStatement& section, const TQVSProcStatement& child) const;
  bool HandledByExcept(TQVSProcStatement* section) const;
  TQVSProcStatement* EnterHandler(TQVSProcStatement& section);

  // Control statements (block_control.cpp).
  void ExecuteAssignment(TQVSProcStatement& statement);
  void ExecuteCondition(TQVSProcStatement& statement);
  void ExecuteForTo(TQVSProcStatement& statement);
  void ExecuteForeach(TQVSProcStatement& statement);
  void ExecuteBreak(TQVSProcStatement& statement);
  void ExecuteExit(TQVSProcStatement& statement);
  void ExecuteSuspend(TQVSProcStatement& statement);
  void ExecuteTry(TQVSProcStatement& statement);
  void ExecuteRaise(TQVSProcStatement& statement);
  void ExecuteException(TQVSProcStatement& statement);
  void ExecuteCall(TQVSProcStatement& statement);
  // SQL statements (sql_executors.cpp).
  void ExecuteSql(TQVSProcStatement& statement);
  void ExecuteSelectInto(TQVSProcStatement& statement);
  void ExecuteProcedure(TQVSProcStatement& statement);
  void ExecuteDynamicSql(TQVSProcStatement& statement);
  void ExecuteForSelect(TQVSProcStatement& statement);
  void ExecuteTransactionEnd(TQVSProcStatement& statement);
  // The connection a DML statement names (`conn.table`), else the active one.
  TQVSBlockConnection& StatementConnection(const TQVSProcStatement& statement);
  // `head` and the statement's text prepared with its variables bound; recorded as the last text.
  // `body` replaces the statement's text when not empty.
  fb::Statement PrepareBound(const TQVSBlockConnection& connection, const std::string& head,
                             const TQVSProcStatement& statement, std::string_view body = {});
  void ExecuteCloseDataset(TQVSProcStatement& statement);
  void ExecuteExport(TQVSProcStatement& statement);
  std::string DynamicSqlText(TQVSProcStatement& statement);
  void BindByName(fb::Statement& query) const;
  TBlockQuery& OpenLoopQuery(TQVSProcStatement& statement);
  static void CloseLoopQuery(TQVSProcStatement& loop);
  // Closes every query the statements and cursors keep open.
  void CloseQueries();

  // Connection statements (connection_statements.cpp).
  void ExecuteCreateConnection(TQVSProcStatement& statement);
  void ExecuteUse(TQVSProcStatement& statement);
  void ExecuteCloseConnection(TQVSProcStatement& statement);
  void ExecuteCreateDatabase(TQVSProcStatement& statement);
  void ExecuteDropDatabase(TQVSProcStatement& statement);
  // The connection of the statement's variable or name.
  TQVSBlockConnection& NamedConnection(const TQVSProcStatement& statement);

  // Called blocks (called_blocks.cpp).
  void ExecuteCalledBlock(TQVSProcStatement& statement);
  // The block the statement calls, made on the first call and kept for the next ones.
  TQVSBlock& CalledBlock(const TQVSProcStatement& statement, TVar& text_var);

  // Cursors (block_cursors.cpp).
  struct CursorRun {
    bool just_opened = true;  // a scrollable FETCH NEXT then reads the first row
    long count = 0;           // of FETCH ABSOLUTE and RELATIVE
  };
  void ExecuteOpenCursor(TQVSProcStatement& statement);
  void ExecuteFetchCursor(TQVSProcStatement& statement);
  void ExecuteCloseCursor(TQVSProcStatement& statement);
  bool MoveCursor(TQVSProcStatement& statement, TBlockQuery& query, CursorRun& run, bool scroll);
  void ExecutePostEvent(TQVSProcStatement& statement);
  void ResetLoop(const TQVSProcStatement& loop);
  // The value of a statement's expression in `stream`: in the process when every value is known
  // here, else on the active connection with the variables as parameters.
  Variant EvaluateValue(TQVSProcStatement& statement, TByteCodeStream& stream);
  bool EvaluateCondition(TQVSProcStatement& statement);
  std::vector<Variant> ParamValues(const TQVSProcStatement& statement) const;

  std::string text_;
  State state_ = State::kIdle;
  std::unique_ptr<TParseContext> context_;
  TQVSProcStatement* current_ = nullptr;
  bool error_pending_ = false;
  bool exiting_ = false;
  bool stopped_ = false;
  std::string block_name_;
  std::string last_statement_text_;
  TQVSBlockConnections connections_;
  TQVSBlockDatasets datasets_;
  TQVSGlobalVars* global_vars_ = nullptr;
  TQVSGlobalVars own_global_vars_;
  TQVSBlockErrorList errors_;
  TBlockObjects objects_;
  TBuiltinHandles handles_;
  TBlockPrompter* prompter_ = nullptr;
  TConsolePrompter console_prompter_;
  std::unordered_map<const TQVSProcStatement*, StatementRun> runs_;
  std::unordered_map<const TSQLCursor*, CursorRun> cursor_runs_;
  std::unordered_map<const TQVSProcStatement*, std::unique_ptr<TQVSBlock>> called_blocks_;
  int rows_affected_ = 0;
  std::uint64_t step_limit_ = 0;
  std::uint64_t steps_ = 0;
  ErrorEvent on_error_;
  SuspendEvent on_suspend_;
  ProgressEvent on_progress_;
  UserCallback on_user_callback_;
  InputEvent on_get_input_;
};

}  // namespace qvs

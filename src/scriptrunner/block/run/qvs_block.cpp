/*
 * Takes a block from its text to a finished run. Prepare parses the text, refuses statements that
 * have no executor, adds the default connection and lets StartOver set the defaults and choose the
 * first statement; Execute then carries out flow_.current until it is null. Statements and cursors
 * in the parse hold open queries, so the teardown in Unprepare, Reset and the destructor closes
 * these before it clears the connections. Reset brings the block back to its prepared state
 * without parsing again, while a new text takes effect only with the next Prepare.
 */
#include "scriptrunner/block/run/qvs_block.h"

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_statement_kinds.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/server_sql.h"
#include "scriptrunner/block/syntax/parse_entry.h"
#include "scriptrunner/block/syntax/parser_errors.h"
#include "scriptrunner/block/vm/typed_value.h"

namespace qvs {
namespace {

// Blocks are always parsed as dialect 3; the server code stays open so that no version check
// refuses what the connected server may accept.
constexpr int kBlockDialect = 3;

// A statement the run time does not carry out is refused with its place before anything runs, so
// that no part of the block's work is done before it fails.
bool RefuseWhatCannotRun(TParseContext& context) {
  for (std::size_t i = 0; i < context.statements.Count(); ++i) {
    const TQVSProcStatement& statement = *context.statements.GetItem(static_cast<int>(i));
    // A WHEN statement is let through although it may have no executor of its own. The first other
    // statement without one ends the check, so one refusal is reported at a time.
    if (statement.kind != BlockStatementKind::kWhen && BlockKindInfo(statement.kind).executor == nullptr) {
      // The refusal is stored among the parse errors, where SyntaxErrorMessage can find it like an
      // error of the parser.
      context.ReportSyntaxError(kErrSyntax,
                                "The block cannot execute this statement: " + Description(statement),
                                statement.source_start, 0);
      return false;
    }
  }
  return true;
}

// Closes every query the statements and cursors keep open.
void CloseQueries(TParseContext* context, BlockFlow& flow) {
  // The destructor and Unprepare also call this before any text was parsed.
  if (context == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < context->statements.Count(); ++i) {
    CloseLoopQuery(*context->statements.GetItem(static_cast<int>(i)));
  }
  for (std::size_t i = 0; i < context->cursors.Count(); ++i) {
    TSQLCursor& cursor = context->cursors[i];
    if (cursor.query) {
      cursor.query->Close();
      // Dropping the pointer after closing makes a second call skip this cursor.
      cursor.query.reset();
    }
  }
  flow.cursor_runs.clear();
}

// The pointers lead into the parse itself, so they end with it: callers must not keep them past
// Unprepare or the next Prepare.
std::vector<TVar*> VarsOfDirection(const TParseContext* context, int direction) {
  std::vector<TVar*> vars;
  if (context == nullptr) {
    return vars;
  }
  for (std::size_t i = 0; i < context->vars.Count(); ++i) {
    if (context->vars[i].direction == direction) {
      vars.push_back(&context->vars[i]);
    }
  }
  return vars;
}

// A default waits for the run when the server computes it, or may be asked for a value of an SQL
// function, or when it reads a variable whose default waits.
bool DefaultWaits(TQVSProcStatement* assignment, const std::unordered_set<const TVar*>& waiting) {
  if (assignment == nullptr) {
    return false;
  }
  // Waiting spreads along the variables. If a is computed by the server, b is a + 1 and c is 2,
  // then a waits, b waits because it reads a, and c is set at once.
  return !assignment->LocalEvaluation() || (assignment->flags & kStmtSqlFunction) != 0 ||
         std::any_of(assignment->param_vars.begin(), assignment->param_vars.end(),
                     [&](const TVar* var) { return waiting.contains(var); });
}

}  // namespace

namespace {

// A debug build (the sanitize run) verifies the machine's fast roads; so does any run with
// QVS_VERIFY_FAST_ROADS=1, as the test suite sets it.
bool VerifyFastRoadsByDefault() {
#ifndef NDEBUG
  return true;
#else
  const char* asked = std::getenv("QVS_VERIFY_FAST_ROADS");
  // Only the exact text "1" turns the check on; an unset variable or any other value leaves it
  // off.
  return asked != nullptr && std::string_view(asked) == "1";
#endif
}

}  // namespace

TQVSBlock::TQVSBlock() {
  SetVerifyFastRoads(VerifyFastRoadsByDefault());
}

TQVSBlock::~TQVSBlock() {
  // Kept queries and owned objects may refer to the parse and the connections; they go first.
  flow_.called_blocks.clear();
  CloseQueries(context_.get(), flow_);
  objects_.FreeObjects();
  handles_.FreeAll();
  connections_.Clear();
}

void TQVSBlock::SetText(std::string text) {
  // The old parse stays in place until Prepare replaces it.
  text_ = std::move(text);
  state_ = State::kIdle;
}

void TQVSBlock::Prepare() {
  Unprepare();
  context_ = ParseBlock(text_, kBlockDialect, ServerCode::kNone, BlockBuiltinRegistry());
  // The faulty parse is kept so that its messages can be read. No current statement is set, so an
  // Execute after this has no statement to carry out.
  if (context_->errors.ErrorCount() > 0) {
    return;
  }
  if (!RefuseWhatCannotRun(*context_)) {
    return;
  }
  // Connections are added only once the text has proved runnable.
  connections_.AddDefault();
  context_->statements.PrepareSQLTexts(text_);
  StartOver();
}

void TQVSBlock::StartOver() {
  flow_.waiting_defaults.clear();
  std::unordered_set<const TVar*> waiting;
  // The variables are visited in the order of the list, so a default sees as waiting only those
  // that come before it.
  for (std::size_t i = 0; i < context_->vars.Count(); ++i) {
    TVar& var = context_->vars[i];
    TQVSProcStatement* assignment = context_->DefaultAssignment(var);
    if (DefaultWaits(assignment, waiting)) {
      waiting.insert(&var);
      flow_.waiting_defaults.push_back(assignment);
    } else {
      var.InitDefaultValue(this);
    }
  }
  // An empty block has no current statement, and the loop in Execute ends before its first step.
  flow_.current = context_->statements.Count() == 0 ? nullptr : context_->statements.GetItem(0);
  state_ = State::kPrepared;
}

void TQVSBlock::Unprepare() {
  flow_.called_blocks.clear();
  datasets_.Clear();
  // This needs both the parse, which holds the queries, and the connections still in place, so it
  // must stay ahead of the two being dropped below.
  CloseQueries(context_.get(), flow_);
  connections_.Clear();
  objects_.FreeObjects();
  handles_.FreeAll();
  flow_.ForgetRuns();
  flow_.waiting_defaults.clear();
  errors_.Clear();
  context_.reset();
  flow_.current = nullptr;
  state_ = State::kIdle;
}

void TQVSBlock::Reset() {
  if (context_ == nullptr || context_->errors.ErrorCount() > 0) {
    return;
  }
  flow_.error_pending = false;
  flow_.exiting = false;
  CloseQueries(context_.get(), flow_);
  datasets_.Clear();
  connections_.Clear();
  objects_.FreeObjects();
  handles_.FreeAll();
  for (std::size_t i = 0; i < context_->vars.Count(); ++i) {
    context_->vars[i].ClearItems(false);
  }
  flow_.ForgetRuns();
  errors_.Clear();
  // The default connection went with the others above and is added again before StartOver, in the
  // same order as in Prepare.
  connections_.AddDefault();
  StartOver();
}

void TQVSBlock::Execute() {
  if (events_.on_get_input) {
    std::string input_json;
    events_.on_get_input(*this, input_json);
    SetInputFromJson(*this, input_json);
  }
  flow_.error_pending = false;
  flow_.stopped = false;
  flow_.steps = 0;
  state_ = State::kExecuting;
  // A destructor does this so that the state also returns to idle when a statement or a default
  // throws.
  struct IdleOnExit {
    State& state;
    ~IdleOnExit() { state = State::kIdle; }
  } idle_on_exit{state_};
  InitWaitingDefaults();
  // The loop itself never moves on: the call must change flow_.current, and only a null there or
  // an exception ends the run.
  while (flow_.current != nullptr) {
    ExecuteBlockStatement(*flow_.current);
  }
}

void TQVSBlock::InitWaitingDefaults() {
  // The list is emptied before the first value is computed, so a default is not computed again by
  // a second Execute, and those after a failed one are dropped.
  const std::vector<TQVSProcStatement*> waiting = std::exchange(flow_.waiting_defaults, {});
  for (TQVSProcStatement* assignment : waiting) {
    TVar& var = *assignment->target_vars.front();
    try {
      var.SetValue(ValueForType(var, EvaluateValue(*this, *assignment, var.default_code)));
    } catch (const std::exception& error) {
      RecoverFrom(*this, *assignment, error);  // no TRY holds a default: the block ends
      return;
    }
  }
}

std::pair<int, int> TQVSBlock::GetErrorPosition(std::size_t index) const {
  // The pair of -1 stands for "no place known": no parse, an index past the list, or an entry
  // without a positive position.
  if (context_ == nullptr || index >= context_->errors.Count()) {
    return {-1, -1};
  }
  const int position = context_->errors[index].position;
  if (position <= 0) {
    return {-1, -1};
  }
  int line = 0;
  int column = 0;
  // A position past the end of the text is cut back to its length, so the scan never reads beyond
  // it.
  const std::size_t end = std::min(static_cast<std::size_t>(position), text_.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    }
    ++column;
  }
  return {line, column};
}

std::string TQVSBlock::SyntaxErrorMessage() const {
  if (context_ == nullptr) {
    return {};
  }
  // The first error, not the first entry: a warning before it would hide it.
  for (std::size_t i = 0; i < context_->errors.Count(); ++i) {
    if (context_->errors[i].severity != kSeverityError) {
      continue;
    }
    std::string message;
    const auto [line, column] = GetErrorPosition(i);
    // An error without a known place is reported by its text alone.
    if (line >= 0 && column >= 0) {
      message = "At line " + std::to_string(line) + ", column " + std::to_string(column) + ":\r\n";
    }
    return message + context_->errors[i].GetMessageText();
  }
  return {};
}

std::vector<TVar*> TQVSBlock::GetInputVars() const {
  return VarsOfDirection(context_.get(), kDirInput);
}

std::vector<TVar*> TQVSBlock::GetOutputVars() const {
  return VarsOfDirection(context_.get(), kDirOutput);
}

// Either returns a connected connection or throws, so callers need no check of their own.
TQVSBlockConnection& TQVSBlock::CheckActiveConnection() const {
  TQVSBlockConnection* active = connections_.Active();
  if (active == nullptr || !active->Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  return *active;
}

std::optional<int> TQVSBlock::LocalSqlCharsetId(std::string_view name, bool declarable) {
  TQVSBlockConnection* active = connections_.Active();
  // Without an active connection, or with a native one whose character set is not known, the
  // answer is -1.
  if (active == nullptr || (!active->IsOdbc() && active->CharsetId() < 0)) {
    return -1;
  }
  if (active->IsOdbc()) {
    // For ODBC there is no character set to give: a connected one yields no value, an unconnected
    // one -1.
    return active->Connected() ? std::nullopt : std::optional<int>(-1);
  }
  // A function that the database declares under this name also yields no value, in place of the
  // character set. The connection is asked only if the caller says the name can be declared.
  if (declarable && active->DeclaresFunction(name)) {
    return std::nullopt;
  }
  return active->CharsetId();
}

Variant TQVSBlock::ServerFunctionValue(const std::string& call, const std::vector<Variant>& args) {
  TQVSBlockConnection& connection = CheckActiveConnection();
  // RDB$DATABASE is Firebird's system table with a single row, so the expression is computed once.
  // The text is recorded before the query runs and is therefore there even when the query fails.
  flow_.last_statement_text = "SELECT " + CastValueMarkers(call, args) + " FROM RDB$DATABASE";
  return connection.QueryExpression(flow_.last_statement_text, args).value_or(Variant::Null());
}

int TQVSBlock::GetRowsAffected() const {
  const TQVSBlockConnection* active = connections_.Active();
  return active != nullptr ? active->RowsAffected() : 0;
}

void TQVSBlock::InheritFrom(TQVSBlock& caller) {
  events_.on_progress = caller.events_.on_progress;
  events_.on_exec_sql_script = caller.events_.on_exec_sql_script;
  events_.stop_requested = caller.events_.stop_requested;
  environment_ = caller.environment_;
  // This must follow the copy of the environment, which would overwrite it. The called block then
  // works on the caller's own globals, so the caller has to outlive it.
  environment_.global_vars = &caller.GlobalVars();
  // Counted on the copy: a caller at depth 2 stays at 2 and this block gets 3.
  ++environment_.call_depth;
}

TQVSBlockConnection* TQVSBlock::FindConnection(std::string_view name) {
  if (TQVSBlockConnection* connection = connections_.Find(name)) {
    return connection;
  }
  // The host is asked only for this one reserved name, in any case of its letters, and only after
  // the lookup among the known connections has failed.
  if (!base::AsciiSameText(name, kUserDatabaseConnectionName) || Host() == nullptr ||
      !Host()->get_user_database) {
    return nullptr;
  }
  fb::Attachment* database = Host()->get_user_database(*this);
  // Nothing is added when the host has no database to give, so a later lookup asks it again.
  if (database == nullptr) {
    return nullptr;
  }
  // The connection stays in the list until the connections are cleared, so the next lookup finds
  // it there without asking the host.
  TQVSBlockConnection& connection = connections_.Add(std::string(kUserDatabaseConnectionName));
  connection.BorrowDatabase(*database);
  return &connection;
}

void TQVSBlock::DoProgress(const std::string& message) {
  if (events_.on_progress) {
    events_.on_progress(*this, message);
  }
}

std::string TQVSBlock::DoUserCallback(const Variant& value) {
  std::string answer;
  if (events_.on_user_callback) {
    // The handler writes its reply into answer; without a handler the block gets an empty text.
    events_.on_user_callback(*this, value.ToString(), answer);
  }
  return answer;
}

}  // namespace qvs

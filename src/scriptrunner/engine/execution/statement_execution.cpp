// Running a stored statement: events, dispatch by kind, the engine's transaction and AutoDDL, and
// every failure turned into an EScriptError.
#include <strings.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <utility>

#include "base/process/signal_name.h"
#include "base/text/ascii_case.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_context.h"
#include "scriptrunner/engine/execution/statement_routine_table.h"
#include "scriptrunner/engine/state/set_transaction.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// COMMENT ON statements keep their comment text in Extra while they run.
bool IsCommentOn(StatementKind kind) {
  const int code = static_cast<int>(kind);
  return code >= static_cast<int>(StatementKind::kCommentOnOther) &&
         code <= static_cast<int>(StatementKind::kCommentOnPackage);
}

using base::IsBlank;

// The text before VALUES, up to and including the first blank before it; empty without
// blanks + VALUES + blanks.
std::string InsertHead(const std::string& sql) {
  for (std::size_t at = sql.find_first_of("Vv"); at != std::string::npos;
       at = sql.find_first_of("Vv", at + 1)) {
    if (at == 0 || at + 6 >= sql.size() || !IsBlank(sql[at - 1]) || !IsBlank(sql[at + 6]) ||
        strncasecmp(sql.c_str() + at, "VALUES", 6) != 0) {
      continue;
    }
    std::size_t blank = at - 1;
    while (blank > 0 && IsBlank(sql[blank - 1])) {
      --blank;
    }
    return sql.substr(0, blank + 1);
  }
  return {};
}

// A run that ended between a commit and the state file write left the commit uncertain. The row the
// commit wrote in its own transaction tells, once the run is connected to the database again.
bool SettleUndecidedCommit(TpFIBScript& engine, TScriptStatement& statement) {
  if (statement.Kind == StatementKind::kCreateDatabase) {
    ReplayCreateDatabase(engine, statement);
  }
  TransactionKeeper& keeper = engine.Keeper();
  const ResumePoint pending = *std::exchange(engine.Resume().undecided, std::nullopt);
  const std::optional<bool> claimed = std::exchange(engine.Resume().claimed_done, std::nullopt);
  std::optional<bool> done = keeper.PendingCommitDone();
  if (done && claimed && *done != *claimed) {
    EScriptError error(std::string("The option ") + (*claimed ? "-rafter" : "-rbefore") +
                       " contradicts the database " + keeper.StateFile().Data().DatabaseName +
                       ": the database's check row shows that the last commit before the run ended " +
                       (*done
                            ? "went through, so -rbefore would run its statements twice"
                            : "did not go through, so -rafter would skip statements that never took effect") +
                       ". Run again without the option. Execution terminated.");
    engine.HandleError(error, true);
    return false;
  }
  done = done ? done : claimed;
  if (!done) {
    EScriptError error(
        "The last commit before the run ended is uncertain, and the database " +
        keeper.StateFile().Data().DatabaseName +
        " cannot tell whether it went through: the run is not connected to it or cannot read its "
        "QVS$VERSION_HISTORY. Check the database, then run again with -rbefore to run the statements since "
        "the commit before it again or -rafter to go on after it. Execution terminated.");
    engine.HandleError(error, true);
    return false;
  }
  keeper.StateFile().ResolvePendingCommit(*done);
  if (engine.Events().OnProgress) {
    engine.Events().OnProgress(engine,
                               *done ? "The last commit before the run ended went through: the run goes on "
                                       "after it."
                                     : "The last commit before the run ended did not go through: the run "
                                       "starts again before it.");
  }
  if (*done) {
    engine.Resume().Start(pending, engine.Resume().database);
  }
  // An OUTPUT replayed so far goes on where the commit that holds saw it.
  if (const OutputMark& mark = engine.Resume().output;
      engine.Output().Active() && engine.Output().file_name == mark.file) {
    try {
      engine.Output().CutBackTo(mark);
    } catch (const std::exception& failure) {
      EScriptError error(failure.what());
      engine.HandleError(error, true);
      return false;
    }
  }
  return true;
}

// A batch goes to the server as SQL text in the script's transaction. What the engine carries out
// itself (a COMMIT the state file must record, a CONNECT, a directive) cannot go with it.
void CollectForBatch(TpFIBScript& engine, TScriptStatement& statement) {
  const StatementRoutine& routine = RoutineOf(statement.Kind);
  if (&routine == &IgnoreStatement) {
    return;
  }
  const std::string text = base::Trim(engine.GetStatementText(false));
  if (&routine != &RunSql && &routine != &RunDml && &routine != &RunDeleteOrProcedure) {
    std::string words(KindInfo(statement.Kind).keywords);
    if (words.empty()) {
      words = text.substr(0, text.find_first_of(" \t\r\n"));
    }
    EScriptError error(&statement, statement.ObjectName, 0, text,
                       words +
                           " cannot be collected between BATCH START and BATCH EXECUTE: the script engine "
                           "carries it out itself. It was not executed.");
    engine.HandleError(error, false);
    return;
  }
  engine.Batch().statements.push_back(text);
}
}  // namespace

std::string TpFIBScript::GetStatementText(bool clean) const {
  const std::string& text = reader_.StatementText();
  return clean ? StripSQLComments(text, true, false) + " " : text;
}

int TpFIBScript::StopSignal() const {
  return hooks_.stop_signal ? hooks_.stop_signal() : 0;
}

bool TpFIBScript::StoppedBySignal(const std::string& kept_inside) {
  const int signal = StopSignal();
  // A statement the signal cancelled has stopped the run by its error already; the stop is still
  // said, once for the whole INPUT chain.
  if (signal == 0 || *stop_reported_ || (run_.state != ScriptRun::kRunning && !run_.aborted)) {
    return false;
  }
  *stop_reported_ = true;
  EScriptError error("Terminated by " + base::SignalName(signal) +
                     ": the run stops here. The work since the last commit is rolled back; what was "
                     "committed before stays" +
                     (kept_inside.empty() ? std::string() : ", " + kept_inside + " included") + ".");
  if (keeper_.InTransaction()) {
    try {
      keeper_.RollbackWork();
    } catch (const std::exception&) {
      // closing the connection below ends the transaction too
    }
  }
  HandleError(error, true);
  return true;
}

void TpFIBScript::ExecuteStatement(TScriptStatement& statement) {
  if (StoppedBySignal()) {
    return;
  }
  if (hooks_.host_write_failure) {
    if (const std::string failure = hooks_.host_write_failure(); !failure.empty()) {
      EScriptError error(failure);
      HandleError(error, false);
      if (run_.state != ScriptRun::kRunning) {
        return;
      }
    }
  }
  if (run_.state == ScriptRun::kRunning && resume_.undecided && statement.StartPos >= resume_.position) {
    if (statement.Kind == StatementKind::kConnect || statement.Kind == StatementKind::kReconnect) {
      // settled at the next statement, once connected
    } else if (!SettleUndecidedCommit(*this, statement)) {
      return;
    } else if (statement.Kind == StatementKind::kCreateDatabase) {
      return;  // the database exists: the check connected to it
    }
  }
  // The resume point comes from a state file that matched the script's committed part; a statement
  // that contradicts it still stops the run.
  if (run_.state == ScriptRun::kRunning) {
    if (const std::string misfit = resume_.MisfitAt(statement, Database().DatabaseName()); !misfit.empty()) {
      RefuseResumePoint(misfit);
      return;
    }
  }
  if (!conditions_.executing) {
    reader_.ClearParameters();
    return;  // inside a conditional branch that is off
  }
  DetectServerVersion();
  run_.last_error_message.clear();
  run_.last_error_code = 0;
  run_.last_sql_code = 0;
  if (resume_.Skips(statement)) {
    if (statement.Kind == StatementKind::kCreateDatabase) {
      ReplayCreateDatabase(*this, statement);
    }
    return;
  }
  if (batch_.active && statement.Kind != StatementKind::kBatchExecute) {
    CollectForBatch(*this, statement);
    reader_.ClearParameters();
    return;
  }
  // CONNECT, CREATE DATABASE, INPUT and RECONNECT announce themselves once they have read their text.
  const StatementKind kind = statement.Kind;
  if (kind != StatementKind::kInsert && kind != StatementKind::kReinsert && kind != StatementKind::kCommit &&
      kind != StatementKind::kRollback) {
    keeper_.Inserts().Clear();
  }
  if (hooks_.executor || (kind != StatementKind::kConnect && kind != StatementKind::kInput &&
                          kind != StatementKind::kReconnect && kind != StatementKind::kCreateDatabase)) {
    statement.Text = GetStatementText(true);
    if (hooks_.events.OnBeforeExecuteStatement) {
      hooks_.events.OnBeforeExecuteStatement(*this, statement);
    }
    statement.Text.clear();
  }
  if (!statement.Skip) {
    const ScriptDatabase::RunningStatement running(Database());  // a signal may cancel it
    if (hooks_.executor) {
      hooks_.executor(*this, statement);
    } else {
      StatementContext context(*this, statement);
      RoutineOf(statement.Kind)(context);
    }
  }
  reader_.ClearParameters();
  // A signal during the statement: nothing after it runs or is committed, also at the end.
  StoppedBySignal();
}

void TpFIBScript::AfterExecute(const TScriptStatement& statement, const std::string& text, bool succeeded) {
  if (hooks_.events.OnAfterExecuteStatement) {
    hooks_.events.OnAfterExecuteStatement(*this, statement, text, succeeded);
  }
}

void TpFIBScript::ReportFailure(TScriptStatement& statement, const std::string& text,
                                const std::exception& failure) {
  EScriptError error(&statement, {}, ErrorCodeOf(failure), text, failure.what());
  error.SqlCode = SqlCodeOf(failure);
  HandleError(error, false);
}

void TpFIBScript::Fail(TScriptStatement& statement, const std::string& text, const std::string& message) {
  EScriptError error(&statement, {}, 0, text, message);
  HandleError(error, false);
  AfterExecute(statement, text, false);
}

void TpFIBScript::Fail(TScriptStatement& statement, const std::string& text, const std::exception& failure) {
  ReportFailure(statement, text, failure);
  AfterExecute(statement, text, false);
}

void ReportUnsupported(StatementContext& context) {
  const std::string text = base::Trim(context.Text(true));
  EScriptError error(&context.Statement(), context.Statement().ObjectName, 0, text,
                     "The script engine does not execute this statement");
  context.Report(error);
  context.Failed(text);
}

namespace {

// What the server says an unclassified statement is; DDL when it cannot tell, so that a failure
// takes the same way as before.
fb::StatementType ServerStatementType(StatementContext& context, const std::string& sql) {
  try {
    return fb::Statement(context.Transaction(), sql, fb::StatementOptions{false}).Type();
  } catch (const std::exception&) {
    return fb::StatementType::kDdl;
  }
}

// A rollback on the way of a statement says how much work it took with it.
void AnnounceUndoneWork(StatementContext& context, int statements) {
  if (statements > 0) {
    context.Progress("Rolling back work: the " + std::to_string(statements) +
                     " statement(s) run since the last commit were undone.");
  }
}

}  // namespace

void RunSql(StatementContext& context) {
  TScriptStatement& statement = context.Statement();
  if (IsCommentOn(statement.Kind)) {
    statement.Extra = context.CommentText();
  }
  const std::string sql = base::Trim(context.Text(false));
  // SAVEPOINT, RELEASE SAVEPOINT, ROLLBACK TO and other statements the classifier does not know
  // belong to the open transaction: no AutoDDL commit after them, no rollback when they fail.
  if (statement.Kind == StatementKind::kUnknown && context.Database().Connected()) {
    if (const fb::StatementType type = ServerStatementType(context, sql);
        type != fb::StatementType::kDdl && type != fb::StatementType::kUnknown) {
      RunDml(context);
      return;
    }
  }
  context.QueueVersionHistory(sql);
  const int undone = context.StatementsSinceCommit();
  try {
    context.Transaction().ExecuteImmediate(sql);
    context.CountStatement();
    if (context.Settings().auto_ddl) {
      context.Commit();
    }
    context.Succeeded(sql);
  } catch (const std::exception& failure) {
    context.ReportFailure(StripSQLComments(sql, false, false), failure);
    // The failed DDL takes all uncommitted work of the script with it.
    try {
      context.Rollback();
    } catch (const std::exception&) {
      context.Disconnect();  // a transaction that cannot end leaves no usable connection
    }
    context.Failed(sql);
    AnnounceUndoneWork(context, undone);
  }
}

namespace {

void ExecuteDml(StatementContext& context, const std::string& sql) {
  const TScriptStatement& statement = context.Statement();
  if (statement.Kind == StatementKind::kInsert || statement.Kind == StatementKind::kUpdateOrInsert) {
    if (std::string head = InsertHead(sql); !head.empty()) {
      context.LastInsertHead() = std::move(head);
    }
  }
  try {
    fb::Transaction& transaction = context.Transaction();
    if (context.HasParameters()) {
      fb::Statement query(transaction, sql);
      context.AssignParameters(query);
      query.Execute();
    } else if (!context.Inserts().TryExecute(context.Database().Attachment(), transaction, sql)) {
      transaction.ExecuteImmediate(sql);
    }
    context.Succeeded(sql);
    context.CountStatement();
  } catch (const std::exception& failure) {
    context.Fail(sql, failure);
  }
}

void ExecuteDeleteOrProcedure(StatementContext& context, const std::string& sql) {
  try {
    fb::Transaction& transaction = context.Transaction();
    if (context.HasParameters() || context.Statement().Kind != StatementKind::kDelete) {
      fb::Statement query(transaction, sql);
      context.AssignParameters(query);
      query.Execute();  // rows a procedure returns are not shown
    } else {
      transaction.ExecuteImmediate(sql);
    }
    context.Succeeded(sql);
  } catch (const std::exception& failure) {
    context.Fail(sql, failure);
  }
  context.CountStatement();
}

void ExecuteSelect(StatementContext& context, const std::string& sql) {
  try {
    fb::Statement query(context.Transaction(), sql);
    context.AssignParameters(query);
    query.Execute();
    if (context.Output().Active()) {
      context.Output().global_vars = context.GlobalVars();
      const fb::Attachment& attachment = context.Database().Attachment();
      SelectOutput output(context.Output(), query.Columns(), attachment.SqlDialect(),
                          context.Settings().keywords, attachment.CharsetId());
      while (query.Fetch()) {
        output.WriteRow(query);
      }
      output.Finish();
    } else {
      while (query.Fetch()) {
        // without an output target the rows are read and dropped
      }
    }
    context.Succeeded(sql);
  } catch (const OutputError& failure) {
    context.Output().Close();  // rows must not go on without their BLOB values
    context.Fail(sql, failure);
  } catch (const std::exception& failure) {
    context.Fail(sql, failure);
  }
  context.CountStatement();
}

}  // namespace

void RunDml(StatementContext& context) {
  ExecuteDml(context, context.Text(false));
}

void RunReinsert(StatementContext& context) {
  ExecuteDml(context, context.LastInsertHead() + " VALUES " + context.Text(false).substr(8));
}

void RunDeleteOrProcedure(StatementContext& context) {
  ExecuteDeleteOrProcedure(context, context.Text(false));
}

void RunSelect(StatementContext& context) {
  ExecuteSelect(context, context.Text(false));
}

void IgnoreStatement(StatementContext& /*context*/) {}

void RunExecuteBlock(StatementContext& context) {
  const std::string sql = context.Text(false);
  fb::StatementType type = fb::StatementType::kUnknown;
  try {
    // Prepared apart to learn whether the block returns rows.
    fb::Transaction probe(context.Database().Attachment(), DefaultTransactionParams());
    type = fb::Statement(probe, sql).Type();
    if (probe.IsActive()) {
      probe.Commit();
    }
  } catch (const std::exception& failure) {
    context.Fail(sql, failure);
    return;
  }
  if (type == fb::StatementType::kSelect || type == fb::StatementType::kSelectForUpdate) {
    ExecuteSelect(context, sql);
  } else {
    ExecuteDeleteOrProcedure(context, sql);
  }
}

}  // namespace qvs

// Running a stored statement: events, dispatch by kind, the engine's transaction and AutoDDL, and
// every failure turned into an EScriptError.
#include <strings.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <utility>

#include "base/text/ascii_case.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_routine_table.h"
#include "scriptrunner/engine/state/set_transaction.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

int ErrorCodeOf(const std::exception& failure) {
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? static_cast<int>(error->GdsCode()) : 0;
}

int SqlCodeOf(const std::exception& failure) {
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? error->SqlCode() : 0;
}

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
  const ResumePoint pending = *std::exchange(engine.Resume().undecided, std::nullopt);
  const std::optional<bool> claimed = std::exchange(engine.Resume().claimed_done, std::nullopt);
  std::optional<bool> done = engine.Keeper().PendingCommitDone();
  if (done && claimed && *done != *claimed) {
    EScriptError error(std::string("The option ") + (*claimed ? "-rafter" : "-rbefore") +
                       " contradicts the database " + engine.Keeper().StateFile().Data().DatabaseName +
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
        engine.Keeper().StateFile().Data().DatabaseName +
        " cannot tell whether it went through: the run is not connected to it or cannot read its "
        "QVS$VERSION_HISTORY. Check the database, then run again with -rbefore to run the statements since "
        "the commit before it again or -rafter to go on after it. Execution terminated.");
    engine.HandleError(error, true);
    return false;
  }
  engine.Keeper().StateFile().ResolvePendingCommit(*done);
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
  EScriptError error(std::string("Terminated by ") +
                     (signal == SIGTERM  ? "SIGTERM"
                      : signal == SIGINT ? "SIGINT"
                                         : "signal " + std::to_string(signal)) +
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
      RoutineOf(statement.Kind)(*this, statement);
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

void ReportUnsupported(TpFIBScript& engine, TScriptStatement& statement) {
  const std::string text = base::Trim(engine.GetStatementText(true));
  EScriptError error(&statement, statement.ObjectName, 0, text,
                     "The script engine does not execute this statement");
  engine.HandleError(error, false);
  engine.AfterExecute(statement, text, false);
}

namespace {

// What the server says an unclassified statement is; DDL when it cannot tell, so that a failure
// takes the same way as before.
fb::StatementType ServerStatementType(TpFIBScript& engine, const std::string& sql) {
  try {
    engine.Keeper().StartTransactionIfNeeded();
    return fb::Statement(engine.Keeper().OwnTransaction(), sql, fb::StatementOptions{false}).Type();
  } catch (const std::exception&) {
    return fb::StatementType::kDdl;
  }
}

// A rollback on the way of a statement says how much work it took with it.
void AnnounceUndoneWork(TpFIBScript& engine, int statements) {
  if (statements > 0 && engine.Events().OnProgress) {
    engine.Events().OnProgress(engine, "Rolling back work: the " + std::to_string(statements) +
                                           " statement(s) run since the last commit were undone.");
  }
}

}  // namespace

void RunSql(TpFIBScript& engine, TScriptStatement& statement) {
  if (IsCommentOn(statement.Kind)) {
    statement.Extra = engine.Reader().CommentText();
  }
  const std::string sql = base::Trim(engine.GetStatementText(false));
  // SAVEPOINT, RELEASE SAVEPOINT, ROLLBACK TO and other statements the classifier does not know
  // belong to the open transaction: no AutoDDL commit after them, no rollback when they fail.
  if (statement.Kind == StatementKind::kUnknown && engine.Database().Connected()) {
    if (const fb::StatementType type = ServerStatementType(engine, sql);
        type != fb::StatementType::kDdl && type != fb::StatementType::kUnknown) {
      RunDml(engine, statement);
      return;
    }
  }
  engine.Keeper().QueueVersionHistory(statement, sql);
  const int undone = engine.Keeper().StatementsSinceCommit();
  try {
    engine.Keeper().StartTransactionIfNeeded();
    engine.Keeper().OwnTransaction().ExecuteImmediate(sql);
    engine.Keeper().CountStatement();
    if (engine.Settings().auto_ddl) {
      engine.Keeper().CommitWork(statement);
    }
    engine.AfterExecute(statement, sql, true);
  } catch (const std::exception& failure) {
    engine.ReportFailure(statement, StripSQLComments(sql, false, false), failure);
    // The failed DDL takes all uncommitted work of the script with it.
    try {
      engine.Keeper().RollbackWork();
    } catch (const std::exception&) {
      engine.Keeper().CloseDatabase();  // a transaction that cannot end leaves no usable connection
    }
    engine.AfterExecute(statement, sql, false);
    AnnounceUndoneWork(engine, undone);
  }
}

namespace {

// A :h<offset>_<length> parameter: the bytes of the SET BLOBFILE file there; NULL without the file.
void AssignBlobParam(TpFIBScript& engine, fb::Statement& query, std::size_t index, const std::string& name,
                     std::uint64_t offset, std::uint64_t length) {
  std::error_code error;
  if (engine.Settings().blob_file_name.empty() ||
      !std::filesystem::is_regular_file(engine.Settings().blob_file_name, error)) {
    engine.Settings().blob_file_name.clear();
    engine.Run().blob_reader.reset();
    query.SetParam(index, fb::Value());
    return;
  }
  const fb::ColumnInfo& param = query.Params()[index];
  const bool as_text = param.type == fb::SqlType::kText || param.type == fb::SqlType::kVarying ||
                       (param.type == fb::SqlType::kBlob && param.sub_type == 1);
  if (length == 0) {
    query.SetParam(index, as_text ? fb::Value(std::string()) : fb::Value(fb::Bytes{}));
    return;
  }
  if (!engine.Run().blob_reader) {
    engine.Run().blob_reader =
        std::make_unique<std::ifstream>(engine.Settings().blob_file_name, std::ios::binary);
    if (!*engine.Run().blob_reader) {
      engine.Run().blob_reader.reset();
      throw std::runtime_error("Cannot open file " + engine.Settings().blob_file_name);
    }
  }
  const std::uint64_t size = std::filesystem::file_size(engine.Settings().blob_file_name, error);
  // A reference past the end is a BLOB file cut short: the value would go in cut or empty.
  if (error || offset > size || length > size - offset) {
    throw std::runtime_error("The BLOB file " + engine.Settings().blob_file_name + " holds " +
                             std::to_string(error ? 0 : size) + " bytes, not the " + std::to_string(length) +
                             " bytes at offset " + std::to_string(offset) + " that :" + name + " reads");
  }
  std::string bytes(length, '\0');
  engine.Run().blob_reader->clear();
  engine.Run().blob_reader->seekg(static_cast<std::streamoff>(offset));
  engine.Run().blob_reader->read(bytes.data(), static_cast<std::streamsize>(length));
  if (static_cast<std::uint64_t>(engine.Run().blob_reader->gcount()) != length) {
    throw std::runtime_error("Cannot read " + std::to_string(length) + " bytes at offset " +
                             std::to_string(offset) + " of the BLOB file " +
                             engine.Settings().blob_file_name);
  }
  query.SetParam(index, as_text ? fb::Value(std::move(bytes)) : fb::Value(fb::Bytes{std::move(bytes)}));
}

void AssignStatementParams(TpFIBScript& engine, fb::Statement& query) {
  const auto& names = query.ParamNames();
  const auto& values = engine.Settings().param_file_values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    if (IsBlobReference(names[i], &offset, &length)) {
      AssignBlobParam(engine, query, i, names[i], offset, length);
      continue;
    }
    const auto found = std::find_if(values.begin(), values.end(), [&names, i](const auto& entry) {
      return !names[i].empty() && strcasecmp(entry.first.c_str(), names[i].c_str()) == 0;
    });
    if (found == values.end() || strcasecmp(found->second.c_str(), "NULL") == 0) {
      query.SetParam(i, fb::Value());
    } else {
      query.SetParam(i, fb::Value(found->second));
    }
  }
}

void ExecuteDml(TpFIBScript& engine, TScriptStatement& statement, const std::string& sql) {
  if (statement.Kind == StatementKind::kInsert || statement.Kind == StatementKind::kUpdateOrInsert) {
    if (std::string head = InsertHead(sql); !head.empty()) {
      engine.Run().last_insert_head = std::move(head);
    }
  }
  try {
    engine.Keeper().StartTransactionIfNeeded();
    if (engine.Reader().HasParameters()) {
      fb::Statement query(engine.Keeper().OwnTransaction(), sql);
      AssignStatementParams(engine, query);
      query.Execute();
    } else if (!engine.Keeper().Inserts().TryExecute(engine.Database().Attachment(),
                                                     engine.Keeper().OwnTransaction(), sql)) {
      engine.Keeper().OwnTransaction().ExecuteImmediate(sql);
    }
    engine.AfterExecute(statement, sql, true);
    engine.Keeper().CountStatement();
  } catch (const std::exception& failure) {
    engine.Fail(statement, sql, failure);
  }
}

void ExecuteDeleteOrProcedure(TpFIBScript& engine, TScriptStatement& statement, const std::string& sql) {
  try {
    engine.Keeper().StartTransactionIfNeeded();
    if (engine.Reader().HasParameters() || statement.Kind != StatementKind::kDelete) {
      fb::Statement query(engine.Keeper().OwnTransaction(), sql);
      AssignStatementParams(engine, query);
      query.Execute();  // rows a procedure returns are not shown
    } else {
      engine.Keeper().OwnTransaction().ExecuteImmediate(sql);
    }
    engine.AfterExecute(statement, sql, true);
  } catch (const std::exception& failure) {
    engine.Fail(statement, sql, failure);
  }
  engine.Keeper().CountStatement();
}

void ExecuteSelect(TpFIBScript& engine, TScriptStatement& statement, const std::string& sql) {
  try {
    engine.Keeper().StartTransactionIfNeeded();
    fb::Statement query(engine.Keeper().OwnTransaction(), sql);
    AssignStatementParams(engine, query);
    query.Execute();
    if (engine.Output().Active()) {
      engine.Output().global_vars = engine.GlobalVars();
      SelectOutput output(engine.Output(), query.Columns(), engine.Database().Attachment().SqlDialect(),
                          engine.Settings().keywords, engine.Database().Attachment().CharsetId());
      while (query.Fetch()) {
        output.WriteRow(query);
      }
      output.Finish();
    } else {
      while (query.Fetch()) {
        // without an output target the rows are read and dropped
      }
    }
    engine.AfterExecute(statement, sql, true);
  } catch (const OutputError& failure) {
    engine.Output().Close();  // rows must not go on without their BLOB values
    engine.Fail(statement, sql, failure);
  } catch (const std::exception& failure) {
    engine.Fail(statement, sql, failure);
  }
  engine.Keeper().CountStatement();
}

}  // namespace

void RunDml(TpFIBScript& engine, TScriptStatement& statement) {
  ExecuteDml(engine, statement, engine.GetStatementText(false));
}

void RunReinsert(TpFIBScript& engine, TScriptStatement& statement) {
  ExecuteDml(engine, statement,
             engine.Run().last_insert_head + " VALUES " + engine.GetStatementText(false).substr(8));
}

void RunDeleteOrProcedure(TpFIBScript& engine, TScriptStatement& statement) {
  ExecuteDeleteOrProcedure(engine, statement, engine.GetStatementText(false));
}

void RunSelect(TpFIBScript& engine, TScriptStatement& statement) {
  ExecuteSelect(engine, statement, engine.GetStatementText(false));
}

void IgnoreStatement(TpFIBScript& /*engine*/, TScriptStatement& /*statement*/) {}

void RunExecuteBlock(TpFIBScript& engine, TScriptStatement& statement) {
  const std::string sql = engine.GetStatementText(false);
  fb::StatementType type = fb::StatementType::kUnknown;
  try {
    // Prepared apart to learn whether the block returns rows.
    fb::Transaction probe(engine.Database().Attachment(), DefaultTransactionParams());
    type = fb::Statement(probe, sql).Type();
    if (probe.IsActive()) {
      probe.Commit();
    }
  } catch (const std::exception& failure) {
    engine.Fail(statement, sql, failure);
    return;
  }
  if (type == fb::StatementType::kSelect || type == fb::StatementType::kSelectForUpdate) {
    ExecuteSelect(engine, statement, sql);
  } else {
    ExecuteDeleteOrProcedure(engine, statement, sql);
  }
}

}  // namespace qvs

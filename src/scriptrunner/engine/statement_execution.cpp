// Running a stored statement: events, dispatch by kind, the engine's transaction and AutoDDL, and
// every failure turned into an EScriptError.
#include <strings.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "base/ascii_case.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/engine/set_transaction.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

// Gives the Firebird error code when the failure is an fb::Error and 0 for other exceptions, so 0
// in an EScriptError means that no server code is known.
int ErrorCodeOf(const std::exception& failure) {
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? static_cast<int>(error->GdsCode()) : 0;
}

// Works like ErrorCodeOf for the SQLCODE. ReportFailure puts both codes into the same error.
int SqlCodeOf(const std::exception& failure) {
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? error->SqlCode() : 0;
}

// COMMENT ON statements keep their comment text in Extra while they run.
bool IsCommentOn(StatementKind kind) {
  // The test is a range of enum codes with both ends included, so a kind inserted between the two
  // counts as COMMENT ON as well.
  const int code = static_cast<int>(kind);
  return code >= static_cast<int>(StatementKind::kCommentOnOther) &&
         code <= static_cast<int>(StatementKind::kCommentOnPackage);
}

}  // namespace

// A negative resume_position_ means that nothing is resumed. With a resume position of 500, CREATE
// TABLE at 200 is skipped, SET NAMES at 120 runs again because its row is marked as replayed, and
// a statement at 500 runs normally.
bool TpFIBScript::SkippedByResume(const TScriptStatement& statement) const {
  return resume_position_ >= 0 && statement.StartPos < resume_position_ &&
         !KindInfo(statement.Kind).replayed_on_resume;
}

// The resume point comes from a state file that matched the script's committed part; a statement
// that contradicts it still stops the run, since skipping by a wrong point loses or repeats work.
bool TpFIBScript::ResumePointFits(const TScriptStatement& statement) {
  // Outside a resumed run there is nothing to check, and once the run is stopping a second error
  // would add nothing.
  if (resume_position_ < 0 || run_state_ != kRunStateRunning) {
    return true;
  }
  // The point has to lie after the end of the statement before it. With a resume position of 300,
  // a statement from 250 to 299 passes and one from 250 to 300 is refused.
  if (statement.StartPos < resume_position_ && statement.EndPos >= resume_position_) {
    RefuseResumePoint("it lies inside the statement at line " + std::to_string(statement.StartLine));
    return false;
  }
  // TakeResumeInside empties resume_inner_ when a statement starts exactly at the point. Progress
  // still there when a later statement arrives was claimed by no one.
  const bool inner_left = !resume_inner_.positions.empty() || resume_inner_.data_lines_done > 0;
  if (statement.StartPos > resume_position_ && inner_left) {
    RefuseResumePoint("no INPUT or INSERTEX statement starts there");
    return false;
  }
  // The check waits for the first statement at or past the point, because the CONNECT statements
  // replayed before it decide which database is in use.
  if (statement.StartPos >= resume_position_ && !resume_database_.empty()) {
    // Emptying the field here makes the comparison happen once, so a later CONNECT to another
    // database is not refused.
    const std::string expected = std::exchange(resume_database_, {});
    if (Database().DatabaseName() != expected) {
      RefuseResumePoint(
          "its commits went to the database " + expected + ", but the resumed run is connected to " +
          (Database().DatabaseName().empty() ? std::string("none") : Database().DatabaseName()));
      return false;
    }
  }
  return true;
}

// Passes true to HandleError, as StoppedBySignal does for its own end of the run; failures of
// single statements pass false.
void TpFIBScript::RefuseResumePoint(const std::string& problem) {
  EScriptError error("The state file's resume position (offset " + std::to_string(resume_position_) +
                     ") does not fit the script: " + problem + ". Execution terminated.");
  HandleError(error, true);
}

namespace {

using base::IsBlank;

// The text before VALUES, up to and including the first blank before it; empty without
// blanks + VALUES + blanks.
std::string InsertHead(const std::string& sql) {
  // Each V is tried until a whole word VALUES between blanks is found, so a column named VALUE1
  // does not end the search. "INSERT INTO T (A)  values (1)" gives "INSERT INTO T (A) " with one
  // of its two blanks.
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

}  // namespace

// Hands the progress inside an INPUT or INSERTEX to the statement that starts at the resume point,
// and to it once only: the exchange leaves an empty value, which ResumePointFits then reads as
// taken.
ResumePoint TpFIBScript::TakeResumeInside(const TScriptStatement& statement) {
  if (resume_position_ < 0 || statement.StartPos != resume_position_) {
    return {};
  }
  return std::exchange(resume_inner_, {});
}

// The raw text goes to the server, so comments inside a procedure body are kept there. The clean
// form serves the event before execution and the report of unsupported statements.
std::string TpFIBScript::GetStatementText(bool clean) const {
  const std::string& text = reader_.StatementText();
  return clean ? StripSQLComments(text, true, false) + " " : text;
}

// ExecuteStatement asks this before each statement, so a signal takes effect between statements
// and does not cut one off halfway.
bool TpFIBScript::StoppedBySignal() {
  const int signal = stop_signal_ ? stop_signal_() : 0;
  if (signal == 0 || run_state_ != kRunStateRunning) {
    return false;
  }
  EScriptError error(std::string("Terminated by ") +
                     (signal == SIGTERM  ? "SIGTERM"
                      : signal == SIGINT ? "SIGINT"
                                         : "signal " + std::to_string(signal)) +
                     ": the run stops here; work since the last commit is rolled back.");
  // The rollback comes before HandleError, so the uncommitted work is already gone when the error
  // is reported.
  if (InTransaction()) {
    try {
      RollbackWork();
    } catch (const std::exception&) {
      // closing the connection below ends the transaction too
    }
  }
  HandleError(error, true);
  return true;
}

// The order of the checks matters: stop signal and resume point first, then the conditional
// branch, the resume skip, batch collection, and only then the event and the execution.
void TpFIBScript::ExecuteStatement(TScriptStatement& statement) {
  if (StoppedBySignal() || !ResumePointFits(statement)) {
    return;
  }
  if (!execute_) {
    reader_.ClearParameters();
    return;  // inside a conditional branch that is off
  }
  DetectServerVersion();
  // The last error belongs to one statement, so it is cleared before the next one can fail or
  // succeed.
  last_error_message_.clear();
  last_error_code_ = 0;
  last_sql_code_ = 0;
  if (SkippedByResume(statement)) {
    // CREATE DATABASE must not run a second time, yet it cannot simply be passed over like other
    // skipped statements, so it has its own replay.
    if (statement.Kind == StatementKind::kCreateDatabase) {
      ReplayCreateDatabase(statement);
    }
    return;
  }
  // Between BATCH START and BATCH EXECUTE the statements are only collected as text. BATCH EXECUTE
  // itself must pass, or the batch could never be run.
  if (batch_mode_ && statement.Kind != StatementKind::kBatchExecute) {
    batch_list_.push_back(Trim(GetStatementText(false)));
    reader_.ClearParameters();
    return;
  }
  // CONNECT, INPUT and RECONNECT announce themselves once they have read their text.
  const StatementKind kind = statement.Kind;
  // With an executor_ set, the routines that would announce these three kinds do not run, so the
  // event is raised here for every kind. Text is filled only while the handler runs.
  if (executor_ || (kind != StatementKind::kConnect && kind != StatementKind::kInput &&
                    kind != StatementKind::kReconnect)) {
    statement.Text = GetStatementText(true);
    if (events_.OnBeforeExecuteStatement) {
      events_.OnBeforeExecuteStatement(*this, statement);
    }
    statement.Text.clear();
  }
  // Skip is read after the event, so a handler that sets it keeps the statement from running.
  if (!statement.Skip) {
    if (executor_) {
      executor_(*this, statement);
    } else {
      RunStatementRoutine(statement);
    }
  }
  reader_.ClearParameters();
}

// The kind table decides the routine. Every case returns except kSql, which leaves the switch and
// runs as plain SQL below.
void TpFIBScript::RunStatementRoutine(TScriptStatement& statement) {
  switch (KindInfo(statement.Kind).routine) {
    case KindRoutine::kDirective:
      RunDirective(statement);
      return;
    case KindRoutine::kIgnored:
      return;
    case KindRoutine::kNotExecuted:
      ReportUnsupported(statement);
      return;
    case KindRoutine::kDescribeObject:
      DoDescribeObject(statement);
      return;
    case KindRoutine::kDml:
      ExecuteDml(statement, GetStatementText(false));
      return;
    case KindRoutine::kReinsert:
      // The 8 is the length of REINSERT. After "INSERT INTO T (A) VALUES (1)", the text "REINSERT
      // (2)" becomes the stored head, " VALUES " and " (2)".
      ExecuteDml(statement, last_insert_head_ + " VALUES " + GetStatementText(false).substr(8));
      return;
    case KindRoutine::kDeleteOrProcedure:
      ExecuteDeleteOrProcedure(statement, GetStatementText(false));
      return;
    case KindRoutine::kSelect:
      ExecuteSelect(statement, GetStatementText(false));
      return;
    case KindRoutine::kExecuteBlock:
      ExecuteBlock(statement);
      return;
    case KindRoutine::kQvsBlock:
      ExecuteQvsBlock(statement);
      return;
    case KindRoutine::kSql:
      break;
  }
  if (IsCommentOn(statement.Kind)) {
    statement.Extra = reader_.CommentText();
  }
  ExecuteSQLStatement(statement);
}

void TpFIBScript::AfterExecute(const TScriptStatement& statement, const std::string& text, bool succeeded) {
  if (events_.OnAfterExecuteStatement) {
    events_.OnAfterExecuteStatement(*this, statement, text, succeeded);
  }
}

// Reports the error without raising the after event, so that ExecuteSQLStatement can roll back
// between the two. Fail does both at once.
void TpFIBScript::ReportFailure(TScriptStatement& statement, const std::string& text,
                                const std::exception& failure) {
  EScriptError error(&statement, {}, ErrorCodeOf(failure), text, failure.what());
  error.SqlCode = SqlCodeOf(failure);
  HandleError(error, false);
}

// For failures that are not exceptions; the error code is 0 because no server error stands behind
// them.
void TpFIBScript::Fail(TScriptStatement& statement, const std::string& text, const std::string& message) {
  EScriptError error(&statement, {}, 0, text, message);
  HandleError(error, false);
  AfterExecute(statement, text, false);
}

void TpFIBScript::Fail(TScriptStatement& statement, const std::string& text, const std::exception& failure) {
  ReportFailure(statement, text, failure);
  AfterExecute(statement, text, false);
}

void TpFIBScript::ReportUnsupported(TScriptStatement& statement) {
  const std::string text = Trim(GetStatementText(true));
  EScriptError error(&statement, statement.ObjectName, 0, text,
                     "The script engine does not execute this statement");
  HandleError(error, false);
  AfterExecute(statement, text, false);
}

void TpFIBScript::ExecuteSQLStatement(TScriptStatement& statement) {
  const std::string sql = Trim(GetStatementText(false));
  // Queued before it runs and marked as not committed. FlushVersionHistory writes committed items
  // only, and DropUncommittedHistory removes the others.
  keeper_.QueueVersionHistory(statement, sql);
  try {
    // Stands inside the try, so a transaction that cannot start is reported as a failure of this
    // statement.
    StartTransactionIfNeeded();
    keeper_.OwnTransaction().ExecuteImmediate(sql);
    keeper_.CountStatement();
    // The commit comes before the success event, so with AutoDDL on a failed commit is reported as
    // a failed statement.
    if (auto_ddl_) {
      CommitWork(statement);
    }
    AfterExecute(statement, sql, true);
  } catch (const std::exception& failure) {
    ReportFailure(statement, StripSQLComments(sql, false, false), failure);
    // The failed DDL takes all uncommitted work of the script with it.
    try {
      RollbackWork();
    } catch (const std::exception&) {
      CloseDatabase();  // a transaction that cannot end leaves no usable connection
    }
    // Raised last, when the rollback or the closing of the connection is over, so a handler sees
    // the state the next statement will find.
    AfterExecute(statement, sql, false);
  }
}

// Values are set by position, so a name used twice gets its value at both places. BLOB references
// are recognised first and never looked up among the parameter file's values.
void TpFIBScript::AssignStatementParams(fb::Statement& query) {
  const auto& names = query.ParamNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    if (IsBlobReference(names[i], &offset, &length)) {
      AssignBlobParam(query, i, offset, length);
      continue;
    }
    const auto found =
        std::find_if(param_file_values_.begin(), param_file_values_.end(), [&names, i](const auto& entry) {
          return !names[i].empty() && strcasecmp(entry.first.c_str(), names[i].c_str()) == 0;
        });
    // A parameter without a value, an unnamed one and one whose text is NULL in any letter case
    // all become SQL NULL; other values are passed as text.
    if (found == param_file_values_.end() || strcasecmp(found->second.c_str(), "NULL") == 0) {
      query.SetParam(i, fb::Value());
    } else {
      query.SetParam(i, fb::Value(found->second));
    }
  }
}

void TpFIBScript::ExecuteDml(TScriptStatement& statement, const std::string& sql) {
  if (statement.Kind == StatementKind::kInsert || statement.Kind == StatementKind::kUpdateOrInsert) {
    // The head is stored before execution, so a REINSERT can follow an INSERT that failed. A text
    // without a head leaves the stored one as it is.
    if (std::string head = InsertHead(sql); !head.empty()) {
      last_insert_head_ = std::move(head);
    }
  }
  try {
    StartTransactionIfNeeded();
    // Only a prepared statement can take parameters; without them the text is executed directly.
    if (HasParameters()) {
      fb::Statement query(keeper_.OwnTransaction(), sql);
      AssignStatementParams(query);
      query.Execute();
    } else {
      keeper_.OwnTransaction().ExecuteImmediate(sql);
    }
    AfterExecute(statement, sql, true);
    keeper_.CountStatement();
  } catch (const std::exception& failure) {
    Fail(statement, sql, failure);
  }
}

void TpFIBScript::ExecuteDeleteOrProcedure(TScriptStatement& statement, const std::string& sql) {
  try {
    StartTransactionIfNeeded();
    // Procedures and blocks are always prepared, with or without parameters; only a plain DELETE
    // takes the direct way.
    if (HasParameters() || statement.Kind != StatementKind::kDelete) {
      fb::Statement query(keeper_.OwnTransaction(), sql);
      AssignStatementParams(query);
      query.Execute();  // rows a procedure returns are not shown
    } else {
      keeper_.OwnTransaction().ExecuteImmediate(sql);
    }
    AfterExecute(statement, sql, true);
  } catch (const std::exception& failure) {
    Fail(statement, sql, failure);
  }
  // Stands after the try, so a failed statement is counted too, whereas ExecuteDml counts only
  // those that succeeded.
  keeper_.CountStatement();
}

void TpFIBScript::ExecuteSelect(TScriptStatement& statement, const std::string& sql) {
  try {
    StartTransactionIfNeeded();
    fb::Statement query(keeper_.OwnTransaction(), sql);
    AssignStatementParams(query);
    query.Execute();
    if (output_->Active()) {
      SelectOutput output(*output_, query.Columns(), Database().Attachment().SqlDialect(), keywords_);
      while (query.Fetch()) {
        output.WriteRow(query);
      }
      output.Finish();
    } else {
      while (query.Fetch()) {
        // without an output target the rows are read and dropped
      }
    }
    AfterExecute(statement, sql, true);
  } catch (const OutputError& failure) {
    // This handler has to stand before the general one, which would otherwise catch the error and
    // leave the output open.
    output_->Close();  // rows must not go on without their BLOB values
    Fail(statement, sql, failure);
  } catch (const std::exception& failure) {
    Fail(statement, sql, failure);
  }
  keeper_.CountStatement();
}

void TpFIBScript::ExecuteBlock(TScriptStatement& statement) {
  const std::string sql = GetStatementText(false);
  fb::StatementType type = fb::StatementType::kUnknown;
  try {
    // Prepared apart to learn whether the block returns rows.
    fb::Transaction probe(Database().Attachment(), DefaultTransactionParams());
    // The temporary statement is destroyed at the end of this line, before the probe transaction
    // is committed. The block is prepared here but not executed.
    type = fb::Statement(probe, sql).Type();
    if (probe.IsActive()) {
      probe.Commit();
    }
  } catch (const std::exception& failure) {
    Fail(statement, sql, failure);
    return;
  }
  // A block that returns rows must be fetched like a SELECT to reach the output; any other block
  // runs like a procedure call.
  if (type == fb::StatementType::kSelect || type == fb::StatementType::kSelectForUpdate) {
    ExecuteSelect(statement, sql);
  } else {
    ExecuteDeleteOrProcedure(statement, sql);
  }
}

}  // namespace qvs

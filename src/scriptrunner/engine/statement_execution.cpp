// Running a stored statement: events, dispatch by kind, the engine's transaction and AutoDDL, and
// every failure turned into an EScriptError.
#include <strings.h>

#include <algorithm>

#include "fb/error.h"
#include "fb/statement.h"
#include "scriptrunner/engine/pfib_script.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

const fb::TransactionParams& DefaultTransactionParams() {
  static const fb::TransactionParams params{"read_committed", "rec_version", "nowait"};
  return params;
}

int ErrorCodeOf(const std::exception& failure) {
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? static_cast<int>(error->GdsCode()) : 0;
}

// Kinds whose routines live in later parts of the engine.
bool IsUnsupportedDirective(int kind) {
  static constexpr int kKinds[] = {4,  5,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
                                   64, 65, 66,  78,  79,  84,  86,  87,  88,  89,  90,  91,  93,
                                   94, 95, 100, 102, 103, 104, 105, 106, 108, 109, 111, 128, 129};
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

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

}  // namespace

void TpFIBScript::SetDatabase(std::shared_ptr<ScriptDatabase> database) {
  if (database == database_ || !database) {
    return;
  }
  if (InTransaction()) {
    transaction_->Rollback();
  }
  transaction_.reset();
  statements_since_commit_ = 0;
  database_ = std::move(database);
}

void TpFIBScript::CloseDatabase() noexcept {
  transaction_.reset();
  statements_since_commit_ = 0;
  database_->Close();
}

fb::Transaction& TpFIBScript::OwnTransaction() {
  fb::Attachment& attachment = database_->Attachment();
  if (!transaction_ || transaction_generation_ != database_->Generation()) {
    transaction_.reset();
    transaction_.emplace(attachment, DefaultTransactionParams());
    transaction_generation_ = database_->Generation();
  }
  return *transaction_;
}

bool TpFIBScript::InTransaction() const {
  return transaction_ && transaction_generation_ == database_->Generation() && database_->Connected() &&
         transaction_->IsActive();
}

void TpFIBScript::StartTransactionIfNeeded() {
  fb::Transaction& transaction = OwnTransaction();
  if (!transaction.IsActive()) {
    transaction.Start();
  }
}

void TpFIBScript::CommitWork(const TScriptStatement& /*statement*/) {
  if (!InTransaction()) {
    return;
  }
  transaction_->Commit();
  statements_since_commit_ = 0;
  if (events_.AfterCommit) {
    events_.AfterCommit(*this);
  }
}

std::string TpFIBScript::GetStatementText(bool clean) const {
  const std::string& text = tokenizer_->StatementText();
  return clean ? StripSQLComments(text, true, false) + " " : text;
}

void TpFIBScript::ExecuteStatement(TScriptStatement& statement) {
  last_error_message_.clear();
  last_error_code_ = 0;
  // CONNECT, INPUT and RECONNECT announce themselves once they have read their text.
  const int kind = statement.Kind;
  if (executor_ || (kind != kKindConnect && kind != kKindInput && kind != kKindReconnect)) {
    statement.Text = GetStatementText(true);
    if (events_.OnBeforeExecuteStatement) {
      events_.OnBeforeExecuteStatement(*this, statement);
    }
    statement.Text.clear();
  }
  if (!statement.Skip) {
    if (executor_) {
      executor_(*this, statement);
    } else {
      RunStatementRoutine(statement);
    }
  }
  tokenizer_->has_parameters = false;
}

void TpFIBScript::RunStatementRoutine(TScriptStatement& statement) {
  const int kind = statement.Kind;
  switch (kind) {
    case kKindConnect:
      DoConnect(statement);
      return;
    case kKindCreateDatabase:
      DoCreateDatabase(statement);
      return;
    case kKindDropDatabase:
      DoDropDatabase(statement);
      return;
    case kKindCommit:
      DoCommit(statement);
      return;
    case kKindRollback:
      DoRollback(statement);
      return;
    case kKindSetSqlDialect:
      DoSetSqlDialect(statement);
      return;
    case kKindIgnoredSetOption:
      return;
    case kKindInsert:
    case kKindUpdate:
    case kKindMerge:
    case kKindUpdateOrInsert:
      ExecuteDml(statement, GetStatementText(false));
      return;
    case kKindReinsert:
      ExecuteDml(statement, last_insert_head_ + " VALUES " + GetStatementText(false).substr(8));
      return;
    case kKindDelete:
    case kKindExecuteProcedure:
      ExecuteDeleteOrProcedure(statement, GetStatementText(false));
      return;
    case kKindSelect:
    case kKindWith:
      ExecuteSelect(statement, GetStatementText(false));
      return;
    case kKindExecuteBlock:
      ExecuteBlock(statement);
      return;
    default:
      break;
  }
  if (IsUnsupportedDirective(kind)) {
    ReportUnsupported(statement);
    return;
  }
  if (kind >= 112 && kind <= 125) {
    statement.Extra = comment_text_;
  }
  ExecuteSQLStatement(statement);
}

void TpFIBScript::AfterExecute(const TScriptStatement& statement, const std::string& text, bool succeeded) {
  if (events_.OnAfterExecuteStatement) {
    events_.OnAfterExecuteStatement(*this, statement, text, succeeded);
  }
}

void TpFIBScript::ReportFailure(TScriptStatement& statement, const std::string& text,
                                const std::exception& failure) {
  EScriptError error(&statement, {}, ErrorCodeOf(failure), text, failure.what());
  HandleError(error, false);
}

void TpFIBScript::ReportUnsupported(TScriptStatement& statement) {
  const std::string text = Trim(GetStatementText(true));
  EScriptError error(&statement, statement.ObjectName, 0, text,
                     "This statement is not supported by the script engine yet");
  HandleError(error, false);
  AfterExecute(statement, text, false);
}

void TpFIBScript::ExecuteSQLStatement(TScriptStatement& statement) {
  const std::string sql = Trim(GetStatementText(false));
  try {
    StartTransactionIfNeeded();
    transaction_->ExecuteImmediate(sql);
    ++statements_since_commit_;
    if (auto_ddl_) {
      CommitWork(statement);
    }
    AfterExecute(statement, sql, true);
  } catch (const std::exception& failure) {
    ReportFailure(statement, StripSQLComments(sql, false, false), failure);
    // The failed DDL takes all uncommitted work of the script with it.
    if (InTransaction()) {
      try {
        transaction_->Rollback();
      } catch (const std::exception&) {
        CloseDatabase();  // a transaction that cannot end leaves no usable connection
      }
    }
    statements_since_commit_ = 0;
    AfterExecute(statement, sql, false);
  }
}

void TpFIBScript::AssignStatementParams(fb::Statement& query) const {
  const auto& names = query.ParamNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto found =
        std::find_if(param_file_values_.begin(), param_file_values_.end(), [&names, i](const auto& entry) {
          return !names[i].empty() && strcasecmp(entry.first.c_str(), names[i].c_str()) == 0;
        });
    if (found == param_file_values_.end() || strcasecmp(found->second.c_str(), "NULL") == 0) {
      query.SetParam(i, fb::Value());
    } else {
      query.SetParam(i, fb::Value(found->second));
    }
  }
}

void TpFIBScript::ExecuteDml(TScriptStatement& statement, const std::string& sql) {
  if (statement.Kind == kKindInsert || statement.Kind == kKindUpdateOrInsert) {
    if (std::string head = InsertHead(sql); !head.empty()) {
      last_insert_head_ = std::move(head);
    }
  }
  try {
    StartTransactionIfNeeded();
    if (HasParameters()) {
      fb::Statement query(*transaction_, sql);
      AssignStatementParams(query);
      query.Execute();
    } else {
      transaction_->ExecuteImmediate(sql);
    }
    AfterExecute(statement, sql, true);
    ++statements_since_commit_;
  } catch (const std::exception& failure) {
    ReportFailure(statement, sql, failure);
    AfterExecute(statement, sql, false);
  }
}

void TpFIBScript::ExecuteDeleteOrProcedure(TScriptStatement& statement, const std::string& sql) {
  try {
    StartTransactionIfNeeded();
    if (HasParameters() || statement.Kind != kKindDelete) {
      fb::Statement query(*transaction_, sql);
      AssignStatementParams(query);
      query.Execute();  // rows a procedure returns are not shown
    } else {
      transaction_->ExecuteImmediate(sql);
    }
    AfterExecute(statement, sql, true);
  } catch (const std::exception& failure) {
    ReportFailure(statement, sql, failure);
    AfterExecute(statement, sql, false);
  }
  ++statements_since_commit_;
}

void TpFIBScript::ExecuteSelect(TScriptStatement& statement, const std::string& sql) {
  try {
    StartTransactionIfNeeded();
    fb::Statement query(*transaction_, sql);
    AssignStatementParams(query);
    query.Execute();
    while (query.Fetch()) {
      // without an output target the rows are read and dropped
    }
    AfterExecute(statement, sql, true);
  } catch (const std::exception& failure) {
    ReportFailure(statement, sql, failure);
    AfterExecute(statement, sql, false);
  }
  ++statements_since_commit_;
}

void TpFIBScript::ExecuteBlock(TScriptStatement& statement) {
  const std::string sql = GetStatementText(false);
  fb::StatementType type = fb::StatementType::kUnknown;
  try {
    // Prepared apart to learn whether the block returns rows.
    fb::Transaction probe(database_->Attachment(), DefaultTransactionParams());
    type = fb::Statement(probe, sql).Type();
    if (probe.IsActive()) {
      probe.Commit();
    }
  } catch (const std::exception& failure) {
    ReportFailure(statement, sql, failure);
    AfterExecute(statement, sql, false);
    return;
  }
  if (type == fb::StatementType::kSelect || type == fb::StatementType::kSelectForUpdate) {
    ExecuteSelect(statement, sql);
  } else {
    ExecuteDeleteOrProcedure(statement, sql);
  }
}

}  // namespace qvs

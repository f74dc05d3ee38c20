// The statements that run SQL on a connection: DML, SELECT ... INTO, EXECUTE PROCEDURE,
// EXECUTE STATEMENT, the FOR SELECT loops and the ends of transactions.
#include <optional>
#include <string>
#include <typeinfo>

#include "base/text/ascii_case.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/bound_statement.h"
#include "scriptrunner/block/run/integer_loop_body.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/row_into_vars.h"
#include "scriptrunner/block/run/row_targets.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/export/dataset_export.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// "... AS DATASET name" without its last three words.
std::string WithoutDatasetClause(const std::string& sql) {
  const std::string upper = base::AsciiUpper(sql);
  const std::size_t at = upper.rfind(" AS DATASET");
  return at == std::string::npos ? sql : sql.substr(0, at);
}

TQVSBlockConnection& StatementConnection(TQVSBlock& block, const TQVSProcStatement& statement) {
  if (statement.connection_name.empty()) {
    return block.CheckActiveConnection();
  }
  const std::string& name = statement.connection_name;
  TQVSBlockConnection* connection = block.FindConnection(name);
  if (connection == nullptr) {
    if (const TVar* var = block.Context()->FindVar(name, false)) {
      connection = block.Connections().FindByHandle(var->Value());
    }
  }
  // A statement for a database that is not there must not pass as done.
  if (connection == nullptr) {
    throw EQVSBlockError(&statement, Description(statement), "There is no connection with name " + name);
  }
  if (!connection->Connected()) {
    throw EQVSBlockError(&statement, Description(statement), "Connection " + name + " is not active!");
  }
  return *connection;
}

}  // namespace

void ExecuteSql(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = StatementConnection(block, statement);
  const std::unique_ptr<BoundStatement> query =
      PrepareStatement(block, connection, StatementHead(statement), statement);
  query->Execute();
  connection.SetRowsAffected(static_cast<int>(query->RowsAffected()));
  if (!statement.target_vars.empty() && query->ReturnedRow()) {
    FetchIntoVars(statement.target_vars, query->Row());  // RETURNING ... INTO
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteSelectInto(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  if (!statement.dataset_name.empty()) {
    const std::unique_ptr<BoundStatement> query = PrepareStatement(
        block, connection, StatementHead(statement), statement, WithoutDatasetClause(statement.sql_text));
    query->Execute();
    query->FillDataset(block, statement);
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  const std::unique_ptr<BoundStatement> query =
      PrepareStatement(block, connection, StatementHead(statement), statement);
  query->Execute();
  // No row leaves the INTO variables as they were.
  if (query->FirstRow()) {
    StoreRow(statement.target_vars, query->Row(), 1);
    query->Close();
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteProcedure(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  const std::string name =
      statement.name.find('.') != std::string::npos ? statement.name : QuoteIdentIfNeeded(statement.name);
  // On ODBC, whether the driver knows the call is the driver's to say.
  const std::unique_ptr<BoundStatement> query =
      PrepareStatement(block, connection, "EXECUTE PROCEDURE " + name + " ", statement);
  query->Execute();
  if (query->ReturnedRow()) {
    FetchIntoVars(statement.target_vars, query->Row());
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteDynamicSql(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  const std::unique_ptr<DynamicStatement> query = PrepareDynamic(block, statement, connection);
  if (!statement.dataset_name.empty()) {
    query->FillDataset();
  } else {
    query->RunInto(connection, statement.target_vars);
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void CloseLoopQuery(TQVSProcStatement& loop) {
  if (loop.connection_query) {
    loop.connection_query->Close();
    loop.connection_query.reset();
  }
}

namespace {

void EndLoop(TQVSBlock& block, TQVSProcStatement& statement) {
  block.Flow().Run(statement).result = false;
  CloseLoopQuery(statement);
  block.Flow().current = NextBlockStatement(block, statement);
}

// One pass of a loop over `query`'s rows.
template <typename Query>
void StepLoop(TQVSBlock& block, TQVSProcStatement& statement, Query& query) {
  const bool cursor_form = !statement.record_name.empty();
  bool has_row = query.Next();
  // An empty body: the loop only moves the variables to the last row.
  while (has_row && statement.first_part == nullptr) {
    FetchIntoVars(statement.target_vars, query.Row());
    has_row = query.Next();
  }
  if (!has_row) {
    EndLoop(block, statement);
    return;
  }
  block.Flow().Run(statement).result = true;
  if (!cursor_form) {
    StoreRow(statement.target_vars, query.Row(), 2);
  } else {
    FetchIntoVars(statement.target_vars, query.Row());
  }
  block.Flow().current = statement.first_part;
}

// A loop whose body only computes runs all its passes here, one after the other: its connection,
// its query and its variables stay as they are between them, so each pass is a fetch, the copy
// of the row and the body.
void RunComputingLoop(TQVSBlock& block, TQVSProcStatement& statement, TBlockQuery& query) {
  const RowTargets targets(statement.target_vars, query.Columns(), statement.record_name.empty(),
                           block.VerifiesFastRoads());
  std::optional<IntegerLoopBody> integers = IntegerLoopBody::Of(block, statement);
  block.Flow().Run(statement).result = true;
  while (query.Next()) {
    targets.Store(query);
    TQVSProcStatement* from = integers ? integers->Run() : statement.first_part;
    if (from != nullptr ? !block.RunLoopBody(statement, from) : !block.EndLoopPass(statement)) {
      return;  // the run left the loop, and the query is closed if it had to be
    }
  }
  EndLoop(block, statement);
}

}  // namespace

// FOR SELECT and FOR EXECUTE STATEMENT: each pass fetches one row into the INTO variables and
// runs the body; the query stays open between passes and closes at the end.
void ExecuteForSelect(TQVSBlock& block, TQVSProcStatement& statement) {
  block.CheckActiveConnection();
  // typeid rather than dynamic_cast: it is asked on every row.
  TConnectionQuery* kept = statement.connection_query.get();
  if (kept != nullptr && kept->IsOpen() && typeid(*kept) == typeid(TBlockQuery)) {
    StepLoop(block, statement, static_cast<TBlockQuery&>(*kept));
    return;
  }
  const bool computing = (statement.flags & kStmtBodyStaysLocal) != 0;
  TBlockQuery& query = OpenLoopQuery(block, statement, computing);
  if (computing && statement.first_part != nullptr) {
    RunComputingLoop(block, statement, query);
  } else {
    StepLoop(block, statement, query);
  }
}

void ExecuteCloseDataset(TQVSBlock& block, TQVSProcStatement& statement) {
  block.Datasets().Remove(statement.dataset_name);
  block.Flow().current = NextBlockStatement(block, statement);
}

// SELECT ... EXPORT AS format INTO file [OPTIONS text].
void ExecuteExport(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  const std::string file_name =
      EvaluateByteCode(nullptr, &block, statement.main_code, nullptr, true).ToString();
  const std::string options =
      statement.value_code.Empty()
          ? std::string()
          : EvaluateByteCode(nullptr, &block, statement.value_code, nullptr, true).ToString();
  // The rows go into the file as the query gives them: none is held.
  const std::unique_ptr<BoundStatement> query =
      PrepareStatement(block, connection, StatementHead(statement), statement);
  query->Execute();
  ExportDatasetToFile(*query->Records(), file_name, statement.dataset_name, query->UnicodeText(), options);
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteTransactionEnd(TQVSBlock& block, TQVSProcStatement& statement) {
  const TQVSBlockConnection* active = block.Connections().Active();
  if (statement.kind == BlockStatementKind::kRollbackSavepoint && !statement.name.empty()) {
    block.CheckActiveConnection().ExecuteStatement(
        "ROLLBACK TO SAVEPOINT " + QuoteIdentIfNeeded(statement.name), {});
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  if (statement.kind == BlockStatementKind::kSavepoint ||
      statement.kind == BlockStatementKind::kReleaseSavepoint) {
    block.CheckActiveConnection().ExecuteStatement(
        (statement.kind == BlockStatementKind::kSavepoint ? "SAVEPOINT " : "RELEASE SAVEPOINT ") +
            QuoteIdentIfNeeded(statement.name),
        {});
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  if (fb::Transaction* transaction = active != nullptr ? active->ActiveTransaction() : nullptr) {
    if (statement.kind == BlockStatementKind::kCommit) {
      active->Commit();
    } else {
      transaction->Rollback();
    }
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

}  // namespace qvs

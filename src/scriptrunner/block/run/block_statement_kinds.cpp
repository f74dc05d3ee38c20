#include "scriptrunner/block/run/block_statement_kinds.h"

#include <array>
#include <cstdint>

namespace qvs {
namespace {

using Row = BlockStatementKindInfo;

// In code order; the codes 30, 31, 39 and 46 belong to no statement.
constexpr Row kKinds[] = {
    {kStmtProvisional, "", false, false, nullptr},
    {kStmtAssignment, "", false, false, ExecuteAssignment},
    {kStmtWhen, "WHEN", false, false, nullptr},
    {kStmtDelete, "DELETE", false, false, ExecuteSql},
    {kStmtException, "EXCEPTION", false, false, ExecuteException},
    {kStmtExecuteProcedure, "EXECUTE", false, false, ExecuteProcedure},
    {kStmtExit, "EXIT", false, false, ExecuteExit},
    {kStmtForSelect, "FOR", true, false, ExecuteForSelect},
    {kStmtPostEvent, "", false, false, ExecutePostEvent},
    {kStmtIf, "IF", false, false, ExecuteCondition},
    {kStmtInsert, "INSERT", false, false, ExecuteSql},
    {kStmtSelect, "SELECT", false, false, ExecuteSelectInto},
    {kStmtSuspend, "SUSPEND", false, false, ExecuteSuspend},
    {kStmtUpdate, "UPDATE", false, false, ExecuteSql},
    {kStmtWhile, "WHILE", true, false, ExecuteCondition},
    {kStmtBreak, "BREAK", false, false, ExecuteBreak},
    {kStmtExecuteStatement, "EXECUTE STATEMENT", false, false, ExecuteDynamicSql},
    {kStmtForExecute, "FOR EXECUTE STATEMENT", true, false, ExecuteForSelect},
    {kStmtSavepoint, "SAVEPOINT", false, false, ExecuteTransactionEnd},
    {kStmtReleaseSavepoint, "RELEASE", false, false, ExecuteTransactionEnd},
    {kStmtRollbackSavepoint, "ROLLBACK", false, false, ExecuteTransactionEnd},
    {kStmtSetGenerator, "SET GENERATOR", false, false, nullptr},
    {kStmtSetStatistics, "SET STATISTICS", false, false, nullptr},
    {kStmtCreateConnection, "CREATE CONNECTION", false, false, ExecuteCreateConnection},
    {kStmtUse, "USE", false, false, ExecuteUse},
    {kStmtCloseConnection, "CLOSE CONNECTION", false, false, ExecuteCloseConnection},
    {kStmtCreateDatabase, "CREATE DATABASE", false, false, ExecuteCreateDatabase},
    {kStmtCommit, "COMMIT", false, false, ExecuteTransactionEnd},
    {kStmtDropDatabase, "DROP DATABASE", false, false, ExecuteDropDatabase},
    {kStmtCall, "", false, false, ExecuteCall},
    {kStmtCloseDataset, "CLOSE DATASET", false, false, ExecuteCloseDataset},
    {kStmtExecuteBlock, "EXECUTE QVSBLOCK", false, false, ExecuteCalledBlock},
    {kStmtForTo, "FOR", true, false, ExecuteForTo},
    {kStmtCaseOf, "CASE", false, false, nullptr},
    {kStmtOpen, "OPEN CURSOR", false, false, ExecuteOpenCursor},
    {kStmtFetch, "FETCH CURSOR", false, false, ExecuteFetchCursor},
    {kStmtClose, "CLOSE CURSOR", false, false, ExecuteCloseCursor},
    {kStmtContinue, "CONTINUE", false, false, GoOn},
    {kStmtTryFinally, "TRY", false, true, ExecuteTry},
    {kStmtTryExcept, "TRY", false, true, ExecuteTry},
    {kStmtExport, "SELECT", false, false, ExecuteExport},
    {kStmtFinallyEnd, "", false, false, GoOn},
    {kStmtRaise, "", false, false, ExecuteRaise},
    {kStmtWith, "WITH", false, false, ExecuteSelectInto},
    {kStmtUpdateOrInsert, "UPDATE OR INSERT", false, false, ExecuteSql},
    {kStmtMerge, "MERGE", false, false, ExecuteSql},
    {kStmtForeach, "", true, false, ExecuteForeach},
    {kStmtAutonomous, "", false, false, nullptr},
    {kStmtReturn, "", false, false, nullptr},
    {kStmtSetSession, "SET", false, false, nullptr},
    {kStmtAlterSession, "", false, false, nullptr},
};

constexpr int kCodeCount = kStmtAlterSession + 1;

constexpr bool RowsInCodeOrder() {
  for (std::size_t i = 1; i < std::size(kKinds); ++i) {
    if (kKinds[i - 1].kind >= kKinds[i].kind) {
      return false;
    }
  }
  return true;
}
static_assert(RowsInCodeOrder(), "one row per kind, in code order");

// The statement list walks loops by the same rule (IsLoopKind).
constexpr bool LoopsAsTheStatementList() {
  for (const Row& row : kKinds) {
    if (row.loop != IsLoopKind(row.kind)) {
      return false;
    }
  }
  return true;
}
static_assert(LoopsAsTheStatementList(), "the loop column follows IsLoopKind");

// Row index by code; -1 for the codes without a statement.
constexpr auto kRowOfCode = [] {
  std::array<std::int8_t, kCodeCount> rows{};
  rows.fill(-1);
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    rows[static_cast<std::size_t>(kKinds[i].kind)] = static_cast<std::int8_t>(i);
  }
  return rows;
}();

constexpr Row kNoKind{kStmtProvisional, "", false, false, nullptr};

}  // namespace

const BlockStatementKindInfo& BlockKindInfo(int kind) {
  if (kind < 0 || kind >= kCodeCount || kRowOfCode[static_cast<std::size_t>(kind)] < 0) {
    return kNoKind;
  }
  return kKinds[static_cast<std::size_t>(kRowOfCode[static_cast<std::size_t>(kind)])];
}

std::string Description(const TQVSProcStatement& statement) {
  return std::string(BlockKindInfo(statement.kind).name) + " " + statement.sql_text;
}

}  // namespace qvs

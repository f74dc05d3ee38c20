/*
 * Maps a block statement kind to the row that says how errors name it, whether it is a loop or a
 * TRY section, and which function carries it out. The rows are written by hand in code order, and
 * an index array built at compile time leads from a code to its row without a search. Compile-time
 * checks hold the rows to that order and the loop column to IsLoopKind. A lookup returns a
 * reference to constant data, so callers may keep it; for a code without a row it refers to an
 * empty one whose executor is null.
 */
#include "scriptrunner/block/run/block_statement_kinds.h"

#include <array>
#include <cstdint>

namespace qvs {
namespace {

using Row = BlockStatementKindInfo;

// In code order; the codes 30, 31, 39 and 46 belong to no statement.
constexpr Row kKinds[] = {
    {BlockStatementKind::kProvisional, "", false, false, nullptr},
    {BlockStatementKind::kAssignment, "", false, false, ExecuteAssignment},
    {BlockStatementKind::kWhen, "WHEN", false, false, nullptr},
    {BlockStatementKind::kDelete, "DELETE", false, false, ExecuteSql},
    {BlockStatementKind::kException, "EXCEPTION", false, false, ExecuteException},
    {BlockStatementKind::kExecuteProcedure, "EXECUTE", false, false, ExecuteProcedure},
    {BlockStatementKind::kExit, "EXIT", false, false, ExecuteExit},
    {BlockStatementKind::kForSelect, "FOR", true, false, ExecuteForSelect},
    {BlockStatementKind::kPostEvent, "", false, false, ExecutePostEvent},
    {BlockStatementKind::kIf, "IF", false, false, ExecuteCondition},
    {BlockStatementKind::kInsert, "INSERT", false, false, ExecuteSql},
    {BlockStatementKind::kSelect, "SELECT", false, false, ExecuteSelectInto},
    {BlockStatementKind::kSuspend, "SUSPEND", false, false, ExecuteSuspend},
    {BlockStatementKind::kUpdate, "UPDATE", false, false, ExecuteSql},
    {BlockStatementKind::kWhile, "WHILE", true, false, ExecuteCondition},
    {BlockStatementKind::kBreak, "BREAK", false, false, ExecuteBreak},
    {BlockStatementKind::kExecuteStatement, "EXECUTE STATEMENT", false, false, ExecuteDynamicSql},
    {BlockStatementKind::kForExecute, "FOR EXECUTE STATEMENT", true, false, ExecuteForSelect},
    {BlockStatementKind::kSavepoint, "SAVEPOINT", false, false, ExecuteTransactionEnd},
    {BlockStatementKind::kReleaseSavepoint, "RELEASE", false, false, ExecuteTransactionEnd},
    {BlockStatementKind::kRollbackSavepoint, "ROLLBACK", false, false, ExecuteTransactionEnd},
    {BlockStatementKind::kSetGenerator, "SET GENERATOR", false, false, nullptr},
    {BlockStatementKind::kSetStatistics, "SET STATISTICS", false, false, nullptr},
    {BlockStatementKind::kCreateConnection, "CREATE CONNECTION", false, false, ExecuteCreateConnection},
    {BlockStatementKind::kUse, "USE", false, false, ExecuteUse},
    {BlockStatementKind::kCloseConnection, "CLOSE CONNECTION", false, false, ExecuteCloseConnection},
    {BlockStatementKind::kCreateDatabase, "CREATE DATABASE", false, false, ExecuteCreateDatabase},
    {BlockStatementKind::kCommit, "COMMIT", false, false, ExecuteTransactionEnd},
    {BlockStatementKind::kDropDatabase, "DROP DATABASE", false, false, ExecuteDropDatabase},
    {BlockStatementKind::kCall, "", false, false, ExecuteCall},
    {BlockStatementKind::kCloseDataset, "CLOSE DATASET", false, false, ExecuteCloseDataset},
    {BlockStatementKind::kExecuteBlock, "EXECUTE QVSBLOCK", false, false, ExecuteCalledBlock},
    {BlockStatementKind::kForTo, "FOR", true, false, ExecuteForTo},
    {BlockStatementKind::kCaseOf, "CASE", false, false, nullptr},
    {BlockStatementKind::kOpen, "OPEN CURSOR", false, false, ExecuteOpenCursor},
    {BlockStatementKind::kFetch, "FETCH CURSOR", false, false, ExecuteFetchCursor},
    {BlockStatementKind::kClose, "CLOSE CURSOR", false, false, ExecuteCloseCursor},
    {BlockStatementKind::kContinue, "CONTINUE", false, false, GoOn},
    {BlockStatementKind::kTryFinally, "TRY", false, true, ExecuteTry},
    {BlockStatementKind::kTryExcept, "TRY", false, true, ExecuteTry},
    {BlockStatementKind::kExport, "SELECT", false, false, ExecuteExport},
    {BlockStatementKind::kFinallyEnd, "", false, false, GoOn},
    {BlockStatementKind::kRaise, "", false, false, ExecuteRaise},
    {BlockStatementKind::kWith, "WITH", false, false, ExecuteSelectInto},
    {BlockStatementKind::kUpdateOrInsert, "UPDATE OR INSERT", false, false, ExecuteSql},
    {BlockStatementKind::kMerge, "MERGE", false, false, ExecuteSql},
    {BlockStatementKind::kForeach, "", true, false, ExecuteForeach},
    {BlockStatementKind::kAutonomous, "", false, false, nullptr},
    {BlockStatementKind::kReturn, "", false, false, nullptr},
    {BlockStatementKind::kSetSession, "SET", false, false, nullptr},
    {BlockStatementKind::kAlterSession, "", false, false, nullptr},
};

// Taken from the kind of the last row, so the index array spans the codes up to it. A new row with
// a higher code would be written outside that array, which a constant evaluation refuses to
// compile, so this constant has to move along with the last kind.
constexpr int kCodeCount = static_cast<int>(BlockStatementKind::kAlterSession) + 1;

// Compares each row with the one before it. The test is >=, so a kind entered twice stops the
// build just as a misplaced row does. Gaps pass: a row with code 29 may be followed by one with
// code 32.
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
  // Compares in both directions: a row marked as a loop that IsLoopKind denies fails, and so does
  // a loop kind whose row is not marked.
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
  // A gap in the codes shifts the rows after it, so a code cannot index kKinds directly. The fill
  // with -1 has to come first: the codes that the loop below does not overwrite keep it as their
  // sign of having no row.
  std::array<std::int8_t, kCodeCount> rows{};
  rows.fill(-1);
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    rows[static_cast<std::size_t>(kKinds[i].kind)] = static_cast<std::int8_t>(i);
  }
  return rows;
}();

// Its kind equals that of the kProvisional row, so a caller cannot tell an unknown code by the
// kind field; the null executor is what marks it as something the block cannot run.
constexpr Row kNoKind{BlockStatementKind::kProvisional, "", false, false, nullptr};

}  // namespace

// The range test must come before the array is read, because an enum value can hold a number
// outside the table. Code 30 passes the range test but finds -1 in kRowOfCode, so it too yields
// kNoKind.
const BlockStatementKindInfo& BlockKindInfo(BlockStatementKind kind_code) {
  const int kind = static_cast<int>(kind_code);
  if (kind < 0 || kind >= kCodeCount || kRowOfCode[static_cast<std::size_t>(kind)] < 0) {
    return kNoKind;
  }
  return kKinds[static_cast<std::size_t>(kRowOfCode[static_cast<std::size_t>(kind)])];
}

// For kDelete this gives "DELETE " followed by the statement's text. A kind with an empty name,
// such as kAssignment, gives the text with a leading blank.
std::string Description(const TQVSProcStatement& statement) {
  return std::string(BlockKindInfo(statement.kind).name) + " " + statement.sql_text;
}

}  // namespace qvs

/*
 * Finds the function that carries out a statement, from a table computed at compile time and
 * indexed by the code of the statement's kind. ExecuteStatement calls what RoutineOf returns, and
 * CollectForBatch compares its address to decide whether a statement may join a batch. A kind
 * without a row of its own goes to RunSql. The progress-style description of a statement, with its
 * object and client library, is also put together here.
 */
#include "scriptrunner/engine/execution/statement_routine_table.h"

#include <array>
#include <cstddef>

#include "scriptrunner/engine/execution/script_engine.h"

namespace qvs {
namespace {

using K = StatementKind;

// The routine chosen for a kind also settles its use in a batch: INSERT is collected because it
// maps to RunDml, while SELECT is refused because it maps to RunSelect.
struct RoutineRow {
  StatementKind kind;
  StatementRoutine* routine;
};

// The kinds the engine does not simply send to the server, in code order; every other kind runs
// through RunSql.
constexpr RoutineRow kOwnRoutines[] = {
    {K::kConnect, DoConnect},
    {K::kCreateDatabase, DoCreateDatabase},
    {K::kDropDatabase, DoDropDatabase},
    {K::kShutdown, DoShutdown},
    {K::kOnline, DoOnline},
    {K::kDescribeDomain, DoDescribeObject},
    {K::kDescribeTable, DoDescribeObject},
    {K::kDescribeView, DoDescribeObject},
    {K::kDescribeProcedure, DoDescribeObject},
    {K::kDescribeTrigger, DoDescribeObject},
    {K::kDescribeFunction, DoDescribeObject},
    {K::kDescribeException, DoDescribeObject},
    {K::kDescribeGenerator, DoDescribeObject},
    {K::kDescribeRole, DoDescribeObject},
    {K::kDescribeField, DoDescribeField},
    {K::kDescribeParameter, DoDescribeField},
    {K::kDescribeIndex, DoDescribeObject},
    {K::kDescribePackage, DoDescribeObject},
    {K::kDescribeUdf, DoDescribeObject},
    {K::kCommit, DoCommit},
    {K::kRollback, DoRollback},
    {K::kInsert, RunDml},
    {K::kUpdate, RunDml},
    {K::kDelete, RunDeleteOrProcedure},
    {K::kSetAutoDDL, DoSetSwitch},
    {K::kSetNames, DoSetArgument},
    {K::kSetSqlDialect, DoSetSqlDialect},
    {K::kSetStopOnError, DoSetSwitch},
    {K::kSetBlobFile, DoSetArgument},
    {K::kSetParamFile, DoSetArgument},
    {K::kSetClientLib, DoSetArgument},
    {K::kSetGarbageCollect, DoSetSwitch},
    {K::kSetTrParams, DoSetArgument},
    {K::kSetTransaction, DoSetTransaction},
    {K::kIgnoredSetOption, IgnoreStatement},
    {K::kSetLoginPrompt, DoSetSwitch},
    {K::kSetStateFile, DoSetArgument},
    {K::kSetDBTriggers, DoSetSwitch},
    {K::kExecuteProcedure, RunDeleteOrProcedure},
    {K::kExecuteBlock, RunExecuteBlock},
    {K::kExecuteQvsBlock, RunQvsBlock},
    {K::kSelect, RunSelect},
    {K::kInput, DoInput},
    {K::kExit, DoExit},
    {K::kQuit, DoQuit},
    {K::kReconnect, DoReconnect},
    {K::kInsertEx, DoInsertEx},
    {K::kReinsert, RunReinsert},
    {K::kShell, DoShell},
    {K::kOutput, DoOutput},
    {K::kConditionalDirective, ProcessConditionalDirective},
    {K::kDisplay, DoDisplay},
    {K::kBatchStart, DoBatchStart},
    {K::kBatchExecute, DoBatchExecute},
    {K::kMerge, RunDml},
    {K::kWith, RunSelect},
    {K::kUpdateOrInsert, RunDml},
};

// Compares each row with the one before it. Equal codes fail as well as falling ones, since of two
// rows for one kind RoutinesByCode would silently keep only the later.
constexpr bool RowsInCodeOrder() {
  for (std::size_t i = 1; i < std::size(kOwnRoutines); ++i) {
    if (static_cast<int>(kOwnRoutines[i - 1].kind) >= static_cast<int>(kOwnRoutines[i].kind)) {
      return false;
    }
  }
  return true;
}
static_assert(RowsInCodeOrder(), "one row per kind, in code order");

// Every slot gets RunSql first and the rows then overwrite their own, so no slot is left null.
constexpr std::array<StatementRoutine*, kStatementKindCount> RoutinesByCode() {
  std::array<StatementRoutine*, kStatementKindCount> routines{};
  routines.fill(RunSql);
  for (const RoutineRow& row : kOwnRoutines) {
    routines[static_cast<std::size_t>(row.kind)] = row.routine;
  }
  return routines;
}
// As a constexpr value the table is complete before any code runs, and a row whose code lies
// outside the array stops the build instead of writing past its end.
constexpr std::array<StatementRoutine*, kStatementKindCount> kRoutines = RoutinesByCode();

}  // namespace

// A negative code turns into a huge unsigned one, so the single comparison catches codes outside
// the table at both ends. They share the entry of kUnknown, which has no row and therefore means
// RunSql.
StatementRoutine& RoutineOf(StatementKind kind) {
  const auto code = static_cast<std::size_t>(kind);
  return *(code < kRoutines.size() ? kRoutines[code] : kRoutines[static_cast<std::size_t>(K::kUnknown)]);
}

// With kind text T and object A the usual result is "T A...", or "T..." without an object. COMMIT
// and ROLLBACK stay at the bare kind text, and INPUT gets its object but no dots.
std::string GetStatementDescription(const TScriptStatement& statement) {
  std::string text = GetStatementKindText(statement.Kind, statement.OrAlter);
  // A kind without a text has no description at all, whatever object it names.
  if (text.empty()) {
    return text;
  }
  const StatementKind kind = statement.Kind;
  if (kind != K::kCommit && kind != K::kRollback) {
    if (!statement.ObjectName.empty()) {
      text += " " + statement.ObjectName;
    }
    if (kind != K::kInput) {
      text += "...";
    }
  }
  // With library L and Extra E, CONNECT and RECONNECT give "T A... using L, E..." and CREATE
  // DATABASE gives "T A... using L...".
  if (kind == K::kConnect || kind == K::kCreateDatabase || kind == K::kReconnect) {
    // A statement without an owner has no settings to ask, so the library name stays empty.
    text += " using " + (statement.Owner ? statement.Owner->Settings().client_library : std::string());
    if (kind != K::kCreateDatabase) {
      text += ", " + statement.Extra;
    }
    text += "...";
  }
  return text;
}

}  // namespace qvs

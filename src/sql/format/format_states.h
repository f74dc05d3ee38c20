#pragma once

#include <cstdint>

namespace qvs {

// The statements the formatter lays out by a form of their own; the rest goes token by token.
enum class FormatStatement : std::uint8_t {
  kNone,
  kSelect,
  kInsert,  // also UPDATE OR INSERT
  kUpdate,
  kDelete,
  kFor,
  kIf,  // also ELSE
  kWhile,
  kExecute,
  kWhen,
  kWith,
  kMerge,
  kFetch,
  kInAutonomousTransaction,
};

// Where a statement form is, clause by clause: each form's layout rules depend on it.

enum class SelectState : std::uint8_t {
  kStart,      // between SELECT and the first column (FIRST, SKIP, DISTINCT)
  kColumns,    // the column list
  kAfterInto,  // the rest of a SELECT ... INTO
  kFrom,
  kJoin,
  kWhere,
  kGroup,  // GROUP, before BY
  kOrder,  // ORDER, before BY
  kHaving,
  kUnion,
  kPlan,
  kInto,
  kRows,
  kOffset,
  kFetch,
  kOrderItems,  // after ORDER BY
  kGroupItems,  // after GROUP BY
};

enum class WithState : std::uint8_t {
  kName,        // a CTE's name
  kAfterAs,     // its query
  kAfterQuery,  // a comma to the next CTE, or the main query
  kColumns,     // a CTE's column list
};

enum class InsertState : std::uint8_t { kStart, kColumns, kValues, kMatching, kReturning };

enum class UpdateState : std::uint8_t { kTable, kSet, kWhere, kReturning };

enum class DeleteState : std::uint8_t { kStart, kFrom, kReturning };

enum class ExecuteState : std::uint8_t {
  kStatement,  // the procedure or statement and the clauses between the lists
  kParams,     // the parameter list in brackets
  kVariables,  // after RETURNING_VALUES or INTO
};

}  // namespace qvs

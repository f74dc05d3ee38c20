#pragma once

namespace qvs {

// Statement kinds. The list is flat: a compound statement's body follows it one level deeper,
// and its part markers point at the first statement of each part.
enum class BlockStatementKind : int {
  kProvisional = 0,  // created at a statement start; dropped after the parse if unset
  kAssignment = 1,   // target = value; also a call statement outside block mode
  kWhen = 2,         // WHEN ... DO handler; first part: the handler statement
  kDelete = 3,
  kException = 4,  // EXCEPTION [name [message | USING (...)]]
  kExecuteProcedure = 5,
  kExit = 6,
  kForSelect = 7,  // first part: the loop body
  kPostEvent = 8,
  kIf = 9,  // first part: THEN, second part: ELSE
  kInsert = 10,
  kSelect = 11,  // SELECT ... INTO or AS DATASET
  kSuspend = 12,
  kUpdate = 13,
  kWhile = 14,
  kBreak = 15,  // BREAK and LEAVE [label]
  kExecuteStatement = 16,
  kForExecute = 17,
  kSavepoint = 18,
  kReleaseSavepoint = 19,
  kRollbackSavepoint = 20,  // ROLLBACK TO SAVEPOINT; a bare ROLLBACK in blocks
  kSetGenerator = 21,
  kSetStatistics = 22,
  kCreateConnection = 23,  // options: alias=, dbname=, user=, ...
  kUse = 24,               // options: the connection name or DEFAULT
  kCloseConnection = 25,
  kCreateDatabase = 26,
  kCommit = 27,
  kDropDatabase = 28,
  kCall = 29,  // a built-in called as a statement in a block
  kCloseDataset = 32,
  kExecuteBlock = 33,  // EXECUTE / CREATE QVSBLOCK: arguments in the main stream
  kForTo = 34,         // lower bound in the main stream, upper bound in the value stream
  kCaseOf = 35,
  kOpen = 36,
  kFetch = 37,
  kClose = 38,
  kContinue = 40,
  kTryFinally = 41,  // first part: TRY, third part: FINALLY
  kTryExcept = 42,   // first part: TRY, second part: EXCEPT
  kExport = 43,      // file name in the main stream, options in the value stream
  kFinallyEnd = 44,  // closes the FINALLY part of a TRY
  kRaise = 45,
  kWith = 47,  // WITH ... SELECT ... INTO
  kUpdateOrInsert = 48,
  kMerge = 49,
  kForeach = 50,
  kAutonomous = 51,    // IN AUTONOMOUS TRANSACTION DO
  kReturn = 52,        // target: the function's result variable
  kSetSession = 53,    // SET BIND, DECFLOAT, ROLE, TIME ZONE, timeouts
  kAlterSession = 54,  // ALTER word word
};

// The statements whose body runs again while the loop goes on.
constexpr bool IsLoopKind(BlockStatementKind kind) {
  return kind == BlockStatementKind::kForSelect || kind == BlockStatementKind::kWhile ||
         kind == BlockStatementKind::kForExecute || kind == BlockStatementKind::kForTo ||
         kind == BlockStatementKind::kForeach;
}

}  // namespace qvs

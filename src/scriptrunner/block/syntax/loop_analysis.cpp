#include "scriptrunner/block/syntax/loop_analysis.h"

#include "scriptrunner/block/syntax/statements.h"
#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {
namespace {

// A body that only computes with the block's own values: nothing in it can change the rows under
// the loop, run SQL or end the transaction, so the loop needs no snapshot of its rows.
bool BodyStaysLocal(const TQVSProcStatements& statements, int loop_index) {
  const TQVSProcStatement& loop = *statements.GetItem(loop_index);
  for (int i = loop_index + 1; i < static_cast<int>(statements.Count()); ++i) {
    TQVSProcStatement& statement = *statements.GetItem(i);
    if (statement.level <= loop.level) {
      return true;
    }
    switch (statement.kind) {
      case BlockStatementKind::kAssignment:
      case BlockStatementKind::kIf:
      case BlockStatementKind::kWhile:
      case BlockStatementKind::kForTo:
      case BlockStatementKind::kForeach:
      case BlockStatementKind::kBreak:
      case BlockStatementKind::kContinue:
        break;
      default:
        return false;
    }
    if (!statement.LocalEvaluation() || !IsPlainExpression(statement.main_code) ||
        !IsPlainExpression(statement.value_code)) {
      return false;
    }
  }
  return true;
}

// What the assignment executor stores straight, when its values turn out to be plain integers.
bool IsPlainAssignment(TQVSProcStatement& statement, const TQVSProcStatement& loop) {
  return statement.kind == BlockStatementKind::kAssignment && statement.level == loop.level + 1 &&
         statement.target_vars.size() == 1 && statement.target_vars.front() != nullptr &&
         statement.main_code.Empty() && (statement.flags & kStmtAppend) == 0 && statement.LocalEvaluation() &&
         IsPlainExpression(statement.value_code);
}

// A body of plain integer assignments alone (`S = S + V; N = N + 1`).
bool IsIntegerBody(const TQVSProcStatements& statements, TQVSProcStatement& loop) {
  if (loop.first_part == nullptr) {
    return false;
  }
  std::size_t count = 0;
  for (TQVSProcStatement* s = loop.first_part; s != &loop; s = statements.GetNextStatement(s)) {
    if (s == nullptr || !IsPlainAssignment(*s, loop) || count++ == statements.Count()) {
      return false;
    }
  }
  return true;
}

}  // namespace

void MarkLoopBodies(TQVSProcStatements& statements) {
  for (int i = 0; i < static_cast<int>(statements.Count()); ++i) {
    TQVSProcStatement& loop = *statements.GetItem(i);
    loop.flags &= ~static_cast<std::uint32_t>(kStmtBodyStaysLocal | kStmtIntegerBody);
    if (loop.kind != BlockStatementKind::kForSelect && loop.kind != BlockStatementKind::kForExecute) {
      continue;
    }
    if (BodyStaysLocal(statements, i)) {
      loop.flags |= kStmtBodyStaysLocal;
      if (IsIntegerBody(statements, loop)) {
        loop.flags |= kStmtIntegerBody;
      }
    }
  }
}

}  // namespace qvs

#include "scriptrunner/block/run/integer_loop_body.h"

#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/statements.h"

namespace qvs {
namespace {

// What ExecuteAssignment stores straight, when its values turn out to be plain integers.
bool IsPlainAssignment(TQVSProcStatement& statement, const TQVSProcStatement& loop) {
  return statement.kind == BlockStatementKind::kAssignment && statement.level == loop.level + 1 &&
         statement.target_vars.size() == 1 && statement.target_vars.front() != nullptr &&
         statement.main_code.Empty() && (statement.flags & kStmtAppend) == 0 && statement.LocalEvaluation() &&
         IsPlainExpression(statement.value_code);
}

}  // namespace

std::optional<IntegerLoopBody> IntegerLoopBody::Of(TQVSBlock& block, TQVSProcStatement& loop) {
  // A counted run must count every statement, and only the statement loop does.
  if (block.Flow().step_limit != 0 || loop.first_part == nullptr) {
    return std::nullopt;
  }
  const TQVSProcStatements& statements = block.Context()->statements;
  std::vector<Assignment> assignments;
  for (TQVSProcStatement* s = loop.first_part; s != &loop; s = statements.GetNextStatement(s)) {
    if (s == nullptr || !IsPlainAssignment(*s, loop) || assignments.size() == statements.Count()) {
      return std::nullopt;
    }
    assignments.push_back({s, s->target_vars.front(), IntegerPairOf(s->value_code)});
  }
  return IntegerLoopBody(std::move(assignments));
}

TQVSProcStatement* IntegerLoopBody::Run() const {
  for (const Assignment& assignment : assignments_) {
    const bool done = assignment.pair
                          ? AssignIntegerPair(*assignment.target, *assignment.pair)
                          : AssignIntegersInPlace(*assignment.target, assignment.statement->value_code);
    if (!done) {
      return assignment.statement;
    }
  }
  return nullptr;
}

}  // namespace qvs

#include "scriptrunner/block/run/integer_loop_body.h"

#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/statements.h"

namespace qvs {

std::optional<IntegerLoopBody> IntegerLoopBody::Of(TQVSBlock& block, TQVSProcStatement& loop) {
  // A counted run must count every statement, and only the statement loop does.
  if (block.Flow().step_limit != 0 || (loop.flags & kStmtIntegerBody) == 0) {
    return std::nullopt;
  }
  const TQVSProcStatements& statements = block.Context()->statements;
  std::vector<Assignment> assignments;
  for (TQVSProcStatement* s = loop.first_part; s != &loop; s = statements.GetNextStatement(s)) {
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

#include "scriptrunner/block/run/integer_loop_body.h"

#include <cassert>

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
    // The mark promises plain assignments of one variable each.
    assert(s != nullptr && s->kind == BlockStatementKind::kAssignment && s->target_vars.size() == 1 &&
           s->target_vars.front() != nullptr);
    assignments.push_back({s, s->target_vars.front(), IntegerPairOf(s->value_code)});
  }
  return IntegerLoopBody(std::move(assignments), block.VerifiesFastRoads() ? &block : nullptr);
}

TQVSProcStatement* IntegerLoopBody::Run() const {
  if (verifier_ != nullptr) {
    return RunVerified();
  }
  for (const Assignment& assignment : assignments_) {
    const bool done = assignment.pair ? AssignIntegerPair(*assignment.target, *assignment.pair)
                                      : AssignIntegersInPlace(nullptr, *assignment.target,
                                                              assignment.statement->value_code);
    if (!done) {
      return assignment.statement;
    }
  }
  return nullptr;
}

// The general road's value is taken before the assignment, which may read its own target.
TQVSProcStatement* IntegerLoopBody::RunVerified() const {
  for (const Assignment& assignment : assignments_) {
    TByteCodeStream& code = assignment.statement->value_code;
    const GeneralOutcome general = EvaluateOnGeneralRoad(verifier_, code);
    const bool done = assignment.pair ? AssignIntegerPair(*assignment.target, *assignment.pair)
                                      : AssignIntegersInPlace(nullptr, *assignment.target, code);
    if (!done) {
      return assignment.statement;
    }
    CheckFastResult(general, assignment.target->Value(), "integer loop body");
  }
  return nullptr;
}

}  // namespace qvs

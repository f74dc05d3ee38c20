#include "scriptrunner/block/run/integer_loop_body.h"

#include <cassert>
#include <exception>

#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/statements.h"
#include "scriptrunner/block/vm/code_preparer.h"
#include "scriptrunner/block/vm/typed_value.h"

namespace qvs {

std::optional<IntegerLoopBody> IntegerLoopBody::Of(TQVSBlock& block, TQVSProcStatement& loop) {
  // A counted run must count every statement, and only the statement loop does.
  if (block.Flow().step_limit != 0 || (loop.flags & kStmtIntegerBody) == 0) {
    return std::nullopt;
  }
  const TQVSProcStatements& statements = block.Context()->statements;
  TPreparedCode program;
  std::vector<Assignment> assignments;
  TQVSProcStatement* rest = nullptr;
  for (TQVSProcStatement* s = loop.first_part; s != &loop; s = statements.GetNextStatement(s)) {
    // The mark promises plain assignments of one variable each, whose code jumps nowhere: it
    // runs the same wherever it stands.
    assert(s != nullptr && s->kind == BlockStatementKind::kAssignment && s->target_vars.size() == 1 &&
           s->target_vars.front() != nullptr && IsPlainExpression(s->value_code));
    const TPreparedCode& value = PreparedCode(s->value_code);
    if (s->value_code.Empty() || !value.integers) {
      rest = s;  // never an integer: not worth computing twice
      break;
    }
    assignments.push_back({s, s->target_vars.front(), static_cast<std::uint32_t>(program.code.size())});
    program.code.insert(program.code.end(), value.code.begin(), value.code.end());
    program.code.emplace_back().code = Opcode::kEnd;
  }
  return IntegerLoopBody(std::move(program), std::move(assignments), rest, &block);
}

TQVSProcStatement* IntegerLoopBody::Run() {
  for (const Assignment& assignment : assignments_) {
    if (!Assign(assignment)) {
      return assignment.statement;
    }
  }
  return rest_;
}

// An integer or Boolean the variable keeps as it is, stored as the assignment's executor stores
// it; false, nothing stored, for any other value and for an error.
bool IntegerLoopBody::Assign(const Assignment& assignment) {
  try {
    stack_.clear();
    RunPrepared(block_, program_, assignment.start, stack_);
  } catch (const FastRoadMismatch&) {
    throw;  // a fault of the machine: never handed to the script
  } catch (const std::exception&) {
    return false;
  }
  if (stack_.size() != 1) {
    return false;
  }
  Variant& value = stack_.back().value;
  if (!(value.PlainInteger() || value.PlainBoolean()) || !KeepsAsItIs(*assignment.target, value.Type())) {
    return false;
  }
  // The general road's value is taken before the store: the value may read its own target.
  if (block_->VerifiesFastRoads()) {
    CheckFastResult(EvaluateOnGeneralRoad(block_, assignment.statement->value_code), value,
                    "integer loop body");
  }
  assignment.target->SetValue(std::move(value));
  assignment.target->changed = true;
  return true;
}

}  // namespace qvs

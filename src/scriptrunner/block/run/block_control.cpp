// The statements a block carries out itself: values, conditions, loops, sections and errors.
#include <algorithm>
#include <string>

#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/server_sql.h"
#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {
namespace {

bool IsLoopKind(int kind) {
  return kind == kStmtForSelect || kind == kStmtWhile || kind == kStmtForExecute || kind == kStmtForTo ||
         kind == kStmtForeach;
}

// A condition holds only for a true value; NULL and an unassigned value do not hold.
bool Holds(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) {
    return false;
  }
  if (value.Type() == VarType::kBoolean) {
    return value.ToBoolean();
  }
  return VarEquals(value, Variant(true));
}

}  // namespace

std::vector<Variant> TQVSBlock::ParamValues(const TQVSProcStatement& statement) const {
  std::vector<Variant> values;
  values.reserve(statement.param_vars.size());
  for (const TVar* var : statement.param_vars) {
    values.push_back(var != nullptr ? var->Value() : Variant::Null());
  }
  return values;
}

Variant TQVSBlock::EvaluateValue(TQVSProcStatement& statement, TByteCodeStream& stream) {
  if (statement.LocalEvaluation()) {
    return EvaluateByteCode(nullptr, this, stream, nullptr, true);
  }
  TQVSBlockConnection& connection = CheckActiveConnection();
  last_statement_text_ = "SELECT " + TypedParamSql(statement, text_) + " FROM RDB$DATABASE";
  return connection.QueryValue(last_statement_text_, ParamValues(statement)).value_or(Variant::Null());
}

bool TQVSBlock::EvaluateCondition(TQVSProcStatement& statement) {
  if (statement.LocalEvaluation()) {
    return Holds(EvaluateByteCode(nullptr, this, statement.main_code, nullptr, true));
  }
  TQVSBlockConnection& connection = CheckActiveConnection();
  last_statement_text_ = "SELECT COUNT(*) FROM RDB$DATABASE WHERE (" + TypedParamSql(statement, text_) + ")";
  const auto count = connection.QueryValue(last_statement_text_, ParamValues(statement));
  return count.has_value() && count->ToInt64() > 0;
}

void TQVSBlock::ExecuteAssignment(TQVSProcStatement& statement) {
  Variant value = EvaluateValue(statement, statement.value_code);
  TVar* target = statement.target_vars.empty() ? nullptr : statement.target_vars.front();
  AssignResult(nullptr, this, statement.main_code, target, (statement.flags & kStmtAppend) != 0,
               std::move(value));
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteCall(TQVSProcStatement& statement) {
  EvaluateValue(statement, statement.main_code);
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteCondition(TQVSProcStatement& statement) {
  Run(statement).result = EvaluateCondition(statement);
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteForTo(TQVSProcStatement& statement) {
  if (!statement.LocalEvaluation()) {
    throw EQVSBlockError(&statement, statement.GetDescription(),
                         "The bounds of a FOR loop must be computed by the block itself");
  }
  StatementRun& run = Run(statement);
  TVar* var = statement.target_vars.empty() ? nullptr : statement.target_vars.front();
  if (var == nullptr) {
    throw EQVSBlockError(&statement, statement.GetDescription(), "The FOR loop has no variable");
  }
  if (!run.started) {
    StoreTyped(*var, EvaluateByteCode(nullptr, this, statement.main_code, nullptr, true));
    run.started = true;
  } else {
    StoreTyped(*var, VarAdd(var->Value(), Variant(std::int32_t{1})));
  }
  // The upper bound is computed again on every pass.
  const Variant upper = EvaluateByteCode(nullptr, this, statement.value_code, nullptr, true);
  run.result =
      !var->Value().IsNull() && !upper.IsNull() && VarCompare(var->Value(), upper) != VarOrder::kGreater;
  if (!run.result) {
    run.started = false;
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteForeach(TQVSProcStatement& statement) {
  StatementRun& run = Run(statement);
  const auto& vars = statement.target_vars;
  if (vars.size() < 2 || vars[0] == nullptr || vars[1] == nullptr) {
    throw EQVSBlockError(&statement, statement.GetDescription(),
                         "FOREACH needs an array and an item variable");
  }
  TVar& items = *vars[0];
  const int count = items.GetItemCount();
  if ((statement.flags & kStmtSkipNulls) != 0) {
    while (run.counter < count && items.GetItemByIndex(run.counter).IsNull()) {
      ++run.counter;
    }
  }
  run.result = run.counter < count;
  if (run.result) {
    StoreTyped(*vars[1], items.GetItemByIndex(run.counter));
    if (vars.size() > 2 && vars[2] != nullptr) {
      StoreTyped(*vars[2], Variant(static_cast<std::int32_t>(run.counter)));
    }
    ++run.counter;
  } else {
    run.counter = 0;
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ResetLoop(const TQVSProcStatement& loop) {
  StatementRun& run = Run(loop);
  run.started = false;
  run.counter = 0;
  run.result = false;
}

// BREAK and LEAVE leave the innermost loop; LEAVE with a label leaves the loop of that label.
void TQVSBlock::ExecuteBreak(TQVSProcStatement& statement) {
  TQVSProcStatement* target = nullptr;
  for (TQVSProcStatement* s = statement.owner; s != nullptr; s = s->owner) {
    if (!IsLoopKind(s->kind)) {
      continue;
    }
    ResetLoop(*s);
    if (s->connection_query) {
      s->connection_query->Close();
      s->connection_query.reset();
    }
    if (statement.name.empty() || s->label == statement.name) {
      target = s;
      break;
    }
  }
  if (!statement.name.empty() && target == nullptr) {
    throw EQVSBlockError(&statement, statement.GetDescription(),
                         "There is no loop with label " + statement.name);
  }
  if (stopped_) {
    current_ = nullptr;
  } else if (target != nullptr) {
    current_ = context_->statements.GetNextStatement(target);
  } else {
    current_ = NextBlockStatement(statement);
  }
}

void TQVSBlock::ExecuteExit(TQVSProcStatement& statement) {
  exiting_ = true;
  const TQVSProcStatement* section = FindFinallySection(statement);
  current_ = section != nullptr ? section->third_part : nullptr;
}

void TQVSBlock::ExecuteSuspend(TQVSProcStatement& statement) {
  last_statement_text_.clear();
  if (on_suspend_) {
    on_suspend_(*this);
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteTry(TQVSProcStatement& statement) {
  errors_.Clear();
  // An empty protected part goes straight on to what follows it.
  current_ = statement.first_part != nullptr ? statement.first_part : NextBlockStatement(statement);
}

void TQVSBlock::ExecuteRaise(TQVSProcStatement& statement) {
  if (const TQVSBlockError* last = LastError()) {
    last->Raise();
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteException(TQVSProcStatement& statement) {
  std::string message;
  if (!statement.main_code.Empty()) {
    message = EvaluateValue(statement, statement.main_code).ToString();
  }
  throw EQVSBlockError(&statement, statement.GetDescription(), message, statement.name);
}

// A failed event is reported and recorded, and the block goes on: posting is a side note.
void TQVSBlock::ExecutePostEvent(TQVSProcStatement& statement) {
  try {
    TQVSBlockConnection& connection = CheckActiveConnection();
    const std::string event = EvaluateValue(statement, statement.main_code).ToString();
    last_statement_text_ = "EXECUTE BLOCK (EVENT_NAME VARCHAR(" +
                           std::to_string(std::max<std::size_t>(event.size(), 1)) +
                           ") = ?)\r\nAS\r\nBEGIN\r\n  POST_EVENT :EVENT_NAME;\r\nEND";
    connection.ExecuteStatement(last_statement_text_, {Variant(event)});
  } catch (const std::exception& error) {
    HandleError(error, statement, false);
    state_ = State::kExecuting;
  }
  current_ = NextBlockStatement(statement);
}

}  // namespace qvs

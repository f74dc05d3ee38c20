// The statements a block carries out itself: values, conditions, loops, sections and errors.
#include <algorithm>
#include <optional>
#include <string>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/server_sql.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/block/vm/typed_value.h"

namespace qvs {
namespace {

// A condition holds only for a true value; NULL and an unassigned value do not hold.
bool Holds(const Variant& value) {
  // A plain Boolean answers directly. Any other value that is neither NULL nor unassigned holds
  // only if VarEquals finds it equal to true.
  if (const auto b = value.PlainBoolean()) {
    return *b;
  }
  if (value.IsNull() || value.IsEmpty()) {
    return false;
  }
  return VarEquals(value, Variant(true));
}

}  // namespace

// Builds the values for SQL sent to the server, one for each entry of param_vars and in the same
// order. A null entry becomes NULL instead of being skipped, so later values keep their positions:
// for {a, null, c} the list has three values and c stays third.
std::vector<Variant> ParamValues(const TQVSProcStatement& statement) {
  std::vector<Variant> values;
  values.reserve(statement.param_vars.size());
  for (const TVar* var : statement.param_vars) {
    values.push_back(var != nullptr ? var->Value() : Variant::Null());
  }
  return values;
}

// Only local evaluation reads `stream`. On the server path the expression comes from the
// statement's own text through TypedParamSql, so passing main_code or value_code makes no
// difference there. RDB$DATABASE has a single row, which makes the SELECT return one value; a
// query without a value gives NULL.
Variant EvaluateValue(TQVSBlock& block, TQVSProcStatement& statement, TByteCodeStream& stream) {
  if (statement.LocalEvaluation()) {
    return EvaluateByteCode(nullptr, &block, stream, nullptr, true);
  }
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  // Stored before the query runs, so the text is already in place if the query throws.
  block.Flow().last_statement_text =
      "SELECT " + TypedParamSql(statement, block.Text()) + " FROM RDB$DATABASE";
  return connection.QueryExpression(block.Flow().last_statement_text, ParamValues(statement))
      .value_or(Variant::Null());
}

namespace {

// On the server the condition becomes a WHERE clause over the one row of RDB$DATABASE, so the
// count is 1 when it is true and 0 when it is false or NULL. This agrees with Holds, where NULL
// does not hold either.
bool EvaluateCondition(TQVSBlock& block, TQVSProcStatement& statement) {
  if (statement.LocalEvaluation()) {
    return Holds(EvaluateByteCode(nullptr, &block, statement.main_code, nullptr, true));
  }
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  block.Flow().last_statement_text =
      "SELECT COUNT(*) FROM RDB$DATABASE WHERE (" + TypedParamSql(statement, block.Text()) + ")";
  const auto count = connection.QueryExpression(block.Flow().last_statement_text, ParamValues(statement));
  return count.has_value() && count->ToInt64() > 0;
}

}  // namespace

void ExecuteAssignment(TQVSBlock& block, TQVSProcStatement& statement) {
  TVar* target = statement.target_vars.empty() ? nullptr : statement.target_vars.front();
  // A loop's counters and sums: computed and stored in place.
  if (target != nullptr && statement.main_code.Empty() && (statement.flags & kStmtAppend) == 0 &&
      statement.LocalEvaluation()) {
    AssignValue(&block, *target, statement.value_code);
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  // The general path: an append, a target described by main_code, or a value the server computes.
  // Evaluation comes first, so if it throws, AssignResult is not reached. `target` may be null
  // here.
  Variant value = EvaluateValue(block, statement, statement.value_code);
  AssignResult(nullptr, &block, statement.main_code, target, (statement.flags & kStmtAppend) != 0,
               std::move(value));
  block.Flow().current = NextBlockStatement(block, statement);
}

namespace {

// The built-in a call statement calls, none for a stored function: the statement starts with its
// name.
const TBlockFunc* CalledBuiltin(const TQVSBlock& block, const TQVSProcStatement& statement) {
  const std::string& text = block.Text();
  // Clamped to 0..size because substr throws when its start lies beyond the end; a start past the
  // end gives an empty name.
  const std::size_t start =
      std::min(static_cast<std::size_t>(std::max(statement.text_start, 0)), text.size());
  // Without a parenthesis find returns npos, which the minimum turns into the text's size, so the
  // name then runs to the end of the text. For "f(1)" from 0 the end is 1 and the name is "f".
  const std::size_t end = std::min(text.find('(', start), text.size());
  return BlockFunctionRegistry().Find(base::Trim(text.substr(start, end - start)));
}

}  // namespace

void ExecuteCall(TQVSBlock& block, TQVSProcStatement& statement) {
  // Checked before EvaluateValue, which would otherwise send the built-in's name to the server as
  // part of a SELECT. A name the registry does not know goes on to the server.
  if (!statement.LocalEvaluation()) {
    if (const TBlockFunc* builtin = CalledBuiltin(block, statement)) {
      throw EQVSBlockError(&statement, Description(statement),
                           builtin->Name +
                               ": an argument holds what only the server computes (an SQL function or a "
                               "subquery), and the server cannot call a built-in function; assign the value "
                               "to a variable first");
    }
  }
  // The returned value is dropped; the call is made for its effects.
  EvaluateValue(block, statement, statement.main_code);
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteCondition(TQVSBlock& block, TQVSProcStatement& statement) {
  // The outcome is recorded before NextBlockStatement is asked where to go. This function does no
  // branching of its own, so keep that order.
  block.Flow().Run(statement).result = EvaluateCondition(block, statement);
  block.Flow().current = NextBlockStatement(block, statement);
}

// Runs once at the head of each pass. The first visit stores the lower bound from main_code, later
// visits add 1, and the bound from value_code is inclusive. For 1 to 3 the passes see 1, 2 and 3;
// the fourth visit stores 4, sets the result to false and clears `started`, so the loop can begin
// afresh when it is reached again.
void ExecuteForTo(TQVSBlock& block, TQVSProcStatement& statement) {
  if (!statement.LocalEvaluation()) {
    throw EQVSBlockError(&statement, Description(statement),
                         "The bounds of a FOR loop must be computed by the block itself");
  }
  BlockFlow::StatementRun& run = block.Flow().Run(statement);
  TVar* var = statement.target_vars.empty() ? nullptr : statement.target_vars.front();
  if (var == nullptr) {
    throw EQVSBlockError(&statement, Description(statement), "The FOR loop has no variable");
  }
  // The upper bound is computed again on every pass.
  const auto upper_bound = [&] {
    return EvaluateByteCode(nullptr, &block, statement.value_code, nullptr, true);
  };
  std::optional<Variant> upper;
  if (!run.started) {
    StoreTyped(*var, EvaluateByteCode(nullptr, &block, statement.main_code, nullptr, true));
    run.started = true;
  } else {
    try {
      StoreTyped(*var, VarAdd(var->Value(), Variant(std::int32_t{1})));
    } catch (const VariantError&) {
      // At the largest value of its type the variable cannot step past a bound it has reached:
      // that pass was the last. A bound beyond the type's range is the overflow it looks like.
      upper = upper_bound();
      // With a variable whose type ends at 32767, a bound of 32767 compares equal and the loop
      // ends normally, while a bound of 40000 is still ahead and the exception goes on. A NULL
      // bound ends the loop, as it does below.
      if (!upper->IsNull() && VarCompare(var->Value(), *upper) == VarOrder::kLess) {
        throw;
      }
      run.result = false;
      run.started = false;
      block.Flow().current = NextBlockStatement(block, statement);
      return;
    }
  }
  if (!upper) {
    upper = upper_bound();
  }
  // A NULL on either side ends the loop, and testing for it first keeps NULL out of this
  // comparison. With bounds 5 and 3 there is no pass at all.
  run.result =
      !var->Value().IsNull() && !upper->IsNull() && VarCompare(var->Value(), *upper) != VarOrder::kGreater;
  if (!run.result) {
    run.started = false;
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

// `run.counter` is the index of the next item to look at and survives between passes. The item
// count is read anew each time, so a list that changes its length during the loop is followed.
// With NULLs skipped, {A, NULL, C} gives A at index 0 and C at index 2, then the counter reaches 3
// and the loop ends.
void ExecuteForeach(TQVSBlock& block, TQVSProcStatement& statement) {
  BlockFlow::StatementRun& run = block.Flow().Run(statement);
  const auto& vars = statement.target_vars;
  if (vars.size() < 2 || vars[0] == nullptr || vars[1] == nullptr) {
    throw EQVSBlockError(&statement, Description(statement), "FOREACH needs an array and an item variable");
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
      // The zero-based position in the array, not the number of the pass, so skipped NULLs leave
      // gaps. It is stored before the counter moves on.
      StoreTyped(*vars[2], Variant(static_cast<std::int32_t>(run.counter)));
    }
    ++run.counter;
  } else {
    // Back to the first item for the next time the loop is entered.
    run.counter = 0;
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

namespace {

// Does for a loop left early what ExecuteForTo and ExecuteForeach do at their normal end. Without
// it, a loop entered again would continue from its old value or item.
void ResetLoop(TQVSBlock& block, const TQVSProcStatement& loop) {
  BlockFlow::StatementRun& run = block.Flow().Run(loop);
  run.started = false;
  run.counter = 0;
  run.result = false;
}

}  // namespace

// BREAK and LEAVE leave the innermost loop; LEAVE with a label leaves the loop of that label.
void ExecuteBreak(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSProcStatement* target = nullptr;
  // Walks outward through the owners and resets each loop on the way, not just the target: a
  // labelled LEAVE from an inner loop also abandons that inner loop, which a later pass may enter
  // again. A query held by an abandoned loop is closed and released here.
  for (TQVSProcStatement* s = statement.owner; s != nullptr; s = s->owner) {
    if (!IsLoopKind(s->kind)) {
      continue;
    }
    ResetLoop(block, *s);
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
    throw EQVSBlockError(&statement, Description(statement), "There is no loop with label " + statement.name);
  }
  // A stopped block gets no next statement. Otherwise flow continues after the loop being left, so
  // the lookup starts from `target`, not from this statement. Without a label and outside any
  // loop, the statement has no effect and flow simply goes on.
  if (block.Flow().stopped) {
    block.Flow().current = nullptr;
  } else if (target != nullptr) {
    block.Flow().current = block.Context()->statements.GetNextStatement(target);
  } else {
    block.Flow().current = NextBlockStatement(block, statement);
  }
}

void ExecuteExit(TQVSBlock& block, TQVSProcStatement& statement) {
  // Set before the jump, so the flag is already on while a FINALLY part runs. With no such
  // section, `current` becomes null.
  block.Flow().exiting = true;
  const TQVSProcStatement* section = FindFinallySection(block, statement);
  block.Flow().current = section != nullptr ? section->third_part : nullptr;
}

void ExecuteSuspend(TQVSBlock& block, TQVSProcStatement& statement) {
  block.Flow().last_statement_text.clear();
  // The handler is optional, and `current` is set only after it returns, so a change it made to
  // `current` would be overwritten.
  if (block.Events().on_suspend) {
    block.Events().on_suspend(block);
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteTry(TQVSBlock& block, TQVSProcStatement& statement) {
  // Errors from earlier statements are dropped on entry, so they are not taken for errors of this
  // section.
  block.Errors().Clear();
  // An empty protected part goes straight on to its FINALLY part, or else to what follows it.
  if (statement.first_part != nullptr) {
    block.Flow().current = statement.first_part;
  } else if (statement.kind == BlockStatementKind::kTryFinally && statement.third_part != nullptr) {
    block.Flow().current = statement.third_part;
  } else {
    block.Flow().current = NextBlockStatement(block, statement);
  }
}

void ExecuteRaise(TQVSBlock& block, TQVSProcStatement& statement) {
  // With no last error there is nothing to raise again, and the statement passes through.
  if (const TQVSBlockError* last = block.LastError()) {
    last->Raise();
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

// Does not set `current`, because it leaves by throwing. An error while computing the message is
// thrown in place of the named exception; without an expression the message is empty.
void ExecuteException(TQVSBlock& block, TQVSProcStatement& statement) {
  std::string message;
  if (!statement.main_code.Empty()) {
    message = EvaluateValue(block, statement, statement.main_code).ToString();
  }
  throw EQVSBlockError(&statement, Description(statement), message, statement.name);
}

// A failed event is reported and recorded, and the block goes on: posting is a side note.
void ExecutePostEvent(TQVSBlock& block, TQVSProcStatement& statement) {
  // The try also covers the connection check and the event name's expression, so neither failure
  // ends the block. Moving on stands after the catch and happens in both cases.
  try {
    TQVSBlockConnection& connection = block.CheckActiveConnection();
    const std::string event = EvaluateValue(block, statement, statement.main_code).ToString();
    // POST_EVENT exists only in procedural SQL, hence the EXECUTE BLOCK around it. The name
    // travels as a parameter and needs no quoting. Its declared length is at least 1 because
    // VARCHAR(0) is not valid: "ready" gives VARCHAR(5), an empty name VARCHAR(1).
    block.Flow().last_statement_text = "EXECUTE BLOCK (EVENT_NAME VARCHAR(" +
                                       std::to_string(std::max<std::size_t>(event.size(), 1)) +
                                       ") = ?)\r\nAS\r\nBEGIN\r\n  POST_EVENT :EVENT_NAME;\r\nEND";
    connection.ExecuteStatement(block.Flow().last_statement_text, {Variant(event)});
  } catch (const std::exception& error) {
    block.RecordError(error, statement, false);
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

// For statements with no work of their own; it only moves the flow on.
void GoOn(TQVSBlock& block, TQVSProcStatement& statement) {
  block.Flow().current = NextBlockStatement(block, statement);
}

}  // namespace qvs

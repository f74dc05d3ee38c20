// How a block runs one statement, chooses the next one and lets an error travel to its handler.
#include <stdexcept>

#include "scriptrunner/block/qvs_block.h"

namespace qvs {
namespace {

bool IsTrySection(int kind) {
  return kind == kStmtTryExcept || kind == kStmtTryFinally;
}

// For these kinds the result flag of the statement's run says whether another pass is due, which
// NextBlockStatement reads.
bool IsLoopKind(int kind) {
  return kind == kStmtForSelect || kind == kStmtWhile || kind == kStmtForExecute || kind == kStmtForTo ||
         kind == kStmtForeach;
}

}  // namespace

// Runs one statement and leaves the next one in current_. An exception does not leave through here
// as long as it derives from std::exception: RecoverFrom turns it into a jump to a handler or into
// the end of the block.
void TQVSBlock::ExecuteBlockStatement(TQVSProcStatement& statement) {
  // A limit of 0 means none. With a limit of 3 the fourth statement is refused, because the count
  // is raised before the test. The error goes straight to HandleError and not to RecoverFrom, so
  // no TRY section of the block can catch it and carry on.
  if (step_limit_ != 0 && ++steps_ > step_limit_) {
    HandleError(
        EQVSBlockError(&statement, statement.GetDescription(), "The step limit of the block is reached"),
        statement, false);
    return;
  }
  try {
    RunStatement(statement);
  } catch (const std::exception& error) {
    RecoverFrom(statement, error);
  }
}

void TQVSBlock::RunStatement(TQVSProcStatement& statement) {
  switch (statement.kind) {
    case kStmtAssignment:
      ExecuteAssignment(statement);
      return;
    case kStmtIf:
    case kStmtWhile:
      ExecuteCondition(statement);
      return;
    case kStmtForTo:
      ExecuteForTo(statement);
      return;
    case kStmtForeach:
      ExecuteForeach(statement);
      return;
    case kStmtBreak:
      ExecuteBreak(statement);
      return;
    case kStmtExit:
      ExecuteExit(statement);
      return;
    case kStmtSuspend:
      ExecuteSuspend(statement);
      return;
    case kStmtTryExcept:
    case kStmtTryFinally:
      ExecuteTry(statement);
      return;
    case kStmtRaise:
      ExecuteRaise(statement);
      return;
    case kStmtException:
      ExecuteException(statement);
      return;
    case kStmtCall:
      ExecuteCall(statement);
      return;
    case kStmtInsert:
    case kStmtUpdate:
    case kStmtDelete:
    case kStmtUpdateOrInsert:
    case kStmtMerge:
      ExecuteSql(statement);
      return;
    // Neither has work of its own; both only ask where the block goes on.
    case kStmtContinue:
    case kStmtFinallyEnd:
      current_ = NextBlockStatement(statement);
      return;
    default:
      // Leads to the throw below, which ExecuteBlockStatement catches like any other error, so a
      // TRY section can take it.
      break;
  }
  // A statement this run time does not carry out must not pass as done.
  throw EQVSBlockError(&statement, statement.GetDescription(),
                       "The block cannot execute this statement: " + statement.GetDescription());
}

// An error of `statement` goes to the innermost TRY section whose handler is not already running,
// so that an error inside an EXCEPT or FINALLY part (RAISE included) goes outwards.
void TQVSBlock::RecoverFrom(TQVSProcStatement& statement, const std::exception& error) {
  error_pending_ = true;
  const TQVSProcStatement* failing = &statement;
  // A RAISE passes on an earlier error, so the statement that first failed is reported, not the
  // RAISE itself.
  if (statement.kind == kStmtRaise && LastError() != nullptr && LastError()->statement != nullptr) {
    failing = LastError()->statement;
  }
  // The search starts at the owner, so a failing TRY statement is not its own handler.
  TQVSProcStatement* section = FindEnclosingTry(statement.owner);
  // Must come before the two assignments below: HandleError clears current_ and sets the state to
  // idle, which is right only when no section takes the error. Its last argument tells the error
  // callback whether an EXCEPT part will catch the error in the end.
  HandleError(error, *failing, HandledByExcept(section));
  if (section == nullptr) {
    return;  // HandleError ended the block
  }
  state_ = State::kExecuting;
  current_ = EnterHandler(*section);
}

// Starts the EXCEPT or FINALLY part of `section` for a pending error; returns where to go on.
TQVSProcStatement* TQVSBlock::EnterHandler(TQVSProcStatement& section) {
  // Marks the section as used, so that FindEnclosingTry passes over it and an error inside the
  // handler goes outwards instead of starting the same handler again.
  Run(section).handler_running = true;
  if (section.kind == kStmtTryExcept) {
    // An EXCEPT part settles the error, even an empty one: the block then goes on after the
    // section. A FINALLY part leaves the flag set, and NextBlockStatement looks at it when that
    // part ends.
    error_pending_ = false;
    return section.second_part != nullptr ? section.second_part
                                          : context_->statements.GetNextStatement(&section);
  }
  if (section.third_part != nullptr) {
    return section.third_part;
  }
  // An empty FINALLY part: the error goes on to the next handler out.
  TQVSProcStatement* outer = FindEnclosingTry(section.owner);
  return outer != nullptr ? EnterHandler(*outer) : nullptr;
}

// True when an EXCEPT part will take the error, after any FINALLY parts on the way out.
bool TQVSBlock::HandledByExcept(TQVSProcStatement* section) const {
  // Example: a TRY/FINALLY inside a TRY/EXCEPT. The walk starts at the FINALLY section, steps out
  // to the EXCEPT one and returns true; with the FINALLY section alone it reaches null and returns
  // false.
  while (section != nullptr && section->kind != kStmtTryExcept) {
    section = FindEnclosingTry(section->owner);
  }
  return section != nullptr;
}

TQVSProcStatement* TQVSBlock::FindEnclosingTry(TQVSProcStatement* from) const {
  for (TQVSProcStatement* s = from; s != nullptr; s = s->owner) {
    if (IsTrySection(s->kind)) {
      const auto run = runs_.find(s);
      // A section without an entry in runs_ has no handler running yet, so it counts as free. The
      // lookup uses find because this const method must not add an entry.
      if (run == runs_.end() || !run->second.handler_running) {
        return s;
      }
    }
  }
  return nullptr;
}

// The counterpart of FindEnclosingTry for leaving the block: EXCEPT sections are passed over,
// since an exit runs FINALLY parts only.
TQVSProcStatement* TQVSBlock::FindFinallySection(TQVSProcStatement* from) const {
  for (TQVSProcStatement* s = from; s != nullptr; s = s->owner) {
    if (s->kind == kStmtTryFinally) {
      const auto run = runs_.find(s);
      if (run == runs_.end() || !run->second.handler_running) {
        return s;
      }
    }
  }
  return nullptr;
}

// Chooses the successor in two steps: first by the kind of statement and the result of its test,
// then by working through the ends of FINALLY parts that lie on the way. Null means that the block
// is over.
TQVSProcStatement* TQVSBlock::NextBlockStatement(TQVSProcStatement& statement) {
  if (stopped_) {
    return nullptr;
  }
  TQVSProcStatement* next = nullptr;
  if (IsLoopKind(statement.kind)) {
    next = Run(statement).result && statement.first_part != nullptr
               ? statement.first_part
               : context_->statements.GetNextStatement(&statement);
  } else if (statement.kind == kStmtIf) {
    if (Run(statement).result) {
      next = statement.first_part != nullptr ? statement.first_part
                                             : context_->statements.GetNextStatement(&statement);
    } else {
      // An IF without an ELSE part, or with a missing branch, goes on with the statement after the
      // whole IF.
      next = statement.second_part != nullptr ? statement.second_part
                                              : context_->statements.GetNextStatement(&statement);
    }
  } else {
    next = context_->statements.GetNextStatement(&statement);
  }
  // A loop, because the end of one FINALLY part may be followed directly by the end of the part
  // around it. The marker's owner is the TRY section it closes.
  while (next != nullptr && next->kind == kStmtFinallyEnd) {
    TQVSProcStatement* section = next->owner;
    if (section != nullptr) {
      // The handler is over, so the section can take errors again when it is run another time, as
      // in a loop.
      Run(*section).handler_running = false;
    }
    // The FINALLY part was entered because of an error that is still unsettled: it travels on to
    // the next free section outwards, or ends the block when there is none.
    if (error_pending_) {
      TQVSProcStatement* outer = section != nullptr ? FindEnclosingTry(section->owner) : nullptr;
      return outer != nullptr ? EnterHandler(*outer) : nullptr;
    }
    // During an exit each enclosing FINALLY part gets its turn, innermost first, before the block
    // ends.
    if (exiting_) {
      TQVSProcStatement* outer = section != nullptr ? FindFinallySection(section->owner) : nullptr;
      if (outer == nullptr) {
        return nullptr;
      }
      Run(*outer).handler_running = true;
      return outer->third_part;
    }
    next = context_->statements.GetNextStatement(next);
  }
  return next;
}

void TQVSBlock::HandleError(const std::exception& error, const TQVSProcStatement& statement,
                            bool dont_raise) {
  // The callback runs before the error is added to errors_ and before the block's position is
  // cleared, so it still sees the block where it failed.
  if (on_error_) {
    on_error_(*this, statement, error, dont_raise);
  }
  errors_.Add(TQVSBlockError::From(error, &statement));
  current_ = nullptr;
  state_ = State::kIdle;
}

}  // namespace qvs

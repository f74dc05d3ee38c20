// How a block runs one statement, chooses the next one and lets an error travel to its handler.
#include <stdexcept>

#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {
namespace {

bool IsTrySection(int kind) {
  return kind == kStmtTryExcept || kind == kStmtTryFinally;
}

bool IsLoopKind(int kind) {
  return kind == kStmtForSelect || kind == kStmtWhile || kind == kStmtForExecute || kind == kStmtForTo ||
         kind == kStmtForeach;
}

}  // namespace

void TQVSBlock::ExecuteBlockStatement(TQVSProcStatement& statement) {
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
    case kStmtPostEvent:
      ExecutePostEvent(statement);
      return;
    case kStmtInsert:
    case kStmtUpdate:
    case kStmtDelete:
    case kStmtUpdateOrInsert:
    case kStmtMerge:
      ExecuteSql(statement);
      return;
    case kStmtSelect:
    case kStmtWith:
      ExecuteSelectInto(statement);
      return;
    case kStmtExecuteProcedure:
      ExecuteProcedure(statement);
      return;
    case kStmtExecuteStatement:
      ExecuteDynamicSql(statement);
      return;
    case kStmtForSelect:
    case kStmtForExecute:
      ExecuteForSelect(statement);
      return;
    case kStmtCreateConnection:
      ExecuteCreateConnection(statement);
      return;
    case kStmtUse:
      ExecuteUse(statement);
      return;
    case kStmtCloseConnection:
      ExecuteCloseConnection(statement);
      return;
    case kStmtCreateDatabase:
      ExecuteCreateDatabase(statement);
      return;
    case kStmtDropDatabase:
      ExecuteDropDatabase(statement);
      return;
    case kStmtCloseDataset:
      ExecuteCloseDataset(statement);
      return;
    case kStmtExport:
      ExecuteExport(statement);
      return;
    case kStmtExecuteBlock:
      ExecuteCalledBlock(statement);
      return;
    case kStmtOpen:
      ExecuteOpenCursor(statement);
      return;
    case kStmtFetch:
      ExecuteFetchCursor(statement);
      return;
    case kStmtClose:
      ExecuteCloseCursor(statement);
      return;
    case kStmtCommit:
    case kStmtRollbackSavepoint:
      ExecuteTransactionEnd(statement);
      return;
    case kStmtContinue:
    case kStmtFinallyEnd:
      current_ = NextBlockStatement(statement);
      return;
    default:
      break;
  }
  // A statement this run time does not carry out must not pass as done.
  throw EQVSBlockError(&statement, statement.GetDescription(),
                       "The block cannot execute this statement: " + statement.GetDescription());
}

// An error of `statement` goes to the innermost TRY section it is protected by: an error inside
// an EXCEPT or FINALLY part (RAISE included) goes outwards.
void TQVSBlock::RecoverFrom(TQVSProcStatement& statement, const std::exception& error) {
  error_pending_ = true;
  const TQVSProcStatement* failing = &statement;
  if (statement.kind == kStmtRaise && LastError() != nullptr && LastError()->statement != nullptr) {
    failing = LastError()->statement;
  }
  TQVSProcStatement* section = FindEnclosingTry(statement);
  // The loops the error leaves start afresh when they run again.
  for (TQVSProcStatement* s = &statement; s != nullptr && s != section; s = s->owner) {
    if (IsLoopKind(s->kind)) {
      CloseLoopQuery(*s);
      runs_.erase(s);
    }
  }
  HandleError(error, *failing, HandledByExcept(section));
  if (section == nullptr) {
    return;  // HandleError ended the block
  }
  state_ = State::kExecuting;
  current_ = EnterHandler(*section);
}

// Starts the EXCEPT or FINALLY part of `section` for a pending error; returns where to go on.
TQVSProcStatement* TQVSBlock::EnterHandler(TQVSProcStatement& section) {
  if (section.kind == kStmtTryExcept) {
    error_pending_ = false;
    return section.second_part != nullptr ? section.second_part
                                          : context_->statements.GetNextStatement(&section);
  }
  if (section.third_part != nullptr) {
    return section.third_part;
  }
  // An empty FINALLY part: the error goes on to the next handler out.
  TQVSProcStatement* outer = FindEnclosingTry(section);
  return outer != nullptr ? EnterHandler(*outer) : nullptr;
}

// True when an EXCEPT part will take the error, after any FINALLY parts on the way out.
bool TQVSBlock::HandledByExcept(TQVSProcStatement* section) const {
  while (section != nullptr && section->kind != kStmtTryExcept) {
    section = FindEnclosingTry(*section);
  }
  return section != nullptr;
}

// True when `child` of `section` lies in its EXCEPT or FINALLY part: an error or EXIT there
// belongs to the sections further out.
bool TQVSBlock::InHandlerPart(const TQVSProcStatement& section, const TQVSProcStatement& child) const {
  const TQVSProcStatement* handler =
      section.kind == kStmtTryExcept ? section.second_part : section.third_part;
  const auto& statements = context_->statements;
  return handler != nullptr && statements.IndexOf(&child) >= statements.IndexOf(handler);
}

TQVSProcStatement* TQVSBlock::FindEnclosingTry(const TQVSProcStatement& statement) const {
  const TQVSProcStatement* child = &statement;
  for (TQVSProcStatement* s = statement.owner; s != nullptr; child = s, s = s->owner) {
    if (IsTrySection(s->kind) && !InHandlerPart(*s, *child)) {
      return s;
    }
  }
  return nullptr;
}

TQVSProcStatement* TQVSBlock::FindFinallySection(const TQVSProcStatement& statement) const {
  const TQVSProcStatement* child = &statement;
  for (TQVSProcStatement* s = statement.owner; s != nullptr; child = s, s = s->owner) {
    if (s->kind == kStmtTryFinally && !InHandlerPart(*s, *child)) {
      return s;
    }
  }
  return nullptr;
}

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
      next = statement.second_part != nullptr ? statement.second_part
                                              : context_->statements.GetNextStatement(&statement);
    }
  } else {
    next = context_->statements.GetNextStatement(&statement);
  }
  while (next != nullptr && next->kind == kStmtFinallyEnd) {
    TQVSProcStatement* section = next->owner;
    if (error_pending_) {
      TQVSProcStatement* outer = section != nullptr ? FindEnclosingTry(*section) : nullptr;
      return outer != nullptr ? EnterHandler(*outer) : nullptr;
    }
    if (exiting_) {
      TQVSProcStatement* outer = section != nullptr ? FindFinallySection(*section) : nullptr;
      return outer != nullptr ? outer->third_part : nullptr;
    }
    next = context_->statements.GetNextStatement(next);
  }
  return next;
}

void TQVSBlock::HandleError(const std::exception& error, const TQVSProcStatement& statement,
                            bool dont_raise) {
  if (on_error_) {
    on_error_(*this, statement, error, dont_raise);
  }
  errors_.Add(TQVSBlockError::From(error, &statement));
  current_ = nullptr;
  state_ = State::kIdle;
}

}  // namespace qvs

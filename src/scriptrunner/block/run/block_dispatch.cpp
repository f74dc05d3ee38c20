// How a block runs one statement, chooses the next one and lets an error travel to its handler.
#include <stdexcept>

#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/statements.h"

namespace qvs {
namespace {

// True when `child` of `section` lies in its EXCEPT or FINALLY part: an error or EXIT there
// belongs to the sections further out.
bool InHandlerPart(const TQVSBlock& block, const TQVSProcStatement& section, const TQVSProcStatement& child) {
  const TQVSProcStatement* handler =
      section.kind == BlockStatementKind::kTryExcept ? section.second_part : section.third_part;
  const auto& statements = block.Context()->statements;
  return handler != nullptr && statements.IndexOf(&child) >= statements.IndexOf(handler);
}

TQVSProcStatement* FindEnclosingTry(const TQVSBlock& block, const TQVSProcStatement& statement) {
  const TQVSProcStatement* child = &statement;
  for (TQVSProcStatement* s = statement.owner; s != nullptr; child = s, s = s->owner) {
    if (BlockKindInfo(s->kind).try_section && !InHandlerPart(block, *s, *child)) {
      return s;
    }
  }
  return nullptr;
}

// Starts the EXCEPT or FINALLY part of `section` for a pending error; returns where to go on.
TQVSProcStatement* EnterHandler(TQVSBlock& block, TQVSProcStatement& section) {
  if (section.kind == BlockStatementKind::kTryExcept) {
    block.Flow().error_pending = false;
    return section.second_part != nullptr ? section.second_part
                                          : block.Context()->statements.GetNextStatement(&section);
  }
  if (section.third_part != nullptr) {
    return section.third_part;
  }
  // An empty FINALLY part: the error goes on to the next handler out.
  TQVSProcStatement* outer = FindEnclosingTry(block, section);
  return outer != nullptr ? EnterHandler(block, *outer) : nullptr;
}

// True when an EXCEPT part will take the error, after any FINALLY parts on the way out.
bool HandledByExcept(const TQVSBlock& block, TQVSProcStatement* section) {
  while (section != nullptr && section->kind != BlockStatementKind::kTryExcept) {
    section = FindEnclosingTry(block, *section);
  }
  return section != nullptr;
}

// A step of a run that can be stopped or has a step limit: false (and the run ended) on a stop
// request or past the limit. Kept out of line, so that the common step costs a test and no frame.
[[gnu::noinline]] bool StartWatchedStep(TQVSBlock& block, TQVSProcStatement& statement) {
  BlockFlow& flow = block.Flow();
  if (block.StopRequested()) {
    flow.stopped = true;
    flow.current = nullptr;
    return false;
  }
  if (flow.step_limit != 0 && ++flow.steps > flow.step_limit) {
    block.HandleError(
        EQVSBlockError(&statement, Description(statement), "The step limit of the block is reached"),
        statement, false);
    return false;
  }
  return true;
}

}  // namespace

// Small enough to go inline into the statement loop: most runs are neither watched nor limited.
bool TQVSBlock::StartStep(TQVSProcStatement& statement) {
  return (!events_.stop_requested && flow_.step_limit == 0) || StartWatchedStep(*this, statement);
}

void TQVSBlock::ExecuteBlockStatement(TQVSProcStatement& statement) {
  if (!StartStep(statement)) {
    return;
  }
  try {
    const BlockExecutor execute = BlockKindInfo(statement.kind).executor;
    if (execute == nullptr) {
      // A statement this run time does not carry out must not pass as done.
      throw EQVSBlockError(&statement, Description(statement),
                           "The block cannot execute this statement: " + Description(statement));
    }
    execute(*this, statement);
  } catch (const std::exception& error) {
    RecoverFrom(*this, statement, error);
  }
}

namespace {

bool Encloses(const TQVSProcStatement& outer, const TQVSProcStatement& statement) {
  for (const TQVSProcStatement* s = statement.owner; s != nullptr; s = s->owner) {
    if (s == &outer) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool TQVSBlock::RunLoopBody(TQVSProcStatement& loop, TQVSProcStatement* from) {
  flow_.current = from != nullptr ? from : loop.first_part;
  while (flow_.current != &loop) {
    if (flow_.current == nullptr || !Encloses(loop, *flow_.current)) {
      return false;
    }
    ExecuteBlockStatement(*flow_.current);
  }
  return EndLoopPass(loop);
}

bool TQVSBlock::EndLoopPass(TQVSProcStatement& loop) {
  flow_.current = &loop;
  // The next pass is a step of the loop's own, as when the block's statement loop starts it.
  return StartStep(loop);
}

// An error inside an EXCEPT or FINALLY part (RAISE included) goes outwards.
void RecoverFrom(TQVSBlock& block, TQVSProcStatement& statement, const std::exception& error) {
  block.Flow().error_pending = true;
  const TQVSProcStatement* failing = &statement;
  if (statement.kind == BlockStatementKind::kRaise && block.LastError() != nullptr &&
      block.LastError()->statement != nullptr) {
    failing = block.LastError()->statement;
  }
  TQVSProcStatement* section = FindEnclosingTry(block, statement);
  // The loops the error leaves start afresh when they run again.
  for (TQVSProcStatement* s = &statement; s != nullptr && s != section; s = s->owner) {
    if (BlockKindInfo(s->kind).loop) {
      CloseLoopQuery(*s);
      block.Flow().ForgetRun(*s);
    }
  }
  if (section == nullptr) {
    block.HandleError(error, *failing, false);
    return;
  }
  block.RecordError(error, *failing, HandledByExcept(block, section));
  block.Flow().current = EnterHandler(block, *section);
}

TQVSProcStatement* FindFinallySection(const TQVSBlock& block, const TQVSProcStatement& statement) {
  const TQVSProcStatement* child = &statement;
  for (TQVSProcStatement* s = statement.owner; s != nullptr; child = s, s = s->owner) {
    if (s->kind == BlockStatementKind::kTryFinally && !InHandlerPart(block, *s, *child)) {
      return s;
    }
  }
  return nullptr;
}

TQVSProcStatement* NextBlockStatement(TQVSBlock& block, TQVSProcStatement& statement) {
  BlockFlow& flow = block.Flow();
  if (flow.stopped) {
    return nullptr;
  }
  const TQVSProcStatements& statements = block.Context()->statements;
  TQVSProcStatement* next = nullptr;
  if (IsLoopKind(statement.kind)) {
    next = flow.Run(statement).result && statement.first_part != nullptr
               ? statement.first_part
               : statements.GetNextStatement(&statement);
  } else if (statement.kind == BlockStatementKind::kIf) {
    TQVSProcStatement* part = flow.Run(statement).result ? statement.first_part : statement.second_part;
    next = part != nullptr ? part : statements.GetNextStatement(&statement);
  } else {
    next = statements.GetNextStatement(&statement);
  }
  while (next != nullptr && next->kind == BlockStatementKind::kFinallyEnd) {
    TQVSProcStatement* section = next->owner;
    if (flow.error_pending) {
      TQVSProcStatement* outer = section != nullptr ? FindEnclosingTry(block, *section) : nullptr;
      return outer != nullptr ? EnterHandler(block, *outer) : nullptr;
    }
    if (flow.exiting) {
      TQVSProcStatement* outer = section != nullptr ? FindFinallySection(block, *section) : nullptr;
      return outer != nullptr ? outer->third_part : nullptr;
    }
    next = statements.GetNextStatement(next);
  }
  return next;
}

void TQVSBlock::FailAfterStatement(const std::exception& error) {
  if (flow_.current == nullptr || state_ != State::kExecuting) {
    throw EQVSBlockError(nullptr, "", error.what());
  }
  RecordError(error, *flow_.current, false);
  // The statement still finishes; NextBlockStatement then ends the block.
  flow_.error_pending = true;
  flow_.stopped = true;
}

void TQVSBlock::RecordError(const std::exception& error, const TQVSProcStatement& statement,
                            bool dont_raise) {
  if (events_.on_error) {
    events_.on_error(*this, statement, error, dont_raise);
  }
  errors_.Add(TQVSBlockError::From(error, &statement));
}

void TQVSBlock::HandleError(const std::exception& error, const TQVSProcStatement& statement,
                            bool dont_raise) {
  RecordError(error, statement, dont_raise);
  flow_.current = nullptr;
  state_ = State::kIdle;
}

}  // namespace qvs

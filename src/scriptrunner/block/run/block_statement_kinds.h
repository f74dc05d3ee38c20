#pragma once

#include <string>
#include <string_view>

#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/syntax/statements.h"

namespace qvs {

// One row of the block statement-kind table.
struct BlockStatementKindInfo {
  BlockStatementKind kind;
  std::string_view name;   // the word a statement's description starts with
  bool loop;               // its body runs again while the loop goes on
  bool try_section;        // TRY ... EXCEPT or TRY ... FINALLY
  BlockExecutor executor;  // null: the block cannot carry it out
};

// The row of a kind; a row without name and executor for codes no statement has.
const BlockStatementKindInfo& BlockKindInfo(BlockStatementKind kind);

// The kind's name and the statement's SQL text, as errors name a statement.
std::string Description(const TQVSProcStatement& statement);

}  // namespace qvs

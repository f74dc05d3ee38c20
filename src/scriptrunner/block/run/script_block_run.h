#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "scriptrunner/block/vm/variables.h"

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace qvs {

class TQVSGlobalVars;

// What a script learns from a block it runs. Every hook may be empty.
struct ScriptBlockHooks {
  // An error the block does not handle itself, with the failing statement as written in the block
  // and the number of lines in the block text before it.
  std::function<void(const std::string& statement_text, int line_offset, const std::exception& failure)>
      on_error;
  // A SUSPEND: the output variables hold the row.
  std::function<void(const std::vector<TVar*>& output_vars)> on_suspend;
  std::function<void(const std::string& message)> on_progress;
  // Runs an SQL script for qvsc_ExecSQLScript (BlockEvents::SqlScriptRunner).
  std::function<std::string(fb::Attachment* database, const std::string& script, const std::string& options,
                            const std::function<void(int code, const std::string& text)>& report)>
      exec_sql_script;
  // Asked before each statement; true stops the block there.
  std::function<bool()> stop_requested;
  // Commits the script's transaction in the block's place (a COMMIT on DEFAULT), so that the script
  // records it; empty: the block commits it itself.
  std::function<void()> commit;
};

struct ScriptBlockResult {
  bool prepared = false;
  std::string syntax_error;  // "At line L, column C:" and the message, when not prepared
  bool stopped = false;      // by stop_requested, before its end
};

// Prepares and runs one block, its DEFAULT connection on `database` and `transaction` (either may
// be null: the block then has no connection), sharing `global_vars` when given. Nothing runs when
// the text has a syntax error.
ScriptBlockResult RunScriptBlock(const std::string& text, fb::Attachment* database,
                                 fb::Transaction* transaction, const ScriptBlockHooks& hooks,
                                 TQVSGlobalVars* global_vars = nullptr);

}  // namespace qvs

/*
 * Runs one block of a script and passes its events on to the script's hooks. RunScriptBlock wires
 * the events first, then sets the text, prepares it, binds the default connection and executes.
 * For an error it also works out the failing statement's text and its line offset, both from the
 * statement's positions in the block text.
 */
#include "scriptrunner/block/run/script_block_run.h"

#include <algorithm>

#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {
namespace {

// The statement as the user wrote it; of a statement with a body (IF, WHILE, FOR ...) only its
// head, up to where the body begins.
std::string WrittenText(const TQVSBlock& block, const TQVSProcStatement& statement) {
  // Positions are clamped to the text, and the end never falls before the start, so substr cannot
  // throw. For a statement from 10 to 60 whose first part starts at 30, the result is the 20
  // characters from 10, less trailing blanks and control characters. If nothing is left,
  // Description stands in.
  const std::string& text = block.Text();
  const auto clamp = [&](int at) { return std::min(static_cast<std::size_t>(std::max(at, 0)), text.size()); };
  const std::size_t start = clamp(statement.source_start);
  std::size_t end = std::max(start, clamp(statement.source_end));
  if (statement.first_part != nullptr && statement.first_part->source_start > statement.source_start) {
    end = std::min(end, clamp(statement.first_part->source_start));
  }
  std::string written = text.substr(start, end - start);
  while (!written.empty() && static_cast<unsigned char>(written.back()) <= ' ') {
    written.pop_back();
  }
  return written.empty() ? Description(statement) : written;
}

// Counts the line breaks before the statement, so one on the first line gives 0.
int LinesBefore(const TQVSBlock& block, const TQVSProcStatement& statement) {
  const std::string& text = block.Text();
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(statement.source_start, 0)), text.size());
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

}  // namespace

ScriptBlockResult RunScriptBlock(const std::string& text, fb::Attachment* database,
                                 fb::Transaction* transaction, const ScriptBlockHooks& hooks,
                                 TQVSGlobalVars* global_vars) {
  TQVSBlock block;
  block.Environment().global_vars = global_vars;
  // The lambdas hold `hooks` by reference; that works because the block is local and ends before
  // the caller's hooks do.
  block.Events().on_error = [&hooks](TQVSBlock& running, const TQVSProcStatement& failing,
                                     const std::exception& failure, bool dont_raise) {
    // An error flagged `dont_raise` is not passed to the script.
    if (!dont_raise && hooks.on_error) {
      hooks.on_error(WrittenText(running, failing), LinesBefore(running, failing), failure);
    }
  };
  block.Events().on_suspend = [&hooks](TQVSBlock& running) {
    if (hooks.on_suspend) {
      hooks.on_suspend(running.GetOutputVars());
    }
  };
  block.Events().on_exec_sql_script = hooks.exec_sql_script;
  block.Events().on_progress = [&hooks](TQVSBlock&, const std::string& message) {
    if (hooks.on_progress) {
      hooks.on_progress(message);
    }
  };
  block.Events().stop_requested = hooks.stop_requested;
  block.SetText(text);
  block.Prepare();
  // A syntax error returns here, before the connection is bound or anything is executed.
  if (!block.GetPrepared()) {
    return {false, block.SyntaxErrorMessage()};
  }
  if (TQVSBlockConnection* connection = block.GetDefaultConnection()) {
    connection->Bind(database, transaction, hooks.commit);
  }
  block.Execute();
  // The hook is asked once more, because Flow().stopped alone does not count as the script's stop.
  // It has to keep returning true after it stopped the block, or the result says the block was not
  // stopped.
  return {true, {}, block.Flow().stopped && hooks.stop_requested && hooks.stop_requested()};
}

}  // namespace qvs

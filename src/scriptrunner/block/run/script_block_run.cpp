#include "scriptrunner/block/run/script_block_run.h"

#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {

ScriptBlockResult RunScriptBlock(const std::string& text, fb::Attachment* database,
                                 fb::Transaction* transaction, const ScriptBlockHooks& hooks,
                                 TQVSGlobalVars* global_vars) {
  TQVSBlock block;
  block.SetGlobalVars(global_vars);
  block.Events().on_error = [&hooks](TQVSBlock&, const TQVSProcStatement& failing,
                                     const std::exception& failure, bool dont_raise) {
    if (!dont_raise && hooks.on_error) {
      hooks.on_error(Description(failing), failure);
    }
  };
  block.Events().on_suspend = [&hooks](TQVSBlock& running) {
    if (hooks.on_suspend) {
      hooks.on_suspend(running.GetOutputVars());
    }
  };
  block.Events().on_progress = [&hooks](TQVSBlock&, const std::string& message) {
    if (hooks.on_progress) {
      hooks.on_progress(message);
    }
  };
  block.Events().should_stop = hooks.should_stop;
  block.SetText(text);
  block.Prepare();
  if (!block.GetPrepared()) {
    return {false, block.SyntaxErrorMessage()};
  }
  if (TQVSBlockConnection* connection = block.GetDefaultConnection()) {
    connection->Bind(database, transaction);
  }
  block.Execute();
  return {true, {}};
}

}  // namespace qvs

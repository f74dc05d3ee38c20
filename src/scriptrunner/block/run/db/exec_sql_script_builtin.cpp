// qvsc_ExecSQLScript: an SQL script run by the host's script engine, each statement reported to an
// optional progress block; the result is the text of the errors, or Null. qvsc_ExecScript runs
// nothing.
#include <memory>
#include <stdexcept>
#include <string>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

void ExecSQLScript(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, script, options, progress_text] = PopArgs<4>(stack);
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr || !block->Events().on_exec_sql_script) {
    throw std::runtime_error("qvsc_ExecSQLScript is not available");
  }
  // A connection of the block gives the database; anything else lets the script connect itself.
  fb::Attachment* database = nullptr;
  if (const TQVSBlockConnection* connection = block->Connections().FindByHandle(handle);
      connection != nullptr && connection->Connected()) {
    database = &connection->Database();
  }
  std::unique_ptr<TCallbackBlock> progress;
  if (HasCallbackText(progress_text)) {
    progress = std::make_unique<TCallbackBlock>(*block, progress_text.ToString());
  }
  // The progress block's first input takes the text, and as its item 1 the event code.
  const auto report = [&progress](int code, const std::string& text) {
    if (!progress) {
      return;
    }
    TQVSBlock& callback = progress->Block();
    callback.Reset();
    if (const std::vector<TVar*> inputs = callback.GetInputVars();
        callback.GetPrepared() && !inputs.empty()) {
      inputs.front()->SetValue(Variant(text));
      inputs.front()->SetItem(1, Variant(static_cast<std::int32_t>(code)));
    }
    callback.Execute();
  };
  const std::string errors =
      block->Events().on_exec_sql_script(database, IsNullOrEmpty(script) ? std::string() : script.ToString(),
                                         IsNullOrEmpty(options) ? std::string() : options.ToString(), report);
  result = errors.empty() ? Variant::Null() : Variant(errors);
}

// Kept for the scripts that call it: it takes a script and runs nothing (qvsc_ExecSQLScript runs
// one).
void ExecScript(EvalStack& stack, BlockHost*, Variant& result) {
  PopArg(stack);
  result = Variant::Null();
}

const BuiltinEntry kExecSqlScriptBuiltins[] = {
    {"qvsc_ExecSQLScript", 4,
     "\"Connection : variant\", \"SQLScript : string\", \"Options : string\", \"ProgressBlock : variant\"",
     ExecSQLScript},
    {"qvsc_ExecScript", 1, "\"Script : string\"", ExecScript},
};

}  // namespace

void RegisterExecSqlScriptBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kExecSqlScriptBuiltins);
}

}  // namespace qvs

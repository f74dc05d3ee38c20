// EXECUTE QVSBLOCK: a block of the block language run on the script's own connection.
#include <memory>

#include "fb/error.h"
#include "scriptrunner/block/run/block_errors.h"
#include "scriptrunner/block/run/script_block_run.h"
#include "scriptrunner/engine/execution/block_output.h"
#include "scriptrunner/engine/execution/block_secrets.h"
#include "scriptrunner/engine/execution/block_sql_script.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_context.h"

namespace qvs {
namespace {

// An EXCEPTION of the block is told by its name, the message it was given below it, as the server
// tells a user exception.
std::string FailureText(const std::exception& failure) {
  const auto* block_error = dynamic_cast<const EQVSBlockError*>(&failure);
  if (block_error == nullptr || block_error->ExceptionName().empty()) {
    return failure.what();
  }
  const std::string message = failure.what();
  return "exception " + block_error->ExceptionName() + (message.empty() ? "" : "\n-" + message);
}

// The text shown with an error has the passwords given to built-ins masked, and so has the message
// where it quotes them back.
EScriptError MaskedBlockError(const TScriptStatement& statement, int code, const std::string& text,
                              const std::string& message) {
  std::vector<std::string> secrets;
  std::string masked = MaskBuiltinPasswordArguments(text, secrets);
  return EScriptError(&statement, {}, code, std::move(masked), MaskSecretWords(message, secrets));
}

EScriptError BlockScriptError(const TScriptStatement& statement, const std::string& text,
                              const std::exception& failure) {
  const auto* database_error = dynamic_cast<const fb::Error*>(&failure);
  EScriptError error =
      MaskedBlockError(statement, database_error ? static_cast<int>(database_error->GdsCode()) : 0, text,
                       FailureText(failure));
  error.SqlCode = database_error ? database_error->SqlCode() : 0;
  return error;
}

}  // namespace

void RunQvsBlock(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  const std::string text = context.Text(false);
  context.Output().global_vars = context.GlobalVars();
  std::unique_ptr<BlockOutput> output;
  bool failed = false;
  ScriptBlockHooks hooks;
  hooks.on_error = [&context, &statement, &failed](const std::string& statement_text, int line_offset,
                                                   const std::exception& failure) {
    failed = true;
    EScriptError error = BlockScriptError(statement, statement_text, failure);
    error.LineOffset = line_offset;
    context.Report(error);
  };
  hooks.on_suspend = [&context, &output](const std::vector<TVar*>& output_vars) {
    if (!context.Output().Active()) {
      return;
    }
    if (!output) {
      const int dialect = context.Database().Connected() ? context.Database().Attachment().SqlDialect() : 3;
      output =
          std::make_unique<BlockOutput>(context.Output(), output_vars, dialect, context.Settings().keywords);
    }
    output->WriteRow();
  };
  hooks.exec_sql_script = [&engine](fb::Attachment* database, const std::string& script,
                                    const std::string& options,
                                    const std::function<void(int, const std::string&)>& report) {
    return RunSqlScriptForBlock(engine, database, script, options, report);
  };
  hooks.on_progress = [&context](const std::string& message) { context.Progress(message); };
  // A stop requested from outside ends the block at its next statement, as it ends the script.
  hooks.stop_requested = [&engine] { return engine.StopSignal() != 0; };
  bool committed = false;
  // Run again from its start, the block writes its rows again from here.
  const OutputMark output_at_start = engine.Keeper().CurrentOutput();
  hooks.commit = [&engine, &statement, &committed, &output_at_start] {
    engine.Keeper().CommitInsideBlock(statement, output_at_start);
    committed = true;
  };
  try {
    fb::Attachment* database = nullptr;
    fb::Transaction* transaction = nullptr;
    if (context.Database().Connected()) {
      transaction = &context.Transaction();
      database = &context.Database().Attachment();
    }
    const ScriptBlockResult result = RunScriptBlock(text, database, transaction, hooks, context.GlobalVars());
    // A signal in its last statement ends the block as after it, but the run stops all the same.
    if (result.stopped || engine.StopSignal() != 0) {
      if (!result.stopped && !failed && committed) {
        engine.Keeper().BlockCommitted(statement);  // done, when nothing of it is left open
      }
      engine.StoppedBySignal(committed ? "the commits of the EXECUTE QVSBLOCK itself" : "");
      return;
    }
    if (!result.prepared) {
      EScriptError error = MaskedBlockError(statement, 0, text, result.syntax_error);
      context.Report(error);
      context.Failed(text);
      return;
    }
    if (output) {
      output->Finish();
    } else if (context.Output().Active() && context.Output().options.kind != kOutputText) {
      context.Output().Write("\r\nCOMMIT WORK;\r\n\r\n");
    }
  } catch (const OutputError& failure) {
    context.Output().Close();  // a half-written row must not be followed by more
    failed = true;
    EScriptError error = BlockScriptError(statement, text, failure);
    context.Report(error);
  } catch (const std::exception& failure) {
    failed = true;
    EScriptError error = BlockScriptError(statement, text, failure);
    context.Report(error);
  }
  // A block that fails after a commit of its own is done only in part: the state file keeps
  // saying so, and the next run asks whether to run it again or go on after it.
  if (committed && !failed) {
    try {
      engine.Keeper().BlockCommitted(statement);
    } catch (const std::exception& failure) {
      failed = true;
      EScriptError error = BlockScriptError(statement, text, failure);
      context.Report(error);
    }
  }
  context.CountStatement();
  context.Finished(text, !failed);
}

}  // namespace qvs

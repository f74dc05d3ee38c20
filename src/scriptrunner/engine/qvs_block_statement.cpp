// EXECUTE QVSBLOCK: a block of the block language run on the script's own connection.
#include <memory>

#include "fb/error.h"
#include "scriptrunner/block/run/script_block_run.h"
#include "scriptrunner/engine/block_output.h"
#include "scriptrunner/engine/script_engine.h"

namespace qvs {
namespace {

// Builds the script error for a failure in the block; the GDS and SQL codes are 0 unless the
// exception came from the database layer.
EScriptError BlockScriptError(const TScriptStatement& statement, std::string text,
                              const std::exception& failure) {
  const auto* database_error = dynamic_cast<const fb::Error*>(&failure);
  EScriptError error(&statement, {}, database_error ? static_cast<int>(database_error->GdsCode()) : 0,
                     std::move(text), failure.what());
  error.SqlCode = database_error ? database_error->SqlCode() : 0;
  return error;
}

}  // namespace

// Runs the block through hooks that report errors, rows and progress back to this engine. Errors
// arrive either through on_error or as exceptions, and both set failed, which decides the outcome
// passed to AfterExecute.
void TpFIBScript::ExecuteQvsBlock(TScriptStatement& statement) {
  const std::string text = GetStatementText(false);
  std::unique_ptr<BlockOutput> output;
  bool failed = false;
  ScriptBlockHooks hooks;
  hooks.on_error = [this, &statement, &failed](const std::string& description,
                                               const std::exception& failure) {
    failed = true;
    EScriptError error = BlockScriptError(statement, description, failure);
    // Not forced, so the run stops here only under AbortOnError.
    HandleError(error, false);
  };
  hooks.on_suspend = [this, &output](const std::vector<TVar*>& output_vars) {
    if (!output_->Active()) {
      return;
    }
    // The writer is made at the first SUSPEND, when the output variables are known; a block that
    // returns no rows leaves it null.
    if (!output) {
      const int dialect = Database().Connected() ? Database().Attachment().SqlDialect() : 3;
      output = std::make_unique<BlockOutput>(*output_, output_vars, dialect, keywords_);
    }
    output->WriteRow();
  };
  hooks.on_progress = [this](const std::string& message) {
    if (events_.OnProgress) {
      events_.OnProgress(*this, message);
    }
  };
  try {
    // Both pointers stay null without a connection, and the block is still run.
    fb::Attachment* database = nullptr;
    fb::Transaction* transaction = nullptr;
    if (Database().Connected()) {
      StartTransactionIfNeeded();
      database = &Database().Attachment();
      transaction = &keeper_.OwnTransaction();
    }
    const ScriptBlockResult result = RunScriptBlock(text, database, transaction, hooks, global_vars_);
    // A block that could not be prepared is reported with its syntax error and leaves early, so it
    // is not counted by the keeper below.
    if (!result.prepared) {
      EScriptError error(&statement, {}, 0, text, result.syntax_error);
      HandleError(error, false);
      AfterExecute(statement, text, false);
      return;
    }
    if (output) {
      // With no writer to finish, an active output of any kind but text still gets its COMMIT.
      output->Finish();
    } else if (output_->Active() && output_->options.kind != kOutputText) {
      output_->Write("\r\nCOMMIT WORK;\r\n\r\n");
    }
  } catch (const OutputError& failure) {
    output_->Close();  // a half-written row must not be followed by more
    failed = true;
    EScriptError error = BlockScriptError(statement, text, failure);
    HandleError(error, false);
  } catch (const std::exception& failure) {
    failed = true;
    EScriptError error = BlockScriptError(statement, text, failure);
    HandleError(error, false);
  }
  // Reached after success and after a run-time failure alike.
  keeper_.CountStatement();
  AfterExecute(statement, text, !failed);
}

}  // namespace qvs

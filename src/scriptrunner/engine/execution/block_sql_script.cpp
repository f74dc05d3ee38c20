/*
 * Runs an SQL script for a block in a separate engine and returns the text of its errors.
 * RunSqlScriptForBlock applies the options, lends the engine the block's attachment if there is
 * one, and installs the event handlers before starting the script. The handlers turn engine events
 * into calls of `report`: 1 for a block about to run, 2 for a finished statement, 3 for progress
 * and -1 for an error. They share the local `line` and `errors` by reference.
 */
#include "scriptrunner/engine/execution/block_sql_script.h"

#include <filesystem>

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/client.h"
#include "fb/connection_params.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/engine/execution/mask_passwords.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_routine_table.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

// What the progress block and the result say about an error. Passwords in the statement are
// masked: the text may be shown or logged.
std::string ErrorText(const EScriptError& error) {
  std::string text;
  if (!error.StatementText.empty()) {
    text = "Error occurred while executing following statement";
    if (error.Statement != nullptr) {
      text += " (line " + std::to_string(error.Statement->Line - 1) + ")";
    }
    text += ":\n--------  STATEMENT ----------\n" + MaskPasswords(error.StatementText);
  }
  return text + "\n--------  ERROR ----------\n" + error.what() + "\n";
}

void ApplyOptions(TpFIBScript& engine, const std::string& text) {
  // Set before the early return, so that empty options also stop the script at its first error.
  engine.Settings().abort_on_error = true;
  if (base::Trim(text).empty()) {
    return;
  }
  TMyStringList options;
  options.SetOptionsText(text);
  std::string value;
  // A missing option must leave the default above alone, hence the check that it is there.
  if (FindOption(options, "StopOnError") >= 0) {
    engine.Settings().abort_on_error = GetBooleanOption(options, "StopOnError", value);
  }
  // The text left in `value` is what counts here: it is read as a version name, not as a yes or
  // no.
  if (GetBooleanOption(options, "ServerVersion", value) || !value.empty()) {
    engine.SetServerVersion(ServerVersionFromName(base::Trim(value), true));
  }
  const std::string params = options.GetStrValue2("TrParams", "TransactionParams", "");
  if (!params.empty()) {
    engine.Keeper().SetTransactionParams(params);
  }
}

}  // namespace

std::string RunSqlScriptForBlock(TpFIBScript& parent, fb::Attachment* database, const std::string& script,
                                 const std::string& options,
                                 const std::function<void(int code, const std::string& text)>& report) {
  TpFIBScript engine;
  engine.SetGlobalVars(parent.GlobalVars());
  ApplyOptions(engine, options);
  // On the block's own attachment: a second one would find the objects the block has loaded
  // in use and could not alter them.
  if (database != nullptr) {
    engine.Database().Params() = database->params().Lines();
    engine.Database().SetClientLibrary(database->client()->library());
    engine.Database().Borrow(*database);
    // A connection the script opens itself keeps the block connection's character set.
    engine.Settings().names_charset = database->params().Charset();
  }
  std::string errors;
  std::string line;
  // Prepares the line that the handler after the statement completes. It is cleared first, so a
  // statement without a description can't report under the previous one's text.
  engine.Events().OnBeforeExecuteStatement = [&](TpFIBScript&, TScriptStatement& statement) {
    line.clear();
    const std::string description = GetStatementDescription(statement);
    if (description.empty()) {
      return;
    }
    line = "(Line: " + std::to_string(statement.Line - 1) + ") : " + description;
    // A nested block is announced before it runs, and the emptied line keeps the later handler
    // silent about it. Any other described statement is reported once, when done, as in "(Line: 4)
    // : ... Successful" for a Line of 5.
    if (statement.Kind == StatementKind::kExecuteQvsBlock) {
      report(1, line);
      line.clear();
    }
  };
  engine.Events().OnAfterExecuteStatement = [&](TpFIBScript&, const TScriptStatement&, const std::string&,
                                                bool succeeded) {
    if (!line.empty()) {
      report(2, line + (succeeded ? " Successful" : " FAILED!"));
    }
  };
  engine.Events().OnError = [&](TpFIBScript&, EScriptError& error) {
    const std::string text = ErrorText(error);
    // Collected as well as reported, so with StopOnError off the result can hold several errors.
    errors += text + "\n\n";
    report(-1, text);
  };
  engine.Events().OnProgress = [&](TpFIBScript&, const std::string& message) { report(3, message); };
  const std::string trimmed = base::Trim(script);
  std::error_code ignored;
  // Short text that names an existing regular file is run as that file; anything else is the
  // script itself. Text of 1000 bytes or more is never looked up as a path, and the error code
  // makes a failed lookup count as "no file" instead of throwing.
  if (script.size() < 1000 && !trimmed.empty() && std::filesystem::is_regular_file(trimmed, ignored)) {
    engine.ExecuteScriptFile(trimmed);
  } else {
    // The script goes in untrimmed, as a single entry.
    engine.ScriptLines() = {script};
    engine.ExecuteScript();
  }
  engine.Database().Close();
  return errors;
}

}  // namespace qvs

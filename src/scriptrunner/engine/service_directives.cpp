// ONLINE and SHUTDOWN through the service manager of the script's database, and BATCH START and
// BATCH EXECUTE.
#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/service.h"
#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

// The service manager of the server (or embedded engine) that holds the database, logged in with
// the connection's user and password.
fb::ServiceManager AttachServiceOf(const ScriptDatabase& database, const std::string& client_library) {
  fb::ConnectionParams login;
  for (const auto& line : database.Params()) {
    const fb::ConnectionParams item = fb::ConnectionParams::FromLines(line);
    for (const char* name : {"user_name", "password"}) {
      if (const auto value = item.Get(name)) {
        login.Set(name, *value);
      }
    }
  }
  const fb::DatabaseLocation location = fb::SplitDatabaseName(database.DatabaseName());
  return fb::ServiceManager::Attach(location.server, login, client_library);
}

}  // namespace

void TpFIBScript::DoShutdown(TScriptStatement& statement) {
  // The forced shutdown cuts the engine's own attachment as well: its open work is committed
  // before, else it would be lost without a word. RECONNECT after ONLINE attaches again.
  try {
    CommitWork(statement);
  } catch (const std::exception& failure) {
    Fail(statement, "SHUTDOWN", failure);
    return;
  }
  RunDatabaseService(statement, "SHUTDOWN", [](fb::ServiceManager& service, const std::string& path) {
    fb::ShutdownDatabase(service, path, fb::ShutdownMode::kLegacy, 0);
  });
}

void TpFIBScript::DoOnline(TScriptStatement& statement) {
  RunDatabaseService(statement, "ONLINE", [](fb::ServiceManager& service, const std::string& path) {
    fb::BringDatabaseOnline(service, path);
  });
}

bool TpFIBScript::RunDatabaseService(TScriptStatement& statement, const std::string& text,
                                     const DatabaseServiceCall& call) {
  ScriptDatabase& database = Database();
  if (database.DatabaseName().empty()) {
    Fail(statement, text, text + ": no database is named; CONNECT to it first");
    return false;
  }
  try {
    const std::string library = database.ClientLibrary().empty() ? client_library_ : database.ClientLibrary();
    fb::ServiceManager service = AttachServiceOf(database, library);
    call(service, fb::SplitDatabaseName(database.DatabaseName()).path);
    service.Detach();
  } catch (const std::exception& failure) {
    Fail(statement, text, failure);
    return false;
  }
  AfterExecute(statement, text, true);
  return true;
}

void TpFIBScript::DoBatchStart(TScriptStatement& statement) {
  batch_mode_ = true;
  batch_list_.clear();
  AfterExecute(statement, "BATCH START", true);
}

void TpFIBScript::DoBatchExecute(TScriptStatement& statement) {
  const std::string text = "BATCH EXECUTE";
  batch_mode_ = false;
  std::vector<std::string> batch = std::move(batch_list_);
  batch_list_.clear();
  if (batch.empty()) {
    Fail(statement, text, "BATCH EXECUTE: There are no statements to execute");
    return;
  }
  std::size_t done = 0;
  try {
    StartTransactionIfNeeded();
    for (const std::string& sql : batch) {
      keeper_.OwnTransaction().ExecuteImmediate(sql);
      keeper_.CountStatement();
      ++done;
    }
  } catch (const fb::Error& failure) {
    // The statements before the failing one ran and stay in the open transaction.
    const std::string where = "Statement " + std::to_string(done + 1) + " of " +
                              std::to_string(batch.size()) + " in the batch failed (" + std::to_string(done) +
                              " before it ran, not committed): ";
    Fail(statement, text,
         fb::Error(where + failure.what(), failure.GdsCodes(), failure.SqlCode(), failure.SqlState()));
    return;
  }
  AfterExecute(statement, text, true);
}

}  // namespace qvs

// ONLINE and SHUTDOWN through the service manager of the script's database, and BATCH START and
// BATCH EXECUTE.
#include <functional>

#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/service.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_routines.h"
#include "sql/sql_text.h"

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

using DatabaseServiceCall = std::function<void(fb::ServiceManager&, const std::string& database_path)>;

// Runs the call on the database's service manager; false when it failed (reported already).
bool RunDatabaseService(TpFIBScript& engine, TScriptStatement& statement, const std::string& text,
                        const DatabaseServiceCall& call) {
  ScriptDatabase& database = engine.Database();
  if (database.DatabaseName().empty()) {
    engine.Fail(statement, text, text + ": no database is named; CONNECT to it first");
    return false;
  }
  try {
    const std::string library =
        database.ClientLibrary().empty() ? engine.Settings().client_library : database.ClientLibrary();
    fb::ServiceManager service = AttachServiceOf(database, library);
    call(service, fb::SplitDatabaseName(database.DatabaseName()).path);
    service.Detach();
  } catch (const std::exception& failure) {
    engine.Fail(statement, text, failure);
    return false;
  }
  engine.AfterExecute(statement, text, true);
  return true;
}

}  // namespace

void DoShutdown(TpFIBScript& engine, TScriptStatement& statement) {
  // The forced shutdown cuts the engine's own attachment as well: its open work is committed
  // before, else it would be lost without a word. RECONNECT after ONLINE attaches again.
  try {
    engine.Keeper().CommitWork(statement);
  } catch (const std::exception& failure) {
    engine.Fail(statement, "SHUTDOWN", failure);
    return;
  }
  RunDatabaseService(engine, statement, "SHUTDOWN", [](fb::ServiceManager& service, const std::string& path) {
    fb::ShutdownDatabase(service, path, fb::ShutdownMode::kLegacy, 0);
  });
}

void DoOnline(TpFIBScript& engine, TScriptStatement& statement) {
  RunDatabaseService(engine, statement, "ONLINE", [](fb::ServiceManager& service, const std::string& path) {
    fb::BringDatabaseOnline(service, path);
  });
}

void DoBatchStart(TpFIBScript& engine, TScriptStatement& statement) {
  engine.Batch().active = true;
  engine.Batch().statements.clear();
  engine.AfterExecute(statement, "BATCH START", true);
}

void DoBatchExecute(TpFIBScript& engine, TScriptStatement& statement) {
  const std::string text = "BATCH EXECUTE";
  engine.Batch().active = false;
  std::vector<std::string> batch = std::move(engine.Batch().statements);
  engine.Batch().statements.clear();
  if (batch.empty()) {
    engine.Fail(statement, text, "BATCH EXECUTE: There are no statements to execute");
    return;
  }
  std::size_t done = 0;
  try {
    engine.Keeper().StartTransactionIfNeeded();
    for (const std::string& sql : batch) {
      engine.Keeper().OwnTransaction().ExecuteImmediate(sql);
      engine.Keeper().CountStatement();
      ++done;
    }
  } catch (const fb::Error& failure) {
    // The statements before the failing one ran and stay in the open transaction.
    const std::string where = "Statement " + std::to_string(done + 1) + " of " +
                              std::to_string(batch.size()) + " in the batch failed (" + std::to_string(done) +
                              " before it ran, not committed): ";
    engine.Fail(statement, text,
                fb::Error(where + failure.what(), failure.GdsCodes(), failure.SqlCode(), failure.SqlState()));
    return;
  }
  engine.AfterExecute(statement, text, true);
}

}  // namespace qvs

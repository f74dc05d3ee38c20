// ONLINE and SHUTDOWN through the service manager of the script's database, and BATCH START and
// BATCH EXECUTE.
#include <functional>

#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/service.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_context.h"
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
bool RunDatabaseService(StatementContext& context, const std::string& text, const DatabaseServiceCall& call) {
  TpFIBScript& engine = context.Engine();
  ScriptDatabase& database = context.Database();
  if (database.DatabaseName().empty()) {
    context.Fail(text, text + ": no database is named; CONNECT to it first");
    return false;
  }
  try {
    const std::string library =
        database.ClientLibrary().empty() ? engine.Settings().client_library : database.ClientLibrary();
    fb::ServiceManager service = AttachServiceOf(database, library);
    call(service, fb::SplitDatabaseName(database.DatabaseName()).path);
    service.Detach();
  } catch (const std::exception& failure) {
    context.Fail(text, failure);
    return false;
  }
  context.Succeeded(text);
  return true;
}

}  // namespace

void DoShutdown(StatementContext& context) {
  // The forced shutdown cuts the engine's own attachment as well: its open work is committed
  // before, else it would be lost without a word. RECONNECT after ONLINE attaches again.
  try {
    context.Commit();
  } catch (const std::exception& failure) {
    context.Fail("SHUTDOWN", failure);
    return;
  }
  RunDatabaseService(context, "SHUTDOWN", [](fb::ServiceManager& service, const std::string& path) {
    fb::ShutdownDatabase(service, path, fb::ShutdownMode::kLegacy, 0);
  });
}

void DoOnline(StatementContext& context) {
  RunDatabaseService(context, "ONLINE", [](fb::ServiceManager& service, const std::string& path) {
    fb::BringDatabaseOnline(service, path);
  });
}

void DoBatchStart(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  engine.Batch().active = true;
  engine.Batch().statements.clear();
  context.Succeeded("BATCH START");
}

void DoBatchExecute(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  const std::string text = "BATCH EXECUTE";
  engine.Batch().active = false;
  std::vector<std::string> batch = std::move(engine.Batch().statements);
  engine.Batch().statements.clear();
  if (batch.empty()) {
    context.Fail(text, "BATCH EXECUTE: There are no statements to execute");
    return;
  }
  std::size_t done = 0;
  try {
    fb::Transaction& transaction = context.Transaction();
    for (const std::string& sql : batch) {
      transaction.ExecuteImmediate(sql);
      context.CountStatement();
      ++done;
    }
  } catch (const fb::Error& failure) {
    // The statements before the failing one ran and stay in the open transaction.
    const std::string where = "Statement " + std::to_string(done + 1) + " of " +
                              std::to_string(batch.size()) + " in the batch failed (" + std::to_string(done) +
                              " before it ran, not committed): ";
    context.Fail(
        text, fb::Error(where + failure.what(), failure.GdsCodes(), failure.SqlCode(), failure.SqlState()));
    return;
  }
  context.Succeeded(text);
}

}  // namespace qvs

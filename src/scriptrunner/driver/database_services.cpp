/*
 * Supplies the runner with functions that connect an engine, load its state file and read the
 * first uncommitted position.
 */
#include "scriptrunner/driver/database_services.h"

namespace qvs {

void ConnectEngine(const ConnectionSettings& settings, TpFIBScript& engine) {
  // The old connection is closed before its settings change; the version steps come after Open
  // because they concern the server just connected.
  engine.CloseDatabase();
  ScriptDatabase& database = engine.Database();
  database.SetDatabaseName(settings.database_name);
  database.Params() = settings.params;
  database.SetClientLibrary(settings.client_library);
  database.SetSqlDialect(settings.sql_dialect);
  database.Open();
  engine.DetectServerVersion();
  engine.CheckVersionHistory();
}

RunnerServices DatabaseServices() {
  RunnerServices services;
  services.connect = ConnectEngine;
  services.load_state = [](TpFIBScript& engine, const std::string& state_file) {
    // LoadStateFile takes no name, so it is set first.
    engine.SetStateFileName(state_file);
    return engine.LoadStateFile();
  };
  services.first_uncommitted_position = [](const TpFIBScript& engine) {
    return engine.StateData().FirstUncommitedPos;
  };
  return services;
}

}  // namespace qvs

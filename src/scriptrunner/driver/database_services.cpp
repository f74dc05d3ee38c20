#include "scriptrunner/driver/database_services.h"

namespace qvs {

void ConnectEngine(const ConnectionSettings& settings, TpFIBScript& engine) {
  engine.CloseDatabase();
  ScriptDatabase& database = engine.Database();
  database.SetDatabaseName(settings.database_name);
  database.Params() = settings.params;
  database.SetClientLibrary(settings.client_library);
  database.SetSqlDialect(settings.sql_dialect);
  database.Open();
}

RunnerServices DatabaseServices() {
  RunnerServices services;
  services.connect = ConnectEngine;
  return services;
}

}  // namespace qvs

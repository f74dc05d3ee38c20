/*
 * Supplies the runner's services on top of a script engine: connecting, loading the state file,
 * finding the resume position, protecting and restoring scripts. Connecting closes the old
 * database, applies the settings, opens, and only then asks the server for its version.
 */
#include "scriptrunner/driver/runner_database.h"

#include "scriptrunner/engine/reading/script_protection.h"

namespace qvs {

void ConnectEngine(const ConnectionSettings& settings, TpFIBScript& engine) {
  engine.Keeper().CloseDatabase();
  ScriptDatabase& database = engine.Database();
  database.SetDatabaseName(settings.database_name);
  database.Params() = settings.params;
  database.SetClientLibrary(settings.client_library);
  database.SetSqlDialect(settings.sql_dialect);
  database.SetConnectTimeout(engine.Settings().connect_timeout_seconds);
  database.Open();
  engine.DetectServerVersion();
  engine.Keeper().CheckVersionHistory();
}

RunnerServices DatabaseServices() {
  RunnerServices services;
  services.connect = ConnectEngine;
  services.load_state = [](TpFIBScript& engine, const std::string& state_file,
                           const std::string& script_file) {
    // Both names must be set before Load, which takes no arguments.
    engine.Keeper().StateFile().SetName(state_file);
    engine.Keeper().StateFile().SetScriptFile(script_file);
    return engine.Keeper().StateFile().Load();
  };
  services.first_uncommitted_position = [](const TpFIBScript& engine) {
    return engine.Keeper().StateFile().Data().FirstUncommitedPos;
  };
  services.encrypt = EncryptScriptFile;
  services.decrypt = [](const std::string& script, const std::string& output, const std::string& password) {
    bool password_used = false;
    // The lambda returns true whenever this call returns, so a failure can reach the runner only
    // as an exception.
    DecryptScriptFile(script, output, password_used, password);
    return true;
  };
  return services;
}

}  // namespace qvs

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/settings/ini_file.h"

namespace common {

// What a program is given before it opens the database: the defaults installed beside the programs,
// settings.ini, the command line and the environment, applied in that order.
struct TStartOptions {
  std::string database_name;
  // Credentials in their stored (obfuscated) form, as settings.ini holds them.
  std::string stored_username;
  std::string stored_password;
  // Overrides from the environment, in the clear; empty when not given.
  std::string env_username;
  std::string env_password;
  std::string auth_token;
  std::string subst_ip;
  bool show_db_info = false;
  bool gen_default_config = false;
  int app_log_level = 2;
  std::string syslog_host;
  int syslog_port = 514;
};

// The file beside the programs that holds the default database name. It holds no login: every
// workstation has its own, in settings.ini or the environment, and no program carries a password.
inline constexpr const char* kDefaultsFileName = "tornel-defaults.ini";
inline constexpr const char* kSettingsFileName = "settings.ini";
inline constexpr const char* kDefaultDatabaseName = "localhost:tornel";

// Options with the defaults of `defaults_file` (section "database": name, and the credentials an
// older installation may still keep there); a missing file leaves the credentials empty.
TStartOptions DefaultStartOptions(const std::filesystem::path& defaults_file);

// Section "database" (name, username, password) and "syslog" (host, port) of settings.ini.
void ApplySettingsIni(TStartOptions& options, const base::IniFile& ini);

// name=value switches; names are case-sensitive, unknown ones ignored, a later one wins.
void ApplyCommandLine(TStartOptions& options, const std::vector<std::string>& arguments);

// Reads TORNEL_SUBSTIP, TORNEL_DBUSER, TORNEL_DBPASS and TORNEL_TOKEN, then removes the last three
// from the process environment so that no child process inherits them. With a client library
// bundled beside the program, FIREBIRD and FIREBIRD_MSG are set to that folder (with its trailing
// slash); otherwise they are left to the system's installation.
void TakeEnvironment(TStartOptions& options, const std::optional<std::filesystem::path>& bundled_client_dir);

// The environment override when given, else the stored form decoded.
std::string DatabaseUserName(const TStartOptions& options);
std::string DatabasePassword(const TStartOptions& options);

// Writes the database section of settings.ini (credentials in their stored form, on one line
// each), creating or replacing the file with mode 0600; other sections and lines are kept.
void WriteDatabaseSettings(const std::filesystem::path& settings_file, const std::string& database_name,
                           const std::string& username, const std::string& password);

// The folder for the files a program writes (logs, exports): `program_dir` when it is a writable
// folder, else $XDG_DATA_HOME (or ~/.local/share) + "/tornel/" + the program's code name, created
// when missing.
std::filesystem::path ProgramDataDir(const std::filesystem::path& program_dir,
                                     const std::string& app_code_name);

// Decimal integer with an optional sign; `fallback` for anything else.
int ParseIntOr(const std::string& text, int fallback);

}  // namespace common

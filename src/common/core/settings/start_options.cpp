/*
 * Gathers a program's start options from several sources and writes the database part back to the
 * settings file. The steps do not call each other: the caller runs them in order on one
 * TStartOptions, and a later source overwrites what an earlier one left. Login values from the
 * environment are the exception, kept in fields of their own and chosen over the stored ones only
 * when the user name or password is asked for.
 */
#include "common/core/settings/start_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <system_error>

#include "base/files/private_dir.h"
#include "base/files/trailing_slash.h"
#include "base/text/codepage.h"
#include "common/core/settings/credential_codec.h"
#include "common/core/text/string_utils.h"

namespace common {
namespace {

// settings.ini is an ANSI file.
constexpr const char* kIniCodePage = "CP1251";

std::string TakeVariable(const char* name, bool remove) {
  const char* value = std::getenv(name);
  // The text is copied before the variable is removed, since the pointer from getenv may not
  // outlive unsetenv. An unset variable and an empty one both give "".
  std::string result = value != nullptr ? value : "";
  if (remove) {
    unsetenv(name);
  }
  return result;
}

// A bare switch counts as on: "showdbinfo" and "showdbinfo=true" give true, while "showdbinfo=1"
// gives false.
bool SwitchValue(const std::string& value) {
  return value.empty() || value == "true";
}

std::string OneLine(std::string stored) {
  std::string out;
  for (const char c : stored) {
    if (c != '\r' && c != '\n') {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// from_chars takes a minus but no plus, so a leading plus is skipped. The test that parsing
// reached the end rejects "514x"; empty text, a lone "+" and values outside int also give the
// fallback.
int ParseIntOr(const std::string& text, int fallback) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last) {
    return fallback;
  }
  return value;
}

std::filesystem::path ProgramDataDir(const std::filesystem::path& program_dir,
                                     const std::string& app_code_name) {
  std::error_code error;
  // The error_code overload turns a missing or unreachable folder into false instead of an
  // exception, and the search goes on with the user's own folders.
  if (std::filesystem::is_directory(program_dir, error) && ::access(program_dir.c_str(), W_OK) == 0) {
    return program_dir;
  }
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored, as it would depend on the current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    // A guessable name in the shared temporary folder: only a folder of this user's own will do.
    const std::filesystem::path own =
        std::filesystem::temp_directory_path() / ("tornel-" + std::to_string(::getuid()));
    ::base::EnsurePrivateDir(own);
    const std::filesystem::path dir = own / app_code_name;
    std::filesystem::create_directories(dir);
    return dir;
  }
  const std::filesystem::path dir = base / "tornel" / app_code_name;
  // An existing folder is fine here; one that cannot be created raises filesystem_error, so the
  // caller gets no path to a missing folder.
  std::filesystem::create_directories(dir);
  return dir;
}

TStartOptions DefaultStartOptions(const std::filesystem::path& defaults_file) {
  TStartOptions options;
  options.database_name = kDefaultDatabaseName;
  std::error_code error;
  if (std::filesystem::is_regular_file(defaults_file, error)) {
    const base::IniFile defaults(defaults_file, kIniCodePage);
    options.database_name = defaults.ReadString("database", "name", options.database_name);
    options.stored_username = defaults.ReadString("database", "username", "");
    options.stored_password = defaults.ReadString("database", "password", "");
  }
  return options;
}

// Each read passes the present value as its fallback, so a key absent from the file keeps what the
// defaults set.
void ApplySettingsIni(TStartOptions& options, const base::IniFile& ini) {
  options.database_name = ini.ReadString("database", "name", options.database_name);
  options.stored_username = ini.ReadString("database", "username", options.stored_username);
  options.stored_password = ini.ReadString("database", "password", options.stored_password);
  options.syslog_host = ini.ReadString("syslog", "host", options.syslog_host);
  options.syslog_port = ini.ReadInteger("syslog", "port", options.syslog_port);
}

void ApplyCommandLine(TStartOptions& options, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // Only the first equals sign separates, so "dbname=host:a=b" gives the value "host:a=b".
    // Without one, substr takes the whole argument as the name and the value is empty.
    const auto eq = argument.find('=');
    const std::string name = argument.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : argument.substr(eq + 1);
    if (name == "dbname") {
      options.database_name = Dequote(value);
    } else if (name == "showdbinfo") {
      options.show_db_info = SwitchValue(value);
    } else if (name == "genconfig") {
      options.gen_default_config = SwitchValue(value);
    } else if (name == "loglevel") {
      options.app_log_level = ParseIntOr(value, 2);
    } else if (name == "sysloghost") {
      options.syslog_host = Dequote(value);
    } else if (name == "syslogport") {
      // An unreadable number sets the standard port, not the one held so far: with 1514 from
      // settings.ini, "syslogport=abc" gives 514. The log level above falls back to 2 in the same
      // way.
      options.syslog_port = ParseIntOr(value, 514);
    }
  }
}

// Changes the process environment, which must not happen while another thread reads it, so it
// belongs in startup before threads exist. A second call would find the login variables gone and
// overwrite their fields with "".
void TakeEnvironment(TStartOptions& options, const std::optional<std::filesystem::path>& bundled_client_dir) {
  options.subst_ip = TakeVariable("TORNEL_SUBSTIP", false);
  options.env_username = TakeVariable("TORNEL_DBUSER", true);
  options.env_password = TakeVariable("TORNEL_DBPASS", true);
  options.auth_token = TakeVariable("TORNEL_TOKEN", true);
  if (bundled_client_dir) {
    const std::string dir = base::IncludeTrailingSlash(bundled_client_dir->string());
    // The last argument makes setenv replace a value inherited from the parent process.
    setenv("FIREBIRD", dir.c_str(), 1);
    setenv("FIREBIRD_MSG", dir.c_str(), 1);
  }
}

// The override is in the clear and must not pass through the decoder. User name and password are
// chosen separately, so one may come from the environment and the other from the stored form.
std::string DatabaseUserName(const TStartOptions& options) {
  return !options.env_username.empty() ? options.env_username
                                       : DecodeStoredCredential(options.stored_username);
}

std::string DatabasePassword(const TStartOptions& options) {
  return !options.env_password.empty() ? options.env_password
                                       : DecodeStoredCredential(options.stored_password);
}

// Builds the complete new text first, writes it to a temporary file beside the target and renames
// that over it. A reader sees either the old file or the new one, and a failed write leaves the
// old one in place.
void WriteDatabaseSettings(const std::filesystem::path& settings_file, const std::string& database_name,
                           const std::string& username, const std::string& password) {
  base::IniFile ini(settings_file, kIniCodePage);
  ini.WriteString("database", "name", database_name);
  // One line each: a line break inside a value would cut it short when read back.
  ini.WriteString("database", "username", OneLine(EncodeStoredCredential(username)));
  ini.WriteString("database", "password", OneLine(EncodeStoredCredential(password)));
  const std::string bytes = base::FromUtf8(ini.ToText(), kIniCodePage);

  std::filesystem::path temporary = settings_file;
  temporary += ".tmp";
  // A leftover from an interrupted run would make the exclusive open below fail.
  std::filesystem::remove(temporary);
  // O_EXCL refuses any existing entry, a symbolic link included, and the mode keeps other users
  // out from the moment the file exists.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw base::IniFileError("cannot write " + settings_file.string());
  }
  // The mode is set explicitly since the umask may have narrowed it differently.
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  // write may take only part of the data: if 60 of 100 bytes went out, the next round continues at
  // byte 60. A result of zero or less ends the loop as a failure.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    done += ok ? static_cast<std::size_t>(n) : 0;
  }
  // close stands first in the expression so that the descriptor is released even after a failed
  // write; its own result counts because it can report a late write error.
  ok = ::close(fd) == 0 && ok;
  std::error_code error;
  if (ok) {
    std::filesystem::rename(temporary, settings_file, error);
  }
  if (!ok || error) {
    // The condition has already been evaluated, so error can be reused here, and a failed removal
    // does not hide the exception that follows.
    std::filesystem::remove(temporary, error);
    throw base::IniFileError("cannot write " + settings_file.string());
  }
}

}  // namespace common

/*
 * Gathers the start options in layers and routes log text. ReadConfiguration has to come before
 * OpenLog, which takes the log level and syslog target from the options. TakeHostSyslog needs the
 * log already open when it has a host to apply.
 */
#include "common/ui/host/program_place.h"

#include <optional>
#include <system_error>

#include "base/settings/ini_file.h"

namespace common {

// Text written before OpenLog is dropped.
void TProgramPlace::WriteToLog(const std::string& text, int level) {
  if (log_) {
    log_->WriteToLog(text, level);
  }
}

void TProgramPlace::LogNotInThisProgram(std::string_view what) {
  WriteToLog(std::string(what) + " has no window in this program; nothing opens", LogLevel::kNormal);
}

void TProgramPlace::ReadConfiguration() {
  options_ = DefaultStartOptions(place_.program_dir / kDefaultsFileName);
  std::error_code error;
  // With the error_code overload a missing or inaccessible file gives false, not an exception, and
  // the defaults stand.
  if (std::filesystem::is_regular_file(IniFileName(), error)) {
    ApplySettingsIni(options_, base::IniFile(IniFileName(), "CP1251"));
  }
  ApplyCommandLine(options_, place_.arguments);
  TakeEnvironment(options_, BundledClientLibrary().empty()
                                ? std::nullopt
                                : std::optional<std::filesystem::path>(place_.program_dir));
}

std::string TProgramPlace::BundledClientLibrary() const {
  const std::filesystem::path library = place_.program_dir / "libfbclient.so.2";
  std::error_code error;
  return std::filesystem::is_regular_file(library, error) ? library.string() : std::string();
}

void TProgramPlace::OpenLog(const std::string& app_code_name) {
  // A data folder given at the start is kept; only an empty one is derived.
  if (place_.data_dir.empty()) {
    place_.data_dir = ProgramDataDir(place_.program_dir, app_code_name);
  }
  log_ = std::make_unique<TAppLog>(app_code_name, place_.data_dir);
  log_->SetAppLogLevel(options_.app_log_level);
  if (!options_.syslog_host.empty()) {
    log_->SetSyslog(options_.syslog_host, options_.syslog_port);
  }
}

void TProgramPlace::TakeHostSyslog(const std::string& host, int port) {
  // A target from the start options wins over the host block's.
  if (!options_.syslog_host.empty()) {
    return;
  }
  options_.syslog_host = host;
  options_.syslog_port = port;
  if (!options_.syslog_host.empty()) {
    log_->SetSyslog(options_.syslog_host, options_.syslog_port);
  }
}

}  // namespace common

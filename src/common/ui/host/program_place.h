#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/program/app_log.h"
#include "common/core/program/start_place.h"
#include "common/core/settings/start_options.h"
#include "common/core/shop/shop_codes.h"

namespace common {

// Where a program lives and writes, how it was started, and its log: the part of the main window
// that the start-up fills first and every other part writes through.
class TProgramPlace {
 public:
  using TStartPlace = common::TStartPlace;

  const TStartOptions& options() const { return options_; }
  const std::string& AuthToken() const { return options_.auth_token; }
  const std::string& SubstIP() const { return options_.subst_ip; }
  bool ShowDBInfo() const { return options_.show_db_info; }
  bool GenDefaultConfig() const { return options_.gen_default_config; }
  // A run nobody watches (genconfig): failures go to stderr and the log, never to a message box.
  bool BatchMode() const { return options_.gen_default_config; }
  std::filesystem::path IniFileName() const { return place_.program_dir / kSettingsFileName; }
  const std::filesystem::path& ProgramDir() const { return place_.program_dir; }
  const std::filesystem::path& DataDir() const { return place_.data_dir; }

  void WriteToLog(const std::string& text, int level);
  void WriteToLog(const std::string& text, LogLevel level) { WriteToLog(text, CodeOf(level)); }
  // A menu entry or button whose window or dialog this program does not have: logged, nothing opens.
  void LogNotInThisProgram(std::string_view what);
  TAppLog* AppGlobalLog() const { return log_.get(); }

 protected:
  explicit TProgramPlace(TStartPlace place) : place_(std::move(place)) {}
  ~TProgramPlace() = default;
  TProgramPlace(const TProgramPlace&) = delete;
  TProgramPlace& operator=(const TProgramPlace&) = delete;

  // The defaults file, then settings.ini, the command line and the environment.
  void ReadConfiguration();
  // A client library beside the program wins over the system's; empty when there is none.
  std::string BundledClientLibrary() const;
  // Opens the log of the program in its data folder, at the configured level and syslog target.
  void OpenLog(const std::string& app_code_name);
  // The host block names a syslog target when the start options gave none.
  void TakeHostSyslog(const std::string& host, int port);
  const std::vector<std::string>& Arguments() const { return place_.arguments; }

 private:
  TStartPlace place_;
  TStartOptions options_;
  std::unique_ptr<TAppLog> log_;
};

}  // namespace common

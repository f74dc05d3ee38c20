#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/settings/log_level.h"
#include "common/core/program/abort.h"
#include "common/core/program/syslog_sender.h"

namespace common {

// The program's log: one file per run in `<folder>/logs`, named by the code name and the local
// time of the first line ("tarvo202403051407.log"), lines "mmdd hh:nn:ss.zzz<TAB>level<TAB>text"
// with CR LF in CP1251, and a copy of each line to syslog when a host is set.
// Levels: 0 most important, 1 normal operation, 2 details, 3 debugging.
class TAppLog {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  TAppLog(std::string app_code_name, std::filesystem::path folder);
  ~TAppLog();
  TAppLog(const TAppLog&) = delete;
  TAppLog& operator=(const TAppLog&) = delete;

  // The highest level that is written (2 unless set).
  int AppLogLevel() const { return app_log_level_; }
  void SetAppLogLevel(int level) { app_log_level_ = level; }

  // An empty host means no syslog.
  const std::string& SyslogHost() const { return syslog_host_; }
  int SyslogPort() const { return syslog_port_; }
  void SetSyslog(std::string host, int port = 514);

  // Shows the message when a line cannot be written (the program goes on).
  void SetShowMessage(ShowMessageFn show_message) { show_message_ = std::move(show_message); }
  // Time source of the lines and the file name.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // Called on the queuing thread after a line was queued, so that the main thread can be woken
  // to call ProcessQueued. Set it before other threads log.
  void SetQueueNotify(std::function<void()> notify) { notify_ = std::move(notify); }

  // Main thread only.
  void WriteToLog(std::string_view text, int log_level);
  void WriteToLog(std::string_view text, base::LogLevel log_level) { WriteToLog(text, static_cast<int>(log_level)); }
  // Any thread: queues a level-1 line for the main thread; the order of queued lines is kept.
  void ThreadSafeWriteToLog(std::string text);
  // Main thread: writes the queued lines.
  void ProcessQueued();

  // The file of this run; empty until the first line is written.
  const std::filesystem::path& FileName() const { return file_name_; }

 private:
  void WriteLine(std::string_view text, int log_level, std::chrono::system_clock::time_point now);
  void OpenFile(std::chrono::system_clock::time_point now);

  std::string app_code_name_;
  std::filesystem::path folder_;
  int app_log_level_ = 2;
  std::string syslog_host_;
  int syslog_port_ = 514;
  std::unique_ptr<SyslogSender> syslog_;
  ShowMessageFn show_message_;
  Clock clock_;
  std::function<void()> notify_;
  std::filesystem::path file_name_;
  int file_ = -1;
  std::mutex queue_mutex_;
  std::deque<std::string> queue_;
};

// UTF-8 text in CP1251; characters the code page lacks (and malformed bytes) become "?".
std::string ToAnsiLossy(std::string_view utf8);

}  // namespace common

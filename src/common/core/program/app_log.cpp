/*
 * Writes log lines to a file opened on the first line and copies them to syslog when a sender is
 * set. Other threads only append to a queue guarded by queue_mutex_; ProcessQueued passes those
 * lines to WriteToLog on the main thread, which alone touches the file and the settings.
 * WriteToLog filters by level and takes the time once, then WriteLine formats, converts and writes
 * the line.
 */
#include "common/core/program/app_log.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <typeinfo>

#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "common/core/shop/shop_codes.h"

namespace common {

namespace {

std::tm LocalTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

// The second modulo keeps the result within 0 to 999 for times before the epoch too: -1 ms gives
// -1, then 999.
int Milliseconds(std::chrono::system_clock::time_point time) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  return static_cast<int>(((since_epoch.count() % 1000) + 1000) % 1000);
}

// typeid on the reference yields the class actually thrown, not std::exception. The demangled text
// is allocated with malloc, hence std::free as deleter; if demangling fails, the raw name is
// returned.
std::string ClassName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

// write may take only part of the bytes, so the loop goes on from where it stopped; an interrupted
// call is repeated and other errors are thrown.
void WriteAll(int file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "write to the log file");
    }
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

// Tries the whole text first, which is enough for most lines. Only when that fails does it convert
// character by character, so one unsuitable character costs one "?" and its neighbours survive.
std::string ToAnsiLossy(std::string_view utf8) {
  try {
    return base::FromUtf8(utf8, base::kAnsiCodePage);
  } catch (const base::CodePageError&) {
    std::string out;
    for (const char32_t c : base::DecodeUtf8(utf8)) {
      try {
        out += base::FromUtf8(base::EncodeUtf8(std::u32string(1, c)), base::kAnsiCodePage);
      } catch (const base::CodePageError&) {
        out.push_back('?');
      }
    }
    return out;
  }
}

TAppLog::TAppLog(std::string app_code_name, std::filesystem::path folder)
    : app_code_name_(std::move(app_code_name)),
      folder_(std::move(folder)),
      clock_([] { return std::chrono::system_clock::now(); }) {}

TAppLog::~TAppLog() {
  if (file_ >= 0)
    ::close(file_);
}

// The old sender is dropped first; with an empty host syslog_ stays null, which is what WriteToLog
// tests.
void TAppLog::SetSyslog(std::string host, int port) {
  syslog_host_ = std::move(host);
  syslog_port_ = port;
  syslog_.reset();
  if (!syslog_host_.empty())
    syslog_ = std::make_unique<SyslogSender>(syslog_host_, syslog_port_);
}

void TAppLog::WriteToLog(std::string_view text, int log_level) {
  // A higher number is less important: with the limit at 2, levels 0 to 2 pass and 3 is dropped.
  if (app_log_level_ < log_level)
    return;
  const auto now = clock_();
  if (syslog_)
    syslog_->Send(SyslogSeverity(log_level), app_code_name_, text, now);
  try {
    WriteLine(text, log_level, now);
  } catch (const std::exception& error) {
    if (show_message_) {
      show_message_("При спробі запису в лог сталась помилка " + ClassName(error) + "\r\n" + error.what());
    }
  }
}

void TAppLog::ThreadSafeWriteToLog(std::string text) {
  {
    const std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(text));
  }
  // Called after the lock is released, so the callback may itself reach the queue without blocking
  // on it.
  if (notify_)
    notify_();
}

// Takes the whole queue in one swap and writes outside the lock, so queuing threads do not wait
// for the disk. Lines queued meanwhile stay for the next call. A line carries the time it is
// written, not the time it was queued.
void TAppLog::ProcessQueued() {
  std::deque<std::string> lines;
  {
    const std::lock_guard lock(queue_mutex_);
    lines.swap(queue_);
  }
  for (const std::string& line : lines)
    WriteToLog(line, base::LogLevel::kNormal);
}

void TAppLog::OpenFile(std::chrono::system_clock::time_point now) {
  const std::filesystem::path logs = folder_ / "logs";
  std::filesystem::create_directories(logs);
  // The lines tell what the workers did: for the program's own user only, also where an earlier
  // version left the folder open (a folder of someone else's stays as it is).
  ::chmod(logs.c_str(), 0700);
  const std::tm local = LocalTime(now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  const std::filesystem::path name = logs / (app_code_name_ + stamp + ".log");
  // Appending keeps a second run started within the same minute in the same file.
  const int file = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0)
    throw std::system_error(errno, std::generic_category(), "open " + name.string());
  ::fchmod(file, 0600);
  // Set only once the open has succeeded: after a failure file_ stays -1 and the next line tries
  // again.
  file_ = file;
  file_name_ = name;
}

void TAppLog::WriteLine(std::string_view text, int log_level, std::chrono::system_clock::time_point now) {
  if (file_ < 0)
    OpenFile(now);
  const std::tm local = LocalTime(now);
  char stamp[80];
  // Month, day, time, milliseconds and level, as in "0305 14:07:09.042", a tab, "1" and a tab.
  std::snprintf(stamp, sizeof stamp, "%02d%02d %02d:%02d:%02d.%03d\t%d\t", local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, Milliseconds(now), log_level);
  std::string line = stamp;
  line.append(text).append("\r\n");
  WriteAll(file_, ToAnsiLossy(line));
}

}  // namespace common

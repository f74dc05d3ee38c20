#include "scriptrunner/driver/runner_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace qvs {
namespace {

// The log's file, never reached through a symbolic link: whatever a link points at is not the
// user's log. A new log is its owner's only: it holds the statements of the script, and whatever
// they carry. created tells whether the file was made now.
// Only a regular file is a log: a FIFO without a reader would block the start, a device never
// keeps what is written.
int OpenLogFile(const std::string& file_name, bool overwrite, bool& created) {
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(file_name.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    // Truncated only once known to be a regular file.
    fd = ::open(file_name.c_str(), kFlags | (overwrite ? 0 : O_APPEND));
  }
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return -1;
  }
  if (fd >= 0 &&
      (::fcntl(fd, F_SETFL, overwrite ? 0 : O_APPEND) != 0 || (overwrite && ::ftruncate(fd, 0) != 0))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void RunnerOutput::WriteLogText(std::string_view text, bool force) {
  if (!settings_.silent || force) {
    WriteConsole(text);
  }
  WriteLog(text);
}

void RunnerOutput::WriteLogLine(std::string_view text, bool force) {
  if (!settings_.silent || force) {
    WriteConsole(std::string(text) + '\n');
  }
  WriteLog(text);
  WriteLog("\r\n");
}

void RunnerOutput::WriteConsoleLine(std::string_view text) {
  WriteConsole(std::string(text) + '\n');
}

void RunnerOutput::WriteConsole(std::string_view text) {
  if (console_failed_) {
    return;
  }
  errno = 0;
  console_ << text;
  console_.flush();
  if (!console_) {
    console_failed_ = true;
    NoteWriteFailure("the console (standard output)", errno);
  }
}

void RunnerOutput::WriteLog(std::string_view text) {
  if (!log_ || log_failed_) {
    return;
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), log_.get()) != text.size() || std::fflush(log_.get()) != 0) {
    log_failed_ = true;
    NoteWriteFailure("the log file " + log_name_, errno);
  }
}

void RunnerOutput::NoteWriteFailure(const std::string& what, int error) {
  if (write_failed_) {
    return;
  }
  write_failed_ = true;
  write_failure_ = "Cannot write to " + what + (error != 0 ? ": " + std::string(std::strerror(error)) : "");
  // Standard error may still reach the user where the console cannot or does not show the error.
  if (console_failed_ || settings_.silent) {
    std::fprintf(stderr, "%s\n", write_failure_.c_str());
  }
}

std::string RunnerOutput::TakeWriteFailure() {
  return std::exchange(write_failure_, {});
}

void RunnerOutput::CloseLog() {
  log_fd_.store(-1);
  log_.reset();
}

void RunnerOutput::WriteLastWords(std::string_view text) {
  const std::string line = "\n" + std::string(text) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) {
    // the log below may still take it
  }
  if (const int fd = log_fd_.load(); fd >= 0) {
    const std::string log_line = "\r\n" + std::string(text) + "\r\n";
    if (::write(fd, log_line.data(), log_line.size()) < 0) {
      // nothing is left to say it to
    }
  }
}

bool RunnerOutput::OpenLog(const std::string& file_name, bool overwrite) {
  bool created = false;
  const int fd = OpenLogFile(file_name, overwrite, created);
  if (fd < 0) {
    return false;
  }
  log_.reset(::fdopen(fd, "a"));
  if (!log_) {
    ::close(fd);
    return false;
  }
  log_name_ = file_name;
  log_fd_.store(fd);
  if (!overwrite && !created) {
    WriteLog(std::string(80, '=') + "\r\n\r\n\r\n\r\n");
  }
  return true;
}

}  // namespace qvs

#include "scriptrunner/driver/runner_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    console_ << text;
    console_.flush();
  }
  WriteLog(text);
}

void RunnerOutput::WriteLogLine(std::string_view text, bool force) {
  if (!settings_.silent || force) {
    console_ << text << '\n';
    console_.flush();
  }
  WriteLog(text);
  WriteLog("\r\n");
}

void RunnerOutput::WriteConsoleLine(std::string_view text) {
  console_ << text << '\n';
  console_.flush();
}

void RunnerOutput::WriteLog(std::string_view text) {
  if (log_) {
    std::fwrite(text.data(), 1, text.size(), log_.get());
    std::fflush(log_.get());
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
  if (!overwrite && !created) {
    WriteLog(std::string(80, '=') + "\r\n\r\n\r\n\r\n");
  }
  return true;
}

}  // namespace qvs

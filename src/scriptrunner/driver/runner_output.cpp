#include "scriptrunner/driver/runner_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace qvs {

void RunnerOutput::WriteLogText(std::string_view text, bool force) {
  if (!settings_.silent || force) {
    console_ << text;
    console_.flush();
  }
  if (log_.is_open()) {
    log_ << text;
    log_.flush();
  }
}

void RunnerOutput::WriteLogLine(std::string_view text, bool force) {
  if (!settings_.silent || force) {
    console_ << text << '\n';
    console_.flush();
  }
  if (log_.is_open()) {
    log_ << text << "\r\n";
    log_.flush();
  }
}

void RunnerOutput::WriteConsoleLine(std::string_view text) {
  console_ << text << '\n';
  console_.flush();
}

bool RunnerOutput::OpenLog(const std::string& file_name, bool overwrite) {
  std::error_code error;
  const bool append = !overwrite && std::filesystem::exists(file_name, error);
  // A new log is its owner's only: it holds the statements of the script, and whatever they carry.
  if (const int fd = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
    ::close(fd);
  }
  log_.open(file_name, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!log_.is_open()) {
    return false;
  }
  if (append) {
    log_ << std::string(80, '=') << "\r\n\r\n\r\n\r\n";
    log_.flush();
  }
  return true;
}

}  // namespace qvs

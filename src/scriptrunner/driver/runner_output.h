#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "scriptrunner/driver/run_settings.h"

namespace qvs {

// The runner's console and log. Console text is UTF-8 as it stands; log lines end with CR LF.
class RunnerOutput {
 public:
  RunnerOutput(std::ostream& console, const RunSettings& settings) : console_(console), settings_(settings) {}

  // Writes to the console unless silent (always when forced) and to the log when one is open.
  void WriteLogText(std::string_view text, bool force = false);
  // The same as a whole line.
  void WriteLogLine(std::string_view text, bool force = false);
  // A line for the console only, also in silent mode (banner, usage, advanced progress).
  void WriteConsoleLine(std::string_view text);

  // Opens the log: anew when overwriting, else appended behind a separator when it exists.
  // False when the file cannot be opened or created, and when the name is a symbolic link.
  bool OpenLog(const std::string& file_name, bool overwrite);
  bool LogOpen() const { return log_ != nullptr; }
  void CloseLog();

  // The first write that failed (a full disk, the file size limit, a console whose reader has
  // gone), once, in words for an error; empty when none has, or when it was taken already.
  std::string TakeWriteFailure();
  bool WriteFailed() const { return write_failed_; }

  // A line for a process that ends at once, written from another thread: straight to standard
  // output and the log's file, past the buffers of both.
  void WriteLastWords(std::string_view text);

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void WriteLog(std::string_view text);
  void WriteConsole(std::string_view text);
  void NoteWriteFailure(const std::string& what, int error);

  std::ostream& console_;
  const RunSettings& settings_;
  std::unique_ptr<std::FILE, FileCloser> log_;
  std::string log_name_;
  std::atomic<int> log_fd_{-1};
  bool console_failed_ = false;
  bool log_failed_ = false;
  bool write_failed_ = false;
  std::string write_failure_;
};

}  // namespace qvs

#pragma once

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
  void CloseLog() { log_.reset(); }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void WriteLog(std::string_view text);

  std::ostream& console_;
  const RunSettings& settings_;
  std::unique_ptr<std::FILE, FileCloser> log_;
};

}  // namespace qvs

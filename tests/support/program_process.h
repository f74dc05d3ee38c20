#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_database.h"

namespace testsupport {

// One of the built GUI programs run as its own process, on the offscreen platform, from a program
// folder of its own (a link to the binary and the defaults file beside it), so that its logs and
// settings stay apart from every other run.
class ProgramProcess {
 public:
  // program: the name of the executable in the build's bin folder ("tarvo").
  explicit ProgramProcess(std::string program);
  // Any executable, run from a folder the caller keeps, so that runs one after another share its
  // logs and settings (a workstation started again).
  ProgramProcess(std::filesystem::path executable, std::filesystem::path folder);
  // A process still running is killed.
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // Added to the environment the process inherits (the test's own plus QT_QPA_PLATFORM=offscreen).
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }

  void Start(const std::vector<std::string>& arguments);
  pid_t pid() const { return pid_; }
  void Signal(int signal_number) const;
  // Waits until a line of the log holds `text`; false when the time ran out or the process ended.
  bool WaitForLog(std::string_view text, std::chrono::milliseconds timeout);
  // The exit code (128 + the signal for a process ended by one) once it ends within `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

  // Every log file of the program folder as UTF-8, and what the process wrote to stdout and stderr.
  std::string LogText() const;
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  std::filesystem::path executable_;
  std::optional<TempDir> own_folder_;
  std::filesystem::path folder_;
  std::map<std::string, std::string> env_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace testsupport

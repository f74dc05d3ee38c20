#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

struct RunTimes {
  double wall = 0;     // seconds from start to end
  double cpu = 0;      // seconds of user and system time the process took
  double peak_mb = 0;  // the process's largest resident memory
};

// Runs a program as a whole process with its output discarded (its errors too unless
// `keep_errors`), in `folder` when one is given; returns the times it took and throws when it fails.
inline RunTimes TimedRunTimes(const std::vector<std::string>& command, bool keep_errors = true,
                              const std::filesystem::path& folder = {}) {
  std::vector<char*> argv;
  for (const auto& argument : command) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("cannot start " + command.front());
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    if (!keep_errors) {
      dup2(null, STDERR_FILENO);
    }
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(command.front() + " failed (status " + std::to_string(status) + ")");
  }
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return {took.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
          static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The same, the wall time alone.
inline double TimedRun(const std::vector<std::string>& command, bool keep_errors = true,
                       const std::filesystem::path& folder = {}) {
  return TimedRunTimes(command, keep_errors, folder).wall;
}

}  // namespace bench

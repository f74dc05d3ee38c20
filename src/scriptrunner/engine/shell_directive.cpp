// SHELL runs a command through /bin/sh -c; DISPLAY hands a file name to the host program.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <regex>
#include <thread>

#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/toolbox/sql_text.h"

extern char** environ;

namespace qvs {
namespace {

// The error output kept for the report; the rest is read and dropped so the child never blocks.
constexpr std::size_t kErrorTextLimit = 10000;

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_.data(), O_CLOEXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe");
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
  std::array<int, 2> fds_{-1, -1};
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

struct ShellResult {
  bool started = false;
  std::string error_text;
};

pid_t Spawn(const std::string& command, posix_spawn_file_actions_t* actions) {
  // The child gets the standard streams only, not the engine's database and output files.
  posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
  // One shell, given the command as a single argument: nothing is quoted or split on the way.
  std::string shell = "/bin/sh";
  std::string flag = "-c";
  std::string text = command;
  char* argv[] = {shell.data(), flag.data(), text.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", actions, nullptr, argv, environ) != 0) {
    return -1;
  }
  return pid;
}

// Reads both pipes until they close, keeping the start of the error output.
std::string Drain(Pipe& output, Pipe& error) {
  std::string error_text;
  std::array<pollfd, 2> fds{{{output.Read(), POLLIN, 0}, {error.Read(), POLLIN, 0}}};
  std::array<char, 65536> buffer{};
  int open = 2;
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      const ssize_t read = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (read > 0) {
        if (i == 1 && error_text.size() < kErrorTextLimit) {
          error_text.append(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(read),
                                                                 kErrorTextLimit - error_text.size()));
        }
      } else if (read == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return error_text;
}

ShellResult RunShell(const std::string& command, bool wait) {
  ShellResult result;
  if (!wait) {
    SpawnActions actions;
    const pid_t pid = Spawn(command, actions.get());
    result.started = pid > 0;
    if (result.started) {
      // Someone has to collect the child when it ends, or it stays behind as a zombie.
      std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
    return result;
  }
  Pipe output;
  Pipe error;
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), output.Write(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), error.Write(), STDERR_FILENO);
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const pid_t pid = Spawn(command, actions.get());
  output.CloseWrite();
  error.CloseWrite();
  if (pid <= 0) {
    return result;
  }
  result.started = true;
  result.error_text = Drain(output, error);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

std::string TextAfter(const std::string& text, const char* pattern) {
  const std::regex lead(pattern, std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  return std::regex_search(text, match, lead) ? Trim(match.suffix().str()) : Trim(text);
}

}  // namespace

void TpFIBScript::DoShell(TScriptStatement& statement) {
  std::string command = TextAfter(GetStatementText(true), R"(^[\x01-\x20]*SHELL(?:[\x01-\x20]+|$))");
  static const std::regex no_wait(R"([\x01-\x20]+NOWAIT$)", std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  const bool wait = !std::regex_search(command, match, no_wait);
  if (!wait) {
    command = Trim(match.prefix().str());
  }
  ShellResult result;
  try {
    result = RunShell(command, wait);
  } catch (const std::exception&) {
    result.started = false;  // a failed start is a failed statement, not a script error
  }
  if (!result.error_text.empty()) {
    EScriptError error(&statement, {}, 0, command, result.error_text);
    HandleError(error, false);
  }
  AfterExecute(statement, command, result.started);
}

void TpFIBScript::DoDisplay(TScriptStatement& statement) {
  if (!events_.OnDisplay) {
    return;
  }
  const std::string name = TextAfter(GetStatementText(true), R"(^[\x01-\x20]*DISPLAY(?:[\x01-\x20]+|$))");
  bool handled = false;
  events_.OnDisplay(*this, statement, DequoteAny(name), handled);
}

}  // namespace qvs

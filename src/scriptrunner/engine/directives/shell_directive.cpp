// SHELL runs a command through /bin/sh -c; DISPLAY hands a file name to the host program.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <functional>
#include <regex>

#include "base/process/child_process.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_context.h"
#include "sql/sql_text.h"

extern char** environ;

namespace qvs {

using base::Pipe;
using base::ReapInBackground;
using base::SpawnActions;
using base::SpawnAttributes;
namespace {

// The error output kept for the report; the rest is read and dropped so the child never blocks.
constexpr std::size_t kErrorTextLimit = 10000;

struct ShellResult {
  bool started = false;
  int status = 0;  // as waitpid gives it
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
  // The shell takes termination signals as usual (this process blocks them), in a process group of
  // its own that a stop request ends as a whole.
  SpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);  // group 0: one of its own
  pid_t pid = 0;
  const int error = posix_spawn(&pid, "/bin/sh", actions, attributes.get(), argv, environ);
  return error == 0 ? pid : -1;
}

// Reads what is in the pipes, keeping the start of the error output; waits at most timeout_ms for
// something to arrive. False once both pipes are closed.
bool DrainOnce(std::array<pollfd, 2>& fds, std::string& error_text, int timeout_ms) {
  if (fds[0].fd < 0 && fds[1].fd < 0) {
    return false;
  }
  const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  if (ready <= 0) {
    return ready == 0 || errno == EINTR;
  }
  std::array<char, 65536> buffer{};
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
    }
  }
  return true;
}

// Reads both pipes until the shell has ended. A child it left running in the background may hold the
// pipes open for long; what the shell wrote is read, and the command is done when the shell is.
void DrainUntilExit(Pipe& output, Pipe& error, pid_t pid, ShellResult& result,
                    const std::function<int()>& stop_signal) {
  std::array<pollfd, 2> fds{{{output.Read(), POLLIN, 0}, {error.Read(), POLLIN, 0}}};
  bool ended_by_us = false;
  for (;;) {
    if (!ended_by_us && stop_signal && stop_signal() != 0) {
      ::kill(-pid, SIGTERM);
      ended_by_us = true;
    }
    const bool open = DrainOnce(fds, result.error_text, 100);
    const pid_t ended = ::waitpid(pid, &result.status, open ? WNOHANG : 0);
    if (ended == pid || (ended < 0 && errno != EINTR)) {
      break;
    }
  }
  // What the shell wrote before it ended is in the pipes already; a background child that goes on
  // writing is not waited for.
  for (int round = 0;
       round < 16 && DrainOnce(fds, result.error_text, 0) && (fds[0].revents != 0 || fds[1].revents != 0);
       ++round) {
  }
}

ShellResult RunShell(const std::string& command, bool wait, const std::function<int()>& stop_signal) {
  ShellResult result;
  if (!wait) {
    SpawnActions actions;
    const pid_t pid = Spawn(command, actions.get());
    result.started = pid > 0;
    if (result.started) {
      ReapInBackground(pid);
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
  DrainUntilExit(output, error, pid, result, stop_signal);
  return result;
}

// Empty for a shell that ended with status 0.
std::string ExitFailure(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status) == 0
               ? std::string()
               : "The command ended with exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "The command was ended by signal " + std::to_string(WTERMSIG(status));
  }
  return {};
}

std::string TextAfter(const std::string& text, const char* pattern) {
  const std::regex lead(pattern, std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  return std::regex_search(text, match, lead) ? base::Trim(match.suffix().str()) : base::Trim(text);
}

}  // namespace

void DoShell(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  // The text as written: "--" and "/*" belong to the command.
  std::string command = TextAfter(context.Text(false), R"(^[\x01-\x20]*SHELL(?:[\x01-\x20]+|$))");
  static const std::regex no_wait(R"([\x01-\x20]+NOWAIT$)", std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  const bool wait = !std::regex_search(command, match, no_wait);
  if (!wait) {
    command = base::Trim(match.prefix().str());
  }
  ShellResult result;
  try {
    result = RunShell(command, wait, engine.Hooks().stop_signal);
  } catch (const std::exception&) {
    result.started = false;  // a failed start is a failed statement, not a script error
  }
  const std::string exit_failure = result.started ? ExitFailure(result.status) : std::string();
  if (!result.error_text.empty() || !exit_failure.empty()) {
    std::string message = result.error_text;
    if (!exit_failure.empty()) {
      message += (message.empty() || message.back() == '\n' ? "" : "\n") + exit_failure;
    }
    EScriptError error(&statement, {}, 0, command, message);
    context.Report(error);
  }
  engine.AfterExecute(statement, command, result.started && exit_failure.empty());
}

void DoDisplay(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  if (!engine.Events().OnDisplay) {
    return;
  }
  const std::string name = TextAfter(context.Text(true), R"(^[\x01-\x20]*DISPLAY(?:[\x01-\x20]+|$))");
  bool handled = false;
  engine.Events().OnDisplay(engine, statement, DequoteAny(name), handled);
}

}  // namespace qvs

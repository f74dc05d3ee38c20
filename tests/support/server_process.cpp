/*
 * Starts a server as a child process and learns its ports from the first line it prints into a
 * pipe. The constructor returns only when at least one port was read, so the port accessors have a
 * value to give. Stop ends and reaps the child, both for the destructor and for a start that
 * failed halfway.
 */
#include "server_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

ServerProcess::ServerProcess(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  // The server reports its ports once it listens, however long a loaded machine takes; the minute
  // only guards against one that never does.
  std::string line;
  pollfd waiting{pipe_fds[0], POLLIN, 0};
  char c = 0;
  // Reading one byte at a time stops right at the line end; a timeout, end of input or an error
  // ends the loop too.
  while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, 60000) > 0 &&
         ::read(pipe_fds[0], &c, 1) == 1) {
    line += c;
  }
  ::close(pipe_fds[0]);
  std::istringstream numbers(line);
  // A line "5000 5001" gives two ports; reading stops at the first thing that is not a number.
  for (int port = 0; numbers >> port;) {
    ports_.push_back(port);
  }
  if (ports_.empty() || ports_.front() <= 0) {
    // The destructor does not run when the constructor throws, so the child is ended here.
    Stop();
    throw std::runtime_error("the server " + argv.back() + " reported no port");
  }
}

ServerProcess::~ServerProcess() {
  Stop();
}

void ServerProcess::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second call do nothing.
    pid_ = -1;
  }
}

std::vector<std::string> LoopbackServerCommand(const std::string& kind, const std::string& argument) {
  std::vector<std::string> argv = {
      "/usr/bin/python3", std::string(TORNEL_SOURCE_DIR) + "/tests/fakes/net/loopback_servers.py", kind};
  if (!argument.empty()) {
    argv.push_back(argument);
  }
  return argv;
}

}  // namespace testsupport

#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A loopback server run as a child process for one test: it is started with `argv` and prints its
// port (or its ports, separated by blanks) on the first line of its output; the server is ended when this
// goes. Raises when the server does not report a port within ten seconds.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& argv);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return ports_.front(); }
  const std::vector<int>& ports() const { return ports_; }

 private:
  void Stop();

  pid_t pid_ = -1;
  std::vector<int> ports_;
};

// The loopback servers of tests/fakes/net, run by Debian's Python (it has the server packages
// that scripts/setup installs).
std::vector<std::string> LoopbackServerCommand(const std::string& kind, const std::string& argument = {});

}  // namespace testsupport

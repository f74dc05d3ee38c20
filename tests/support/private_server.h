#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "temp_database.h"

namespace testsupport {

// A loopback Firebird server of this process alone (scripts/fbserver in a folder of its own), for a
// program that runs outside ctest's fixtures, such as a benchmark; stopped when this goes.
class PrivateServer {
 public:
  PrivateServer();
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  const ServerInfo& info() const { return info_; }
  // The server's process, for a test that stops it (SIGSTOP) as a hung server would be.
  pid_t pid() const;
  // A new database in the server's folder: a copy of `file`, to be reached through Address().
  std::string AddDatabase(const std::filesystem::path& file, const std::string& name) const;

 private:
  TempDir folder_;
  ServerInfo info_;
};

}  // namespace testsupport

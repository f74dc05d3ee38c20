#pragma once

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

 private:
  TempDir folder_;
  ServerInfo info_;
};

}  // namespace testsupport

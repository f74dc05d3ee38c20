#pragma once

#include <ctime>

namespace qvs {

// SIGTERM and SIGINT as a request to stop the run. Both are blocked in every thread and read when the
// engine asks between statements: the embedded engine's own handlers would otherwise take them and
// cut the connection under a script that goes on (with -N, up to its last SHELL command).
class TerminationWatch {
 public:
  // Blocks the signals in the calling thread, which must be the main thread before any other exists.
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // The first signal received so far, or 0.
  int Received();

 private:
  int fd_ = -1;
  int received_ = 0;
  timespec last_read_{};  // of the coarse monotonic clock
};

}  // namespace qvs

#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace qvs {

// SIGTERM and SIGINT as a request to stop the run. Both are blocked in every thread and taken by a
// watcher thread of their own; the engine asks between statements: the embedded engine's own
// handlers would otherwise take them and cut the connection under a script that goes on (with -N,
// up to its last SHELL command). They stay blocked until the process ends: a second signal let
// through at the end would start the client library's own shutdown on a thread of its own while
// the process tears the library down.
class TerminationWatch {
 public:
  // Blocks the signals in the calling thread, which must be the main thread before any other exists.
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // The first signal received so far, or 0. Asked between every two statements of a block's tight
  // loop, so it reads a flag and nothing else.
  int Received() const { return received_.load(std::memory_order_relaxed); }
  // Called on the watcher's thread when the first signal comes, e.g. to cancel the statement that
  // runs; set to empty before what it uses goes.
  void SetOnSignal(std::function<void()> on_signal);

 private:
  void Watch();

  std::mutex on_signal_mutex_;
  std::function<void()> on_signal_;

  int signal_fd_ = -1;
  int wake_fd_ = -1;  // written by the destructor to end the watcher
  std::atomic<int> received_{0};
  std::thread watcher_;
};

}  // namespace qvs

#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace qvs {

// SIGTERM, SIGINT and SIGHUP as a request to stop the run. All three are blocked in every thread
// and taken by a watcher thread of their own; the engine asks between statements: the embedded
// engine's own handlers would otherwise take them and cut the connection under a script that goes
// on (with -N, up to its last SHELL command). They stay blocked until the process ends: a second
// signal let through at the end would start the client library's own shutdown on a thread of its
// own while the process tears the library down.
//
// A stop is bounded: a server that no longer answers (hung, stopped, cut off by the network) would
// hold the cancel, the rollback and the detach for as long as it is silent. When the process has
// not ended within the stop time-out of the signal, the watcher says so and ends it.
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
  // Called on a thread of its own when the first signal comes, e.g. to cancel the statement that
  // runs; set to empty before what it uses goes (which waits for a call under way).
  void SetOnSignal(std::function<void()> on_signal);
  // How long the process may take to end after the signal (5 s unless set), counted from the signal.
  void SetStopTimeout(std::chrono::milliseconds timeout);
  // Called with the signal on the watcher's thread when that time has passed, just before the
  // process ends; set to another before what it uses goes.
  void SetLastWords(std::function<void(int signal)> last_words);

 private:
  void Watch();
  void Cancel();
  [[noreturn]] void GiveUp(int signal);

  std::mutex on_signal_mutex_;
  std::function<void()> on_signal_;
  std::mutex stop_timeout_mutex_;
  std::chrono::milliseconds stop_timeout_{std::chrono::seconds(5)};
  std::function<void(int)> last_words_;

  int signal_fd_ = -1;
  int wake_fd_ = -1;  // written by the destructor to end the watcher and the canceller
  std::atomic<int> received_{0};
  std::thread canceller_;  // runs the signal's cancel, which a silent server may hold for good
  std::thread watcher_;
};

}  // namespace qvs

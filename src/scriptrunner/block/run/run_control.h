#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace qvs {

// Ends the run when its interval passes without a restart. The countdown runs on a thread of its
// own, so a run stuck in a long statement is ended too.
class TKillTimer {
 public:
  using Action = std::function<void()>;
  // The default action asks the process to terminate (SIGTERM), as a service manager would.
  explicit TKillTimer(Action on_expiry = {});
  ~TKillTimer();
  TKillTimer(const TKillTimer&) = delete;
  TKillTimer& operator=(const TKillTimer&) = delete;

  // Starts the countdown anew.
  void Start(std::chrono::milliseconds interval);
  void Stop();
  bool Running() const;

 private:
  void Run();

  Action on_expiry_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  bool closing_ = false;
  std::thread thread_;  // started on first use
};

// What the blocks of one run share besides their global variables: the kill timer and the feature
// switches.
class TRunControl {
 public:
  static constexpr int kFirstFeature = -100;
  static constexpr int kLastFeature = 4000;

  TRunControl() { switches_.fill(1); }

  TKillTimer& KillTimer() { return kill_timer_; }

  // Id 0 switches every feature; ids outside the range are ignored.
  void SetFeature(int id, bool on);
  bool FeatureOn(int id) const;

 private:
  TKillTimer kill_timer_;
  std::array<std::uint8_t, kLastFeature - kFirstFeature + 1> switches_{};
};

}  // namespace qvs

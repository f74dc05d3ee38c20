/*
 * Runs a restartable countdown on its own thread and keeps an array of feature switches. Start,
 * Stop and the destructor change the timer's state under the mutex and then notify; Run wakes,
 * looks at that state again and decides whether to sleep, wait for the deadline or leave.
 */
#include "scriptrunner/block/run/run_control.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace qvs {

TKillTimer::TKillTimer(Action on_expiry) : on_expiry_(std::move(on_expiry)) {
  if (!on_expiry_) {
    // To the process, not this thread: the program blocks SIGTERM in every thread and reads it
    // from the process's pending set, where raise() from here would never arrive.
    on_expiry_ = [] { kill(getpid(), SIGTERM); };
  }
}

// Joins the timer thread, so it must not be called from the expiry action, which runs on that
// thread.
TKillTimer::~TKillTimer() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void TKillTimer::Start(std::chrono::milliseconds interval) {
  {
    const std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + interval;
    armed_ = true;
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { Run(); });
    }
  }
  changed_.notify_all();
}

void TKillTimer::Stop() {
  {
    const std::lock_guard lock(mutex_);
    armed_ = false;
  }
  changed_.notify_all();
}

bool TKillTimer::Running() const {
  const std::lock_guard lock(mutex_);
  return armed_;
}

void TKillTimer::Run() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    if (!armed_) {
      // Wakes on Start or on closing; the loop then tests both flags again.
      changed_.wait(lock);
    } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
               std::chrono::steady_clock::now() >= deadline_) {
      // Disarmed first so that one Start fires once. The action runs without the lock, so it may
      // itself call Start, Stop or Running.
      armed_ = false;
      lock.unlock();
      on_expiry_();
      lock.lock();
    }
  }
}

void TRunControl::SetFeature(int id, bool on) {
  // Tested first because 0 also lies inside the range. Elsewhere the slot is the distance from
  // kFirstFeature: -100 is slot 0, 4000 is slot 4100.
  if (id == 0) {
    switches_.fill(on ? 1 : 0);
  } else if (id >= kFirstFeature && id <= kLastFeature) {
    switches_[static_cast<std::size_t>(id - kFirstFeature)] = on ? 1 : 0;
  }
}

bool TRunControl::FeatureOn(int id) const {
  return id >= kFirstFeature && id <= kLastFeature &&
         switches_[static_cast<std::size_t>(id - kFirstFeature)] != 0;
}

}  // namespace qvs

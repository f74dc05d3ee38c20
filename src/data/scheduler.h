#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace data {

// Runs a task later on the thread that owns the datasets. The GUI plugs its event-loop timer in;
// tests and console programs drive a ManualScheduler. It must outlive the datasets that use it.
class Scheduler {
 public:
  using TaskId = std::uint64_t;
  virtual ~Scheduler() = default;
  virtual TaskId Schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Unknown or finished ids are ignored.
  virtual void Cancel(TaskId id) = 0;
};

// A scheduler with its own clock that moves only when told to.
class ManualScheduler : public Scheduler {
 public:
  TaskId Schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
  void Cancel(TaskId id) override;

  // Moves the clock and runs the tasks that fall due, in time order.
  void Advance(std::chrono::milliseconds step);
  std::size_t Pending() const { return tasks_.size(); }

 private:
  struct Task {
    std::chrono::milliseconds due;
    std::function<void()> run;
  };
  std::chrono::milliseconds now_{0};
  TaskId next_ = 1;
  std::map<TaskId, Task> tasks_;
};

}  // namespace data

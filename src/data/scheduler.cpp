/*
 * Keeps tasks by id and runs them on the caller's thread, earliest first, as Advance moves the
 * clock.
 */
#include "data/scheduler.h"

namespace data {

Scheduler::TaskId ManualScheduler::Schedule(std::chrono::milliseconds delay, std::function<void()> task) {
  const TaskId id = next_++;
  tasks_.emplace(id, Task{now_ + delay, std::move(task)});
  return id;
}

void ManualScheduler::Cancel(TaskId id) {
  tasks_.erase(id);
}

void ManualScheduler::Advance(std::chrono::milliseconds step) {
  const auto target = now_ + step;
  for (;;) {
    auto next = tasks_.end();
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
      // On equal times the lower id, scheduled earlier, goes first.
      if (it->second.due <= target && (next == tasks_.end() || it->second.due < next->second.due)) {
        next = it;
      }
    }
    if (next == tasks_.end()) {
      break;
    }
    now_ = next->second.due;
    // Removed before it runs, so the task may schedule or cancel others; one newly due by the
    // target still runs in this call.
    auto run = std::move(next->second.run);
    tasks_.erase(next);
    run();
  }
  now_ = target;
}

}  // namespace data

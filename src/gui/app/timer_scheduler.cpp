/*
 * Gives each delayed task its own single-shot QTimer, kept under an increasing id until it fires
 * or is cancelled.
 */
#include "gui/app/timer_scheduler.h"

#include <QTimer>

namespace gui {

data::Scheduler::TaskId TimerScheduler::Schedule(std::chrono::milliseconds delay,
                                                 std::function<void()> task) {
  const TaskId id = next_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timers_.emplace(id, timer);
  connect(timer, &QTimer::timeout, this, [this, id, task = std::move(task)] {
    // The entry goes before the task runs, so the task may schedule again; deleteLater keeps the
    // timer and this closure alive meanwhile.
    Cancel(id);
    task();
  });
  timer->start(delay);
  return id;
}

void TimerScheduler::Cancel(TaskId id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) {
    return;
  }
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace gui

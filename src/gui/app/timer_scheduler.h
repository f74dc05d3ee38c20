#pragma once

#include <QObject>
#include <map>

#include "data/scheduler.h"

class QTimer;

namespace gui {

// Runs dataset tasks (the delayed reopen of a detail) from the Qt event loop.
class TimerScheduler : public QObject, public data::Scheduler {
  Q_OBJECT

 public:
  explicit TimerScheduler(QObject* parent = nullptr) : QObject(parent) {}

  TaskId Schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
  void Cancel(TaskId id) override;

 private:
  TaskId next_ = 1;
  std::map<TaskId, QTimer*> timers_;
};

}  // namespace gui

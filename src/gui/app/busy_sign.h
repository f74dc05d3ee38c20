#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "fb/call_watch.h"

namespace gui {

class StatusBar;

// The sign that the program waits on its database. The window thread also runs the statements, so
// while one runs nothing is drawn and the clicks and keys of the user pile up. Once the calls have
// kept the thread from its events longer than `after`, the wait cursor and a status-bar message
// naming the work show at the next call's start or end (at the first call of a work named by
// BusyWork, since a single call may be the long one); when the thread is back at its events the sign
// goes and the input made meanwhile is dropped, so that no click lands on a control minutes after it
// was meant for another. The application drops it (Application::notify) before any filter sees it:
// a form's hot keys and the wedge scanner preview keys through filters of their own.
class BusySign final : public QObject, public fb::CallWatch {
  Q_OBJECT
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kAfter{1000};
  // Window-system input converted after the thread is back may still be from the wait: it comes
  // within a few turns of the event loop, well before a user can react to the sign going.
  static constexpr std::chrono::milliseconds kStaleInputGrace{250};

  // `window_work` names the work when no BusyWork does: the window it runs for, say.
  explicit BusySign(StatusBar* status_bar, std::chrono::milliseconds after = kAfter,
                    std::chrono::milliseconds grace = kStaleInputGrace);
  void SetWindowWork(std::function<QString()> window_work) { window_work_ = std::move(window_work); }
  ~BusySign() override;
  BusySign(const BusySign&) = delete;
  BusySign& operator=(const BusySign&) = delete;

  void CallStarted() override;
  void CallEnded() override;

  // The work the message names; the innermost of nested ones counts (see BusyWork).
  void PushWork(QString name);
  void PopWork();
  // The status-bar message for the current work.
  QString Message() const;
  // From any thread: a call is under way.
  bool InCall() const { return in_call_.load(std::memory_order_acquire); }
  // Calls have run since the thread was last at its events.
  bool Working() const { return working_; }
  // Input made now reaches the windows: no long work is under way nor just ended.
  bool TakesInput() const { return !DropsInput(); }
  // The user's input delivered now is from the wait, or the moments after it, and goes nowhere.
  bool DropsInput() const { return DropsInput(Clock::now()); }
  // Input that can have waited out a work: the window system's, and the shortcuts the program
  // dispatches for its keys. Keys the program sends itself are made when it sends them (a scanner
  // giving on the keys it held from before the wait); those it sends on for a stale key never come,
  // since the stale key goes no further than the application.
  static bool IsUserInput(const QEvent& event);
  // From the application: it dropped `event` as stale. A press is said once a work, in the status
  // bar when the sign has gone, so that a key or a scan of the wait is not lost without a word.
  void InputDropped(const QEvent& event);

 private:
  bool Overdue(Clock::time_point now) const;
  bool DropsInput(Clock::time_point now) const;
  void ShowWhenDue();
  void Show();
  void EndWork();
  void DropPostedInput() const;

  QPointer<StatusBar> status_bar_;
  std::chrono::milliseconds after_;
  std::chrono::milliseconds grace_;
  std::vector<QString> works_;
  std::function<QString()> window_work_;
  bool working_ = false;  // calls ran since the thread was last at its events
  Clock::time_point work_started_;
  bool shown_ = false;
  QString saved_message_;
  QString shown_message_;
  Clock::time_point drop_until_;  // stale window-system input still on its way after a long work
  bool press_dropped_ = false;    // a press of the current or last long work went nowhere
  std::atomic<bool> in_call_{false};
};

// Names a work known to take a while (a report, a document filled by the server): the busy sign
// shows from its first call. A null sign does nothing.
class BusyWork {
 public:
  BusyWork(BusySign* sign, QString name) : sign_(sign) {
    if (sign_ != nullptr) {
      sign_->PushWork(std::move(name));
    }
  }
  ~BusyWork() {
    if (sign_ != nullptr) {
      sign_->PopWork();
    }
  }
  BusyWork(const BusyWork&) = delete;
  BusyWork& operator=(const BusyWork&) = delete;

 private:
  BusySign* sign_;
};

}  // namespace gui

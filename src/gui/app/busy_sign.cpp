#include "gui/app/busy_sign.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "gui/app/application.h"
#include "gui/app/status_bar.h"

namespace gui {
namespace {

constexpr QEvent::Type kInputTypes[] = {
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::MouseMove,
    QEvent::Wheel,
    QEvent::KeyPress,
    QEvent::KeyRelease,
    QEvent::ShortcutOverride,
    QEvent::Shortcut,
    QEvent::TouchBegin,
    QEvent::TouchUpdate,
    QEvent::TouchEnd,
    QEvent::TabletPress,
    QEvent::TabletRelease,
    QEvent::ContextMenu,
};

QString DroppedInputMessage() {
  return QStringLiteral("Введене під час очікування не прийнято: повторіть, будь ласка.");
}

bool IsInput(QEvent::Type type) {
  for (const QEvent::Type input : kInputTypes) {
    if (type == input) {
      return true;
    }
  }
  return false;
}

void PaintWindows() {
  // The thread goes back to the database, not to its events, which would paint what a menu or a
  // dialog that just closed covered: paint what is due and put the whole window on the screen again
  // (a repaint alone leaves out the children whose drawing has not changed).
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) {
      continue;
    }
    window->repaint();
    // One shown meanwhile and not yet on the screen has nothing drawn to put there.
    QWindow* handle = window->windowHandle();
    QBackingStore* store = window->backingStore();
    if (store != nullptr && handle != nullptr && handle->isExposed()) {
      store->flush(QRegion(window->rect()), handle);
    }
  }
}

}  // namespace

BusySign::BusySign(StatusBar* status_bar, std::chrono::milliseconds after, std::chrono::milliseconds grace)
    : status_bar_(status_bar), after_(after), grace_(grace) {
  if (Application* app = Application::Instance()) {
    app->WatchInput(this);
  }
}

BusySign::~BusySign() {
  if (Application* app = Application::Instance()) {
    app->UnwatchInput(this);
  }
  if (shown_ && QGuiApplication::overrideCursor() != nullptr) {
    QGuiApplication::restoreOverrideCursor();
  }
}

void BusySign::CallStarted() {
  in_call_.store(true, std::memory_order_release);
  // Without an event loop (tests, batch runs drive the windows) no input piles up and nothing is
  // drawn: there is no one to tell.
  if (!working_ && thread()->loopLevel() == 0) {
    return;
  }
  if (!working_) {
    working_ = true;
    work_started_ = Clock::now();
    press_dropped_ = false;
    // Runs once the thread is back at its events, which ends the work.
    QMetaObject::invokeMethod(
        this, [this] { EndWork(); }, Qt::QueuedConnection);
  }
  ShowWhenDue();
}

void BusySign::CallEnded() {
  in_call_.store(false, std::memory_order_release);
  ShowWhenDue();
}

bool BusySign::Overdue(Clock::time_point now) const {
  return working_ && now - work_started_ >= after_;
}

void BusySign::ShowWhenDue() {
  // A named work is known to be long: shown at its first call, which may be the one that waits.
  if (!shown_ && working_ && (!works_.empty() || Overdue(Clock::now()))) {
    Show();
  }
}

void BusySign::Show() {
  shown_ = true;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  if (status_bar_ != nullptr) {
    saved_message_ = status_bar_->PanelText(StatusBar::kMessagePanel);
    shown_message_ = Message();
    status_bar_->SetPanelText(StatusBar::kMessagePanel, shown_message_);
  }
  PaintWindows();
}

void BusySign::EndWork() {
  const Clock::time_point now = Clock::now();
  const bool long_work = shown_ || Overdue(now);
  working_ = false;
  if (long_work) {
    DropPostedInput();
    drop_until_ = now + grace_;
  }
  if (shown_) {
    shown_ = false;
    QGuiApplication::restoreOverrideCursor();
    // A message the program put up meanwhile stays.
    if (status_bar_ != nullptr && status_bar_->PanelText(StatusBar::kMessagePanel) == shown_message_) {
      status_bar_->SetPanelText(StatusBar::kMessagePanel,
                                press_dropped_ ? DroppedInputMessage() : saved_message_);
    }
    saved_message_.clear();
  }
}

void BusySign::DropPostedInput() const {
  for (const QEvent::Type type : kInputTypes) {
    QCoreApplication::removePostedEvents(nullptr, type);
  }
}

bool BusySign::DropsInput(Clock::time_point now) const {
  return shown_ || Overdue(now) || now < drop_until_;
}

void BusySign::InputDropped(const QEvent& event) {
  const QEvent::Type type = event.type();
  const bool press = type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                     type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin ||
                     type == QEvent::TabletPress;
  if (!press || press_dropped_) {
    return;
  }
  press_dropped_ = true;
  // While the sign shows, its going says it.
  if (!shown_ && status_bar_ != nullptr) {
    status_bar_->SetPanelText(StatusBar::kMessagePanel, DroppedInputMessage());
  }
}

bool BusySign::IsUserInput(const QEvent& event) {
  const QEvent::Type type = event.type();
  return IsInput(type) && (event.spontaneous() || type == QEvent::Shortcut);
}

void BusySign::PushWork(QString name) {
  works_.push_back(std::move(name));
  if (shown_ && status_bar_ != nullptr &&
      status_bar_->PanelText(StatusBar::kMessagePanel) == shown_message_) {
    shown_message_ = Message();
    status_bar_->SetPanelText(StatusBar::kMessagePanel, shown_message_);
    // The event loop does not run before the wait ends: the new name is painted now or never.
    PaintWindows();
  }
}

void BusySign::PopWork() {
  if (!works_.empty()) {
    works_.pop_back();
  }
}

QString BusySign::Message() const {
  QString work = works_.empty() ? QString() : works_.back();
  if (work.isEmpty() && window_work_) {
    work = window_work_();
  }
  if (work.isEmpty()) {
    work = QStringLiteral("запит до бази даних");
  }
  return QStringLiteral("Зачекайте, будь ласка: %1…").arg(work);
}

}  // namespace gui

#include "cashdesk/sale/lines/wedge_scanner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "gui/app/application.h"
#include "gui/keys/focus_chain.h"

namespace cashdesk {
namespace {

bool IsCodeCharacter(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    return false;
  }
  const QString text = key.text();
  return text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace();
}

}  // namespace

TWedgeScanner::TWedgeScanner(QWidget* window, std::function<void(const QString& code)> scanned)
    : window_(window), scanned_(std::move(scanned)) {
  gap_.setSingleShot(true);
  gap_.setInterval(kGapMs * 2);
  connect(&gap_, &QTimer::timeout, this, [this] { GapOver(); });
  qApp->installEventFilter(this);
}

TWedgeScanner::~TWedgeScanner() {
  qApp->removeEventFilter(this);
}

bool TWedgeScanner::Watches(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || (widget != window_ && !window_->isAncestorOf(widget))) {
    return false;
  }
  // A dialog over the window reads the scanner through the service, not here.
  return QApplication::activeModalWidget() == nullptr && !gui::IsEditBox(*widget);
}

qint64 TWedgeScanner::GapBefore(const QKeyEvent& key) const {
  const unsigned long stamp = key.timestamp();
  if (stamp != 0 && last_stamp_ != 0) {
    // The window system's clock is 32-bit and wraps.
    return static_cast<quint32>(stamp - last_stamp_);
  }
  // Keys the program sends carry no stamp: they are made when delivered.
  return since_last_.elapsed();
}

bool TWedgeScanner::FollowsDroppedKey(const QKeyEvent& key) {
  const gui::Application* app = gui::Application::Instance();
  const unsigned long dropped = app != nullptr ? app->LastDroppedKeyStamp() : 0;
  return key.timestamp() != 0 && dropped != 0 && static_cast<quint32>(key.timestamp() - dropped) <= kGapMs;
}

bool TWedgeScanner::eventFilter(QObject* watched, QEvent* event) {
  if (replaying_ || event->type() != QEvent::KeyPress || !Watches(watched)) {
    return false;
  }
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
    if (buffer_.isEmpty()) {
      return false;
    }
    gap_.stop();
    if (rest_of_dropped_) {
      Drop();
      return true;
    }
    const bool scan = fast_ && GapBefore(key) <= kGapMs && buffer_.size() >= kMinLength;
    if (!scan) {
      Replay();
      return false;
    }
    const QString code = buffer_;
    buffer_.clear();
    target_.clear();
    scanned_(code);
    return true;
  }
  if (!IsCodeCharacter(key)) {
    Replay();
    return false;
  }
  if (buffer_.isEmpty()) {
    fast_ = true;
    rest_of_dropped_ = FollowsDroppedKey(key);
    target_ = qobject_cast<QWidget*>(watched);
  } else if (GapBefore(key) > kGapMs) {
    fast_ = false;
  }
  buffer_ += key.text();
  Held(key);
  return true;
}

void TWedgeScanner::Held(const QKeyEvent& key) {
  last_stamp_ = key.timestamp();
  since_last_.start();
  StartGap();
}

void TWedgeScanner::StartGap() {
  gap_started_.start();
  gap_.start();
}

void TWedgeScanner::GapOver() {
  // Ran out late: the thread was kept from its events, and keys typed meanwhile may still wait in
  // the queue behind this timer. They come within the next turns.
  if (gap_started_.elapsed() > gap_.interval() + kGapMs) {
    StartGap();
    return;
  }
  Replay();
}

void TWedgeScanner::Drop() {
  gap_.stop();
  buffer_.clear();
  target_.clear();
  rest_of_dropped_ = false;
}

void TWedgeScanner::Replay() {
  if (rest_of_dropped_) {
    // Stale as the keys before it were.
    Drop();
    return;
  }
  gap_.stop();
  const QString typed = buffer_;
  buffer_.clear();
  QWidget* target = target_;
  target_.clear();
  if (typed.isEmpty() || target == nullptr) {
    return;
  }
  replaying_ = true;
  for (const QChar character : typed) {
    // The first key may open a cell editor: the rest goes where the focus is then.
    QWidget* receiver = QApplication::focusWidget();
    if (receiver == nullptr || (receiver != window_ && !window_->isAncestorOf(receiver))) {
      receiver = target;
    }
    const int key = character.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(receiver, &release);
  }
  replaying_ = false;
}

}  // namespace cashdesk

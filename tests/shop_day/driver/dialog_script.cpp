/*
 * Works modal dialogs from inside the running program: an application-wide event filter notices
 * them being shown and queues a call to Work, which looks for a handler among the allowances, then
 * at the head of the expectation queue. Failures collect for Faults, which adds the expectations
 * still queued. Handlers must be registered before the action that opens their dialog.
 */
#include "dialog_script.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace shop_day {

TDialogScript::TDialogScript(std::set<QString> passive) : passive_(std::move(passive)) {
  qApp->installEventFilter(this);
}

TDialogScript::~TDialogScript() {
  qApp->removeEventFilter(this);
}

void TDialogScript::Expect(QString object_name, Handler handler) {
  expected_.push_back({std::move(object_name), std::move(handler)});
}

void TDialogScript::Allow(QString object_name, std::function<bool(QDialog&)> handles, Handler handler) {
  allowed_.push_back({std::move(object_name), std::move(handles), std::move(handler)});
}

std::vector<std::string> TDialogScript::Faults() const {
  std::vector<std::string> faults = faults_;
  for (const Expected& expected : expected_) {
    faults.push_back("the dialog " + expected.object_name.toStdString() + " was never shown");
  }
  return faults;
}

bool TDialogScript::eventFilter(QObject* watched, QEvent* event) {
  // Spontaneous shows come from the window system, as when a window is restored, and would work
  // one dialog twice.
  if (event->type() == QEvent::Show && !event->spontaneous()) {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog != nullptr && dialog->isModal() && !passive_.count(dialog->objectName())) {
      // Queued: the handler runs inside the dialog's own event loop, as a click would.
      QTimer::singleShot(0, dialog, [this, dialog] { Work(*dialog); });
    }
  }
  return false;
}

void TDialogScript::Work(QDialog& dialog) {
  const QString name = dialog.objectName();
  if (!dialog.isVisible()) {
    return;
  }
  Handler handler;
  for (const Allowed& allowed : allowed_) {
    // An allowance wins over the queue and leaves it untouched, so an expectation of the same name
    // stays due.
    if (allowed.object_name == name && allowed.handles(dialog)) {
      handler = allowed.handler;
      break;
    }
  }
  if (!handler) {
    // Only the head counts: with A and B queued, B shown first is a fault and A stays next.
    if (expected_.empty() || expected_.front().object_name != name) {
      faults_.push_back("unexpected dialog " + name.toStdString() + " (\"" +
                        dialog.windowTitle().toStdString() + "\")");
      dialog.reject();
      return;
    }
    // Taken off the queue before it runs, because the handler may open a nested dialog that needs
    // the next entry.
    handler = std::move(expected_.front().handler);
    expected_.pop_front();
  }
  const QPointer<QDialog> guard(&dialog);
  try {
    handler(dialog);
  } catch (const std::exception& error) {
    faults_.push_back("working the dialog " + name.toStdString() + " failed: " + error.what());
  }
  if (guard && guard->isVisible()) {
    faults_.push_back("the dialog " + name.toStdString() + " stayed open");
    guard->reject();
  }
}

}  // namespace shop_day

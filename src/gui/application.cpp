/*
 * Keeps a Qt program going when an event handler throws, hands termination signals to a handler
 * and passes work from other threads to the main one. notify wraps event delivery and gives
 * whatever escapes to policy_. The free functions below need only a QCoreApplication.
 */
#include "gui/application.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QtDebug>

#include "gui/termination_signals.h"

namespace gui {

namespace {

void DefaultPolicy(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning("Unhandled exception in an event handler: %s", e.what());
  } catch (...) {
    qWarning("Unhandled exception of an unknown type in an event handler");
  }
}

// Runs before QApplication starts its threads, so that they inherit the block: a termination signal
// then only ever reaches the main thread, which unblocks it or reads it (HandleTerminationSignals).
int& BlockTerminationSignalsFirst(int& argc) {
  TerminationSignals::BlockInThisThread();
  return argc;
}

}  // namespace

Application::Application(int& argc, char** argv)
    : QApplication(BlockTerminationSignalsFirst(argc), argv), policy_(DefaultPolicy) {
  TerminationSignals::UnblockInThisThread();
}

Application::~Application() = default;

void Application::HandleTerminationSignals(std::function<void(int)> handler) {
  termination_handler_ = std::move(handler);
  if (!termination_handler_) {
    // Destroying the reader unblocks the signals, so they get their default action again.
    termination_signals_.reset();
    return;
  }
  // A later handler only replaces the stored function: the connection made once looks it up when a
  // signal arrives.
  if (!termination_signals_) {
    termination_signals_ = std::make_unique<TerminationSignals>();
    connect(termination_signals_.get(), &TerminationSignals::Received, this, [this](int signal_number) {
      if (termination_handler_) {
        termination_handler_(signal_number);
      }
    });
  }
}

void Application::SetExceptionPolicy(ExceptionPolicy policy) {
  // An empty policy brings back the default, so notify always has something to call.
  policy_ = policy ? std::move(policy) : ExceptionPolicy(DefaultPolicy);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      policy_(error);
    } catch (...) {
      // A policy that fails must not take the program down from inside the event loop.
      DefaultPolicy(std::current_exception());
    }
    return true;
  }
}

Application* Application::Instance() {
  return qobject_cast<Application*>(QCoreApplication::instance());
}

void RunOnMainThread(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application there is no loop to queue into, so the work runs here. Queued work runs
  // after the return and must not refer to the caller's locals.
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void RunOnMainThreadAndWait(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would deadlock, hence the direct call.
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::BlockingQueuedConnection);
}

bool ProcessEventsWhile(const std::function<bool()>& keep_waiting, int milliseconds,
                        const QPointer<QObject>& guard) {
  // Tells a guard that was null on entry (result true) from one destroyed during the wait (result
  // false).
  const QObject* watched = guard.data();
  QDeadlineTimer deadline(milliseconds);
  while (!guard.isNull() && keep_waiting() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // processEvents returns at once when nothing is pending; the pause keeps the loop from using a
    // whole processor core.
    QThread::msleep(1);
  }
  return watched == nullptr || !guard.isNull();
}

}  // namespace gui

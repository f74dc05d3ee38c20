#include "gui/app/application.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QThread>
#include <QTranslator>
#include <QtDebug>

#include "gui/app/busy_sign.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "gui/app/termination_signals.h"

namespace gui {

namespace {

// Logs the error; with show, the user is told too (a refused post must not pass unnoticed).
void ReportError(std::exception_ptr error, bool show) {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning("Unhandled exception in an event handler: %s", e.what());
    text = QString::fromUtf8(e.what());
  } catch (...) {
    qWarning("Unhandled exception of an unknown type in an event handler");
  }
  if (show && !text.isEmpty()) {
    CurrentPrompter().ShowError(text);
  }
}

void DefaultPolicy(std::exception_ptr error) {
  ReportError(error, true);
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
  // The programs speak Ukrainian whatever the process locale: Qt's own dialogs, menus and buttons,
  // and the calendars and numbers it formats.
  UseIconTheme();
  const QLocale ukrainian(QLocale::Ukrainian, QLocale::Ukraine);
  QLocale::setDefault(ukrainian);
  auto* translator = new QTranslator(this);
  if (translator->load(ukrainian, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(translator);
  } else {
    qWarning("Qt's Ukrainian translations were not found; its own texts stay in English");
  }
}

Application::~Application() = default;

void Application::HandleTerminationSignals(std::function<void(int)> handler) {
  termination_handler_ = std::move(handler);
  if (!termination_handler_) {
    termination_signals_.reset();
    return;
  }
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
  policy_ = policy ? std::move(policy) : ExceptionPolicy(DefaultPolicy);
}

void Application::WatchInput(BusySign* sign) {
  busy_signs_.emplace_back(sign);
}

void Application::UnwatchInput(const BusySign* sign) {
  std::erase_if(busy_signs_, [sign](const QPointer<BusySign>& watched) {
    return watched.isNull() || watched.data() == sign;
  });
}

BusySign* Application::StaleInputSign(const QEvent& event) const {
  // Input only ever goes to the window thread, which alone touches the signs.
  if (!BusySign::IsUserInput(event) || QThread::currentThread() != thread()) {
    return nullptr;
  }
  for (const QPointer<BusySign>& sign : busy_signs_) {
    if (!sign.isNull() && sign->DropsInput()) {
      return sign.data();
    }
  }
  return nullptr;
}

bool Application::notify(QObject* receiver, QEvent* event) {
  if (BusySign* sign = StaleInputSign(*event)) {
    if (event->type() == QEvent::KeyPress) {
      last_dropped_key_ = static_cast<const QKeyEvent*>(event)->timestamp();
    }
    sign->InputDropped(*event);
    return true;
  }
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      policy_(error);
    } catch (...) {
      // A policy that fails must not take the program down from inside the event loop.
      ReportError(std::current_exception(), false);
    }
    return true;
  }
}

Application* Application::Instance() {
  return qobject_cast<Application*>(QCoreApplication::instance());
}

void RunOnMainThread(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void RunOnMainThreadAndWait(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::BlockingQueuedConnection);
}

bool ProcessEventsWhile(const std::function<bool()>& keep_waiting, int milliseconds,
                        const QPointer<QObject>& guard) {
  const QObject* watched = guard.data();
  QDeadlineTimer deadline(milliseconds);
  while (!guard.isNull() && keep_waiting() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(1);
  }
  return watched == nullptr || !guard.isNull();
}

}  // namespace gui

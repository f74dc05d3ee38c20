// Database events of the main window, and the restart and shutdown they can ask for.
#include <QCoreApplication>
#include <QDialog>
#include <QProcess>
#include <QStringList>
#include <cstdlib>

#include "common/core/program/db_events.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "gui/app/application.h"
#include "gui/app/mdi_area.h"
#include "gui/app/termination_signals.h"

namespace common {
namespace {

constexpr int kShutdownWaitMs = 3000;

bool StartDetached(const QString& program, const QStringList& arguments, const QString& working_dir) {
  return QProcess::startDetached(program, arguments, working_dir);
}

}  // namespace

void TfrmParentMain::RegisterEvents() {
  if (fea_main_ || !fdb_main_) {
    return;
  }
  std::vector<std::string> names = CommonEventNames();
  for (std::string& name : OwnEventNames()) {
    names.push_back(std::move(name));
  }
  // The client calls from its own thread; the events are taken on the main thread.
  event_queue_ = std::make_unique<fb::EventQueue>([this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          for (const fb::EventCount& event : event_queue_->Take()) {
            feaMainEventAlert(event.name, static_cast<int>(event.count));
          }
        },
        Qt::QueuedConnection);
  });
  fea_main_ = std::make_unique<fb::EventListener>(*fdb_main_, std::move(names), event_queue_->Handler());
}

void TfrmParentMain::feaMainEventAlert(const std::string& event_name, int event_count) {
  WriteToLog("Event \"" + event_name + "\" received", 0);
  switch (ClassifyEvent(event_name, AppCodeName)) {
    case TEventAction::kReload:
      SelfReload();
      return;
    case TEventAction::kShutdown:
      SelfShutdown();
      return;
    case TEventAction::kIgnore:
      return;
    case TEventAction::kDispatch:
      break;
  }
  for (QWidget* form : mdi_area_->Forms()) {
    if (auto* window = qobject_cast<TfrmParentBase*>(form)) {
      window->ProcessEvent(QString::fromStdString(event_name), event_count);
    }
  }
}

void TfrmParentMain::SelfReload() {
  // The arguments go on as they came, one by one, so one holding a blank stays one.
  QStringList arguments;
  for (const std::string& argument : place_.arguments) {
    arguments << QString::fromStdString(argument);
  }
  const ProcessStarter start = process_starter_ ? process_starter_ : StartDetached;
  if (!start(QCoreApplication::applicationFilePath(), arguments, QCoreApplication::applicationDirPath())) {
    WriteToLog("Restart failed: the program could not be started again.", 0);
  }
  if (exit_hook_) {
    exit_hook_(0);
  } else {
    std::_Exit(0);
  }
}

void TfrmParentMain::SelfShutdown() {
  WriteToLog("Отримано команду srv_disconnect; завершуємо роботу.", 1);
  try {
    for (auto dialog = dialog_list_.rbegin(); dialog != dialog_list_.rend(); ++dialog) {
      if (auto* modal = qobject_cast<QDialog*>(dialog->data())) {
        modal->reject();
      } else if (!dialog->isNull()) {
        (*dialog)->close();
      }
    }
    if (AppCodeName == "app_vesk" || user_id_ > 0) {
      SaveUserSettings();
      WriteToLog("Saved settings for user id " + std::to_string(user_id_), 1);
    }
  } catch (const std::exception& error) {
    WriteToLog(std::string("Shutdown: ") + error.what(), 0);
  } catch (...) {
    WriteToLog("Shutdown: unknown exception", 0);
  }
  // The window may go while events run; what ends the process is kept aside.
  const ExitHook exit_hook = exit_hook_;
  Terminate(0);
  const QPointer<QObject> guard(this);
  gui::ProcessEventsWhile(
      [this] {
        for (const QPointer<QWidget>& dialog : dialog_list_) {
          if (!dialog.isNull() && dialog->isVisible()) {
            return true;
          }
        }
        return false;
      },
      kShutdownWaitMs, guard);
  if (exit_hook) {
    exit_hook(0);
  } else {
    std::_Exit(0);
  }
}

void TfrmParentMain::EndOnSignal(int signal_number) {
  WriteToLog("Received " + gui::SignalName(signal_number) + "; closing the database and ending.", 0);
  CloseDatabase();
  if (log_) {
    log_->ProcessQueued();
  }
  // The signal may come inside a modal dialog's own loop, which cannot be unwound from here; with the
  // database closed and the log written nothing else has to run.
  const int exit_code = 128 + signal_number;
  if (exit_hook_) {
    exit_hook_(exit_code);
  } else {
    std::_Exit(exit_code);
  }
}

}  // namespace common

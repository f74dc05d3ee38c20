// Database events of the main window, and the restart and shutdown they can ask for.
#include <QCoreApplication>
#include <QStringList>

#include "base/process/signal_name.h"
#include "common/core/program/db_events.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "gui/app/application.h"
#include "gui/app/mdi_area.h"
#include "gui/app/termination_signals.h"

namespace common {
namespace {

constexpr int kShutdownWaitMs = 3000;

}  // namespace

void TfrmParentMain::RegisterEvents() {
  if (EventsRegistered() || !DatabaseOpen()) {
    return;
  }
  std::vector<std::string> names = CommonEventNames();
  for (std::string& name : OwnEventNames()) {
    names.push_back(std::move(name));
  }
  ListenToEvents(std::move(names), *this,
                 [this](const std::string& name, int count) { feaMainEventAlert(name, count); });
}

void TfrmParentMain::feaMainEventAlert(const std::string& event_name, int event_count) {
  WriteToLog("Event \"" + event_name + "\" received", LogLevel::kError);
  switch (ClassifyEvent(event_name, AppCodeName())) {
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
  for (const std::string& argument : Arguments()) {
    arguments << QString::fromStdString(argument);
  }
  if (!StartAgain(arguments)) {
    WriteToLog("Restart failed: the program could not be started again.", LogLevel::kError);
  }
  TProgramEnd::Exit(Hook(), 0);
}

void TfrmParentMain::SelfShutdown() {
  WriteToLog("Отримано команду srv_disconnect; завершуємо роботу.", LogLevel::kNormal);
  try {
    dialogs_.CancelAll();
    if (AppCodeName() == "app_vesk" || UserID() > 0) {
      SaveUserSettings();
      WriteToLog("Saved settings for user id " + std::to_string(UserID()), LogLevel::kNormal);
    }
  } catch (const std::exception& error) {
    WriteToLog(std::string("Shutdown: ") + error.what(), LogLevel::kError);
  } catch (...) {
    WriteToLog("Shutdown: unknown exception", LogLevel::kError);
  }
  // The window may go while events run; what ends the process is kept aside.
  const TProgramEnd::ExitHook exit_hook = Hook();
  Terminate(0);
  const QPointer<QObject> guard(this);
  gui::ProcessEventsWhile([this] { return dialogs_.AnyVisible(); }, kShutdownWaitMs, guard);
  TProgramEnd::Exit(exit_hook, 0);
}

void TfrmParentMain::EndOnSignal(int signal_number) {
  WriteToLog("Received " + base::SignalName(signal_number) + "; closing the database and ending.",
             LogLevel::kError);
  CloseDatabase();
  if (AppGlobalLog() != nullptr) {
    AppGlobalLog()->ProcessQueued();
  }
  // The signal may come inside a modal dialog's own loop, which cannot be unwound from here; with the
  // database closed and the log written nothing else has to run.
  TProgramEnd::Exit(Hook(), 128 + signal_number);
}

}  // namespace common

/*
 * Ends the process, through the Qt event loop or at once, and starts a new copy of it.
 */
#include "common/ui/host/program_end.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdlib>

namespace common {

void TProgramEnd::Terminate(int exit_code) {
  // QCoreApplication::exit has no effect before the event loop runs, so the request is also
  // remembered here.
  terminating_ = true;
  exit_code_ = exit_code;
  QCoreApplication::exit(exit_code);
}

bool TProgramEnd::StartAgain(const QStringList& arguments) const {
  const QString program = QCoreApplication::applicationFilePath();
  const QString folder = QCoreApplication::applicationDirPath();
  return process_starter_ ? process_starter_(program, arguments, folder)
                          : QProcess::startDetached(program, arguments, folder);
}

void TProgramEnd::Exit(const ExitHook& hook, int exit_code) {
  if (hook) {
    hook(exit_code);
    return;
  }
  // _Exit runs no destructors or atexit handlers.
  std::_Exit(exit_code);
}

}  // namespace common

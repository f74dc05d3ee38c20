#include "report/gui_application.h"

#include <QGuiApplication>

namespace report {
namespace {

// A console has no session runtime folder; Qt's note about it would only puzzle the user.
void QuietStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
    qt_message_output(type, context, message);
  }
}

}  // namespace

void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  // The platform argument wins over QT_QPA_PLATFORM and a display the console may have.
  static int argc = 3;
  static char name[] = "tornel-report";
  static char platform_switch[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, platform_switch, platform, nullptr};
  const QtMessageHandler previous = qInstallMessageHandler(QuietStart);
  // Never destroyed: a console program may run its work on a thread of its own, which has ended
  // by the time the exit handlers run, and the application must not end on another thread.
  static const QGuiApplication* const application = new QGuiApplication(argc, argv);
  (void)application;
  qInstallMessageHandler(previous);
}

}  // namespace report

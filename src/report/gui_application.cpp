#include "report/gui_application.h"

#include <QGuiApplication>

namespace report {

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
  static QGuiApplication application(argc, argv);
}

}  // namespace report

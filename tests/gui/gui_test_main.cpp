#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include "gui/app/application.h"

namespace {

QtMessageHandler g_previous_handler = nullptr;

// An editor committed or closed after its view let it go means a typed value went nowhere: any
// window test that makes the view say so fails.
void FailOnLostEditor(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QStringLiteral("does not belong to this view"))) {
    ADD_FAILURE() << message.toStdString();
  }
  if (g_previous_handler != nullptr) {
    g_previous_handler(type, context, message);
  }
}

}  // namespace

// Widgets need the application object for the whole run.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the program without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  g_previous_handler = qInstallMessageHandler(FailOnLostEditor);
  gui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}

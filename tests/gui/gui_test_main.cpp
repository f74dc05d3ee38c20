#include <gtest/gtest.h>

#include "gui/app/application.h"

// Widgets need the application object for the whole run.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the program without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  gui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}

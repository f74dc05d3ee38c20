// The bar program: the main window, the dialogs it keeps for the whole run, the event loop.
#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "bar/dravik_dialogs.h"
#include "bar/dravik_main.h"
#include "gui/app/application.h"

int main(int argc, char** argv) {
  gui::Application app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  bar::TfrmDravikMain main_form({QCoreApplication::applicationDirPath().toStdString(), arguments, {}});
  std::unique_ptr<bar::TDravikDialogs> dialogs;
  return common::RunMainWindow(main_form, [&] { dialogs = bar::CreateDravikDialogs(main_form); });
}

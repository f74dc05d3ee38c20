// The repair desk program: the main window, the dialogs it keeps for the whole run, the event loop.
#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "repair/service_dialogs.h"
#include "repair/service_main.h"

int main(int argc, char** argv) {
  gui::Application app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  repair::TfrmServiceMain main_form({QCoreApplication::applicationDirPath().toStdString(), arguments, {}});
  std::unique_ptr<repair::TServiceDialogs> dialogs;
  return common::RunMainWindow(main_form, [&] { dialogs = repair::CreateServiceDialogs(main_form); });
}

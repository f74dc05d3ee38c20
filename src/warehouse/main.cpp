// The warehouse program: the main window, the dialogs it keeps for the whole run, the event loop.
#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"

int main(int argc, char** argv) {
  gui::Application app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  warehouse::TfrmTarvoMain main_form({QCoreApplication::applicationDirPath().toStdString(), arguments, {}});
  std::unique_ptr<warehouse::TTarvoDialogs> dialogs;
  return common::RunMainWindow(main_form, [&] { dialogs = warehouse::CreateTarvoDialogs(main_form); });
}

// The cash desk program: the main window, the windows and dialogs it keeps for the whole run, the
// event loop.
#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "cashdesk/shell/vesk_dialogs.h"
#include "cashdesk/shell/vesk_main.h"
#include "gui/app/application.h"

int main(int argc, char** argv) {
  gui::Application app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  cashdesk::TfrmVeskMain main_form({QCoreApplication::applicationDirPath().toStdString(), arguments, {}});
  std::unique_ptr<cashdesk::TVeskDialogs> dialogs;
  return common::RunMainWindow(main_form, [&] {
    main_form.FormCreateVesk();
    dialogs = cashdesk::CreateVeskDialogs(main_form);
  });
}

// The warehouse program: the main window, the dialogs it keeps for the whole run, the event loop.
#include <QCoreApplication>
#include <string>
#include <vector>

#include "gui/application.h"
#include "warehouse/composite_dialog.h"
#include "warehouse/export_reports_dialog.h"
#include "warehouse/tarvo_main.h"

int main(int argc, char** argv) {
  gui::Application app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  warehouse::TfrmTarvoMain main_form({QCoreApplication::applicationDirPath().toStdString(), arguments, {}});

  warehouse::TdlgExportReports export_reports(&main_form);
  warehouse::TdlgComposite composite(&main_form);
  return common::RunMainWindow(main_form, [&] {
    main_form.SetExportReportsDialog(&export_reports);
    main_form.SetCompositeDialog(&composite);
  });
}

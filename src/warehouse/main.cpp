// The warehouse program: the main window, the dialogs it keeps for the whole run, the event loop.
#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "common/login_dialog.h"
#include "common/mng_columns_dialog.h"
#include "gui/application.h"
#include "warehouse/composite_dialog.h"
#include "warehouse/export_reports_dialog.h"
#include "warehouse/tarvo_main.h"

int main(int argc, char** argv) {
  gui::Application app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  warehouse::TfrmTarvoMain main_form({QCoreApplication::applicationDirPath().toStdString(), arguments, {}});

  // The dialogs need the started main window; they live until the program ends.
  std::unique_ptr<common::TdlgMngColumns> mng_columns;
  std::unique_ptr<warehouse::TdlgExportReports> export_reports;
  std::unique_ptr<warehouse::TdlgComposite> composite;
  std::unique_ptr<common::TdlgLogin> login;
  return common::RunMainWindow(main_form, [&] {
    mng_columns = std::make_unique<common::TdlgMngColumns>(&main_form);
    export_reports = std::make_unique<warehouse::TdlgExportReports>(&main_form);
    composite = std::make_unique<warehouse::TdlgComposite>(&main_form);
    login = std::make_unique<common::TdlgLogin>(&main_form);
    main_form.SetExportReportsDialog(export_reports.get());
    main_form.SetCompositeDialog(composite.get());
    main_form.SetLoginDialog([dialog = login.get()]() -> std::optional<warehouse::TLoginResult> {
      if (!dialog->Login(QString())) {
        return std::nullopt;
      }
      return warehouse::TLoginResult{dialog->UserID(), dialog->UserRights()};
    });
  });
}

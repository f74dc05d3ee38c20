/*
 * Builds the main window's dialogs once and lends it raw pointers to them, while the returned
 * object keeps the owning pointers. The caller must therefore hold that object for as long as the
 * main window may open one.
 */
#include "warehouse/tarvo_dialogs.h"

#include "warehouse/tarvo_main.h"

namespace warehouse {
namespace {

constexpr int kLoginWidth = 360;

}  // namespace

std::unique_ptr<TTarvoDialogs> CreateTarvoDialogs(TfrmTarvoMain& main) {
  auto dialogs = std::make_unique<TTarvoDialogs>();
  dialogs->dlgMngColumns = std::make_unique<common::TdlgMngColumns>(&main);
  dialogs->dlgExportReports = std::make_unique<TdlgExportReports>(&main);
  dialogs->dlgComposite = std::make_unique<TdlgComposite>(&main);
  dialogs->dlgLogin = std::make_unique<common::TdlgLogin>(&main);
  // Wide enough for its labels and edits side by side.
  dialogs->dlgLogin->setMinimumWidth(kLoginWidth);
  main.SetExportReportsDialog(dialogs->dlgExportReports.get());
  main.SetCompositeDialog(dialogs->dlgComposite.get());
  // The login goes over as a callback: user and rights are read only after Login returns true,
  // otherwise nullopt comes back.
  main.SetLoginDialog([dialog = dialogs->dlgLogin.get()]() -> std::optional<TLoginResult> {
    if (!dialog->Login(QString())) {
      return std::nullopt;
    }
    return TLoginResult{dialog->UserID(), dialog->UserRights()};
  });
  return dialogs;
}

}  // namespace warehouse

#include "bar/dravik_dialogs.h"

#include "bar/dravik_main.h"

namespace bar {
namespace {

constexpr int kLoginWidth = 360;

}  // namespace

std::unique_ptr<TDravikDialogs> CreateDravikDialogs(TfrmDravikMain& main) {
  auto dialogs = std::make_unique<TDravikDialogs>();
  dialogs->dlgSelReport = std::make_unique<common::TdlgSelReport>(&main);
  dialogs->dlgSelTovar = std::make_unique<common::TdlgSelTovar>(&main);
  dialogs->dlgAddTovar = std::make_unique<common::TdlgAddTovar>(&main);
  dialogs->dlgSelCAgent = std::make_unique<common::TdlgSelCAgent>(&main);
  dialogs->dlgAddCAgent = std::make_unique<common::TdlgAddCAgent>(&main);
  dialogs->dlgTovarHistory = std::make_unique<common::TdlgTovarHistory>(&main);
  dialogs->dlgLogin = std::make_unique<common::TdlgLogin>(&main);
  dialogs->dlgLogin->setMinimumWidth(kLoginWidth);
  dialogs->dlgAddGroup = std::make_unique<common::TdlgAddGroup>(&main);
  dialogs->dlgCorPeriod = std::make_unique<common::TdlgCorPeriod>(&main);
  dialogs->dlgMngColumns = std::make_unique<common::TdlgMngColumns>(&main);
  dialogs->dlgDocHistory = std::make_unique<common::TdlgDocHistory>(&main);
  main.SetLoginDialog([dialog = dialogs->dlgLogin.get()]() -> std::optional<TBarLogin> {
    if (!dialog->Login(QString())) {
      return std::nullopt;
    }
    return TBarLogin{dialog->UserID(), dialog->UserRights()};
  });
  main.SetDialogs({dialogs->dlgSelTovar.get(), dialogs->dlgSelCAgent.get()});
  return dialogs;
}

}  // namespace bar

#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ui/shell/main_window_base.h"
#include "repair/repair_window.h"

class QAction;
class QToolBar;

namespace common {
class TdlgSelTovar;
class TdlgTakeMoney;
}  // namespace common

namespace repair {

class TdlgReport;
class TdlgSearchRepared;

// The desk's dialogs the main window shows itself.
struct TServiceDeskDialogs {
  TdlgIncRepair* accept = nullptr;
  TdlgSearchRepared* search = nullptr;
  TdlgReport* report = nullptr;
  common::TdlgTakeMoney* take_money = nullptr;
};

// The repair desk's main window: the login that opens a repair window with the worker's settings,
// the tool bar of the order actions, and the desk's default configuration.
class TfrmServiceMain : public common::TfrmParentMain {
  Q_OBJECT
 public:
  using ModalRunner = std::function<bool(QDialog&)>;
  using LoginDialog = std::function<std::optional<TRepairConfirm>()>;

  explicit TfrmServiceMain(TStartPlace place, QWidget* parent = nullptr);
  ~TfrmServiceMain() override;

  void DoStuffAfterLoad() override;
  void MakeDefaultConfig() override;
  void CustomizeDefaultConfig(common::TAppSettings& settings) override;
  std::vector<std::string> OwnEventNames() const override;

  void SetServices(TRepairServices services) { services_ = std::move(services); }
  void SetLoginDialog(LoginDialog login) { login_ = std::move(login); }
  void SetModalRunner(ModalRunner runner) { modal_runner_ = std::move(runner); }
  void SetDeskDialogs(TServiceDeskDialogs dialogs) { desk_dialogs_ = dialogs; }
  bool RunModal(QDialog& dialog);

  // Tool-bar actions.
  void Login();
  void ReturnToClient();
  // Searches the orders, those handed back too; the one chosen with the clone button is accepted
  // again in the repair window.
  void SearchRepairs();
  void ShowDayReport();
  // Cash taken in or out, kept as a money row of the desk.
  void TakeMoney();

  // The active repair window, else the newest one.
  TfrmRepair* Repair() const;
  TfrmRepair* ActiveRepair() const;
  const std::vector<QPointer<TfrmRepair>>& RepairWindows() const { return repair_windows_; }
  QToolBar* MainToolBar() const { return toolbar_; }
  QAction* ToolButton(const QString& name) const;

 private:
  void BuildToolbar();
  void RunTool(const std::string& name);
  void LoadUserSettings(int user_id);
  TfrmRepair* CreateRepairWindow();

  TRepairServices services_;
  LoginDialog login_;
  ModalRunner modal_runner_;
  TServiceDeskDialogs desk_dialogs_;
  QToolBar* toolbar_ = nullptr;
  std::vector<QPointer<TfrmRepair>> repair_windows_;
};

}  // namespace repair

#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bar/bar_window.h"
#include "bar/touch_bar_window.h"
#include "common/ui/shell/main_window_base.h"

class QAction;
class QToolBar;

namespace common {
class TdlgLogin;
class TdlgPassCash;
class TdlgSelCAgent;
class TdlgSelOptions;
class TdlgSelTovar;
class TdlgTakeMoney;
}  // namespace common

namespace bar {

class TdlgBarDailyReport;
class TdlgCalc;
class TdlgCloseOrder;
class TdlgContainers;
class TdlgMakeDiscount;
class TdlgSelTovarTouch;
class TfrmInventory;

// The dialogs of the program the main window's buttons and order windows open.
struct TDravikMainDialogs {
  common::TdlgSelTovar* goods_picker = nullptr;
  common::TdlgSelCAgent* counterparty_picker = nullptr;
  common::TdlgTakeMoney* take_money = nullptr;
  TdlgBarDailyReport* day_report = nullptr;
  common::TdlgPassCash* pass_cash = nullptr;
  TdlgContainers* containers = nullptr;
  TdlgCalc* calculator = nullptr;
  TdlgSelTovarTouch* dish_picker = nullptr;
  common::TdlgSelOptions* options = nullptr;
  TdlgCloseOrder* close_order = nullptr;
  TdlgMakeDiscount* discount = nullptr;
};

// The bar's main window: the login that opens the cash day and an order window, the tool bar of
// the order actions, and the bar's default configuration.
class TfrmDravikMain : public common::TfrmParentMain {
  Q_OBJECT
 public:
  using ModalRunner = std::function<bool(QDialog&)>;
  using LoginDialog = std::function<std::optional<TBarLogin>()>;
  using HourSource = std::function<int()>;

  explicit TfrmDravikMain(TStartPlace place, QWidget* parent = nullptr);
  ~TfrmDravikMain() override;

  void DoStuffAfterLoad() override;
  bool ActionAvailable(const QAction& action) const override;
  void MakeDefaultConfig() override;
  void CustomizeDefaultConfig(common::TAppSettings& settings) override;
  std::vector<std::string> OwnEventNames() const override;

  void SetDialogs(TDravikMainDialogs dialogs) { dialogs_ = dialogs; }
  void SetModalRunner(ModalRunner runner) { modal_runner_ = std::move(runner); }
  void SetLoginDialog(LoginDialog login) { login_ = std::move(login); }
  // The server's hour; tests fix it.
  void SetHourSource(HourSource hours) { hours_ = std::move(hours); }
  bool RunModal(QDialog& dialog);
  // The bar's own login (user and rights) beside the host's, which the settings' login check asks.
  using common::TfrmParentMain::AskLogin;
  std::optional<TBarLogin> AskLogin();

  // Tool-bar actions.
  void Login();
  void ChooseOrderState();
  void SelectClient();
  void ConvertToCredit();
  void Deposit();
  void Preview(bool design);
  // Cash taken in or out, recorded as a money row of the cash desk.
  void TakeMoney();
  // A container a guest brought back, after a fresh login.
  void TakeContainer();
  void ShowDayReport();
  // The day's cash handed over, then the day closed.
  void PassCash();
  TfrmInventory* OpenInventory();

  // The active order window, else the newest one.
  TfrmBar* Bar() const;
  const std::vector<QPointer<TfrmBar>>& OrderWindows() const { return order_windows_; }
  // The newest touch window.
  TfrmTouchBar* TouchBar() const;
  QToolBar* MainToolBar() const { return toolbar_; }
  QAction* ToolButton(const QString& name) const;

 private:
  void BuildToolbar();
  void RunTool(const std::string& name);
  TBarServices Services();
  TfrmBar* OpenOrderWindow();
  TfrmTouchBar* OpenTouchWindow();
  // The services of the touch window, on the program's dialogs.
  TTouchServices TouchServices();
  bool UsingTouchInterface() const;

  TDravikMainDialogs dialogs_;
  ModalRunner modal_runner_;
  LoginDialog login_;
  HourSource hours_;
  QToolBar* toolbar_ = nullptr;
  std::vector<QPointer<TfrmBar>> order_windows_;
  std::vector<QPointer<TfrmTouchBar>> touch_windows_;
  std::unique_ptr<common::TdlgSelOptions> dlg_order_state_;
};

}  // namespace bar

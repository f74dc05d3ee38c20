#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cashdesk/sale/cashdesk_window.h"
#include "common/ui/shell/main_window_base.h"

#include <nlohmann/json.hpp>

class QAction;
class QMenu;
class QToolBar;

namespace common {
class TfrmDIOrders;
class TdlgAddCAgent;
class TdlgSelCAgent;
class TdlgSelOptions;
class TdlgSelTovar;
class TdlgTovarHistory;
class TdlgCorPeriod;
class TdlgPassCash;
class TdlgTakeMoney;
class TdlgGuaranty;
}  // namespace common

namespace cashdesk {

class TdlgECRCash;
class TdlgShowCheck;
class TdlgCashReport;
class TdlgBirthdays;
class TdlgChecksHistory;
class TdlgAddTimeBonus;
class TfrmTimeAcc;
class TfrmVetService;

// The dialogs of the program the main window's buttons open.
struct TVeskMainDialogs {
  common::TdlgSelTovar* goods_picker = nullptr;
  common::TdlgSelCAgent* counterparty_picker = nullptr;
  common::TdlgAddCAgent* counterparty_card = nullptr;
  common::TdlgTovarHistory* goods_history = nullptr;
  common::TdlgCorPeriod* period = nullptr;
  TdlgECRCash* ecr_cash = nullptr;
  common::TdlgPassCash* pass_cash = nullptr;
  TdlgShowCheck* show_check = nullptr;
  TdlgCashReport* cash_report = nullptr;
  TdlgBirthdays* birthdays = nullptr;
  TdlgChecksHistory* checks_history = nullptr;
  TdlgAddTimeBonus* time_bonus = nullptr;
  common::TdlgTakeMoney* take_money = nullptr;
  common::TdlgGuaranty* guaranty = nullptr;
};

// The cash desk's main window: the caption with the organisation and the cash desk, the fiscal
// register's state, the tool bar and the fiscal reports menu, the guards against an unclosed fiscal
// shift at the start and at the end, and the cash desk's default configuration.
class TfrmVeskMain : public common::TfrmParentMain {
  Q_OBJECT
 public:
  using ModalRunner = std::function<bool(QDialog&)>;
  using OptionChooser = std::function<int(const QString& question, const QStringList& options)>;
  using LoginDialog = std::function<std::optional<TLogin>()>;

  explicit TfrmVeskMain(TStartPlace place, QWidget* parent = nullptr);
  ~TfrmVeskMain() override;

  // After the common start-up: the fiscal register's state and the caption.
  void FormCreateVesk();
  void LoadPRROStatus();
  void DoStuffAfterLoad() override;
  void CustomizeDefaultConfig(common::TAppSettings& settings) override;
  // The layouts of the client orders and veterinary windows go into the default configuration too.
  void MakeDefaultConfig() override;
  void ShowDocument(int id, int doc_type, double start_date, double stop_date, int storage_id) override;
  using TfrmParentMain::ShowDocument;
  std::vector<std::string> OwnEventNames() const override;

  // The sale window lives from the start to the end of the program.
  void SetCashdesk(TfrmCashdesk* cashdesk) { cashdesk_ = cashdesk; }
  TfrmCashdesk* Cashdesk() const { return cashdesk_; }
  void SetDialogs(TVeskMainDialogs dialogs) { dialogs_ = dialogs; }
  void SetModalRunner(ModalRunner runner) { modal_runner_ = std::move(runner); }
  void SetOptionChooser(OptionChooser chooser) { choose_option_ = std::move(chooser); }
  void SetLoginDialog(LoginDialog login) { login_ = std::move(login); }
  bool RunModal(QDialog& dialog);
  int ChooseOption(const QString& question, const QStringList& options);
  std::optional<TLogin> Login();

  // Tool-bar actions.
  void CloseCheckByLogin();
  // The current check turned into another document after a login; the check may then be deleted.
  void ConvertCheck();
  void SelectGoods();
  void SelectClient();
  void ChangeClientInfo();
  void ShowGoodsHistory();
  void XReport();
  void ZReport();
  void TaxReport();
  // Service cash put into or taken out of the fiscal register.
  void MoveCash();
  // The day's cash hand-over.
  void PassCash();
  // Plain cash taken into the drawer or out of it, without a fiscal document.
  void TakeMoney();
  // A guarantee card for the goods of the sale window's current line.
  void IssueGuaranty();
  // New windows of the time accounting and of the veterinary desk (after the button's access check);
  // the veterinary desk starts with the sale window's client.
  TfrmTimeAcc* OpenTimeAccounting();
  // The client orders window, a new one at each press of its button.
  common::TfrmDIOrders* OpenClientOrders();
  TfrmVetService* OpenVetService();
  TfrmVetService* ActiveVetService() const;
  TfrmTimeAcc* ActiveTimeAccounting() const;

  QToolBar* MainToolBar() const { return toolbar_; }
  QAction* ToolButton(const QString& name) const;
  QWidget* ActiveChild() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TSaleLookups Lookups() { return TSaleLookups(fdbMain(), ftrRead(), ftrWrite()); }
  void BuildToolbar();
  void BuildReportsMenu(QAction* x_report);
  void RunTool(const std::string& name);
  void Refuse(const QString& message);
  bool Confirm(const QString& question);
  // The service's totals of the register's last shift; none after a message.
  std::optional<nlohmann::json> ServiceShiftTotals();
  nlohmann::json DatabaseShiftTotals(int shift_id);
  void PrintShiftReport(int shift_id, const nlohmann::json& service, bool z_report);
  bool CloseShift(int shift_id);
  // The service's shift state read at the start: a shift it no longer has open is closed here too.
  void ReconcileShiftWithService();
  // The day's checks of this desk still without a fiscal number, for the hand-over.
  QString UnfiscalisedChecksNotice();
  TfrmTimeAcc* CreateTimeAccounting();
  TfrmVetService* CreateVetService();

  TfrmCashdesk* cashdesk_ = nullptr;
  TVeskMainDialogs dialogs_;
  ModalRunner modal_runner_;
  OptionChooser choose_option_;
  LoginDialog login_;
  QToolBar* toolbar_ = nullptr;
  QMenu* ppm_mainbar_ = nullptr;
  std::unique_ptr<common::TdlgSelOptions> dlg_sel_options_;
};

}  // namespace cashdesk

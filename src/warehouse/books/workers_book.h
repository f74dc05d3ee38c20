#pragma once

#include <QString>

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/mem_table.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace common {
class TdlgPayment;
class TdlgSelTovar;
}  // namespace common

namespace gui {
class NavigatorBar;
}  // namespace gui

namespace warehouse {

class TdlgPayCredyt;

// The workers who log in to the programs: their data, login, password and access level. Changes go
// through the database's WORKER_SAVE, which checks the logged-in user's rights; the password is
// stored only as its hash and never shown, and so is a staff card's secret. Below the list, what the worker
// owes over the working period (goods on credit, advances) and the worker's tokens of outside services.
class TfrmRWorkers : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kWorker);

  struct TDialogs {
    common::TdlgPayment* payment;
    TdlgPayCredyt* pay_credyt;
    common::TdlgSelTovar* goods;
  };

  TfrmRWorkers(TDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmRWorkers() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void PeriodChanged() override;

  // The counterparty that stands for the current worker, -1 when there is none.
  int WorkerCagent() const;
  // An advance paid out to the worker.
  void PayAdvance();
  // The worker's goods credit settled; nothing changes when the settlement is cancelled.
  void SettleCredit();
  // A goods item chosen in the picker given to the worker on credit.
  void GiveGoodsOnCredit();
  // The goods credit window of the worker.
  void ShowGoodsCredit();

  // Clears the panel for a new worker (access level "Оператор").
  void NewWorker();
  // Checks the panel and stores it; a refusal is shown and keeps what was typed.
  void PostChanges();
  void CancelChanges();
  void ToggleDismissed();
  // A new staff card for the current worker (administrators): its code is shown once and can be
  // printed from this window while it stays open; the worker's previous card is refused from now on.
  void NewStaffCard();

  data::SqlDataSet& fdsWorkers() { return fds_workers_; }
  data::SqlDataSet& fdsCredits() { return fds_credits_; }
  data::SqlDataSet& fdsTokens() { return fds_tokens_; }
  // The card issued last in this window, for the card's template (frdFiltered).
  data::MemTable& fdsNewCard() { return fds_new_card_; }
  gui::DataGrid* egrTokens() const { return tokens_.grid.get(); }
  gui::NavigatorBar* navTokens() const { return nav_tokens_; }
  QLineEdit* edtSurname() const { return edt_surname_; }
  QLineEdit* edtName() const { return edt_name_; }
  QLineEdit* edeLogin() const { return ede_login_; }
  QLineEdit* edePassword() const { return ede_password_; }
  QComboBox* edeAccess() const { return ede_access_; }
  QDateEdit* edtWorkTo() const { return edt_work_to_; }
  bool Editing() const { return editing_; }

 private:
  void BuildPanel(QWidget* panel);
  QTabWidget* BuildTabs();
  void ReopenCredits();
  // Says so when the worker has no counterparty of his name; false then.
  bool HasCagent(int cagent) const;
  void ShowWorker();
  void ApplyRightsRules();
  void Reopen(int locate_id);

  data::SqlDataSet fds_workers_{"fdsWorkers"};
  data::SqlDataSet fds_credits_{"fdsCredits"};
  data::SqlDataSet fds_tokens_{"fdsTokens"};
  data::MemTable fds_new_card_{"fdsNewCard"};
  TMoneyGrid workers_{fds_workers_, "egrWorkers"};
  TMoneyGrid credits_{fds_credits_, "egrCredits"};
  TMoneyGrid tokens_{fds_tokens_, "egrTokens"};
  TDialogs dialogs_;
  TModalRunner run_modal_;
  gui::NavigatorBar* nav_tokens_ = nullptr;
  QLineEdit* edt_surname_ = nullptr;
  QLineEdit* edt_name_ = nullptr;
  QLineEdit* edt_parent_ = nullptr;
  QLineEdit* edt_offname_ = nullptr;
  QLineEdit* edt_post_ = nullptr;
  QLineEdit* edt_address_ = nullptr;
  QLineEdit* edt_phone_ = nullptr;
  QDateEdit* edt_birthday_ = nullptr;
  QDateEdit* edt_work_from_ = nullptr;
  QDateEdit* edt_work_to_ = nullptr;
  QComboBox* ede_access_ = nullptr;
  QLineEdit* ede_login_ = nullptr;
  QLineEdit* ede_password_ = nullptr;
  QPushButton* btn_show_del_ = nullptr;
  QPushButton* btn_new_card_ = nullptr;
  int listener_ = -1;
  bool new_worker_ = false;
  bool editing_ = false;
  bool show_dismissed_ = false;
};

}  // namespace warehouse

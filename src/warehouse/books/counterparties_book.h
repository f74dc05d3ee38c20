#pragma once

#include <QString>

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace gui {
class NavigatorBar;
}  // namespace gui

namespace warehouse {

class TdlgAddBonus;
class TdlgCagentHistory;
class TRecordPanel;

// The counterparties: suppliers, clients, workers and the firm's own ones, with their registration
// facts, loyalty card, bank accounts and discounts; bonuses, the change history, deleted counterparties
// shown and restored, and a scanned card given to the current counterparty.
class TfrmRCagent : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kCounterparty);

  struct TDialogs {
    TdlgAddBonus* bonus;
    TdlgCagentHistory* history;
  };

  TfrmRCagent(TDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmRCagent() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  // The counterparty of the card, or, asked first, the current one gets the card.
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override { ScanBarcode(code); }

  void NewCagent();
  // Checks the three required facts and stores the card; false when a refusal was shown.
  bool PostChanges();
  void CancelChanges();
  void ToggleDeleted();
  void RestoreCagent();
  void AddBonus();
  void ShowHistory();
  // A new bank account of the current counterparty; a card being edited is stored first.
  void AddBankAccount();

  data::SqlDataSet& fdsCagents() { return fds_cagents_; }
  data::SqlDataSet& fdsBanks() { return fds_banks_; }
  data::SqlDataSet& fdsReduce() { return fds_reduce_; }
  QLineEdit* edtName() const { return edt_name_; }
  QLineEdit* edtAlias() const { return edt_alias_; }
  QComboBox* cmbType() const { return cmb_type_; }
  QPushButton* btnShowDel() const { return btn_show_del_; }
  bool DeletedShown() const { return show_deleted_; }

 protected:
  // Closing stores a pending card as "Записати зміни" does, its checks included.
  bool PostPendingEdits() override;

 private:
  QWidget* BuildCardPanel();
  QWidget* BuildDetailsPanel();
  // The logged-in worker is named on the session, for the change history.
  void MarkSessionUser();

  data::SqlDataSet fds_cagents_{"fdsCagents"};
  data::SqlDataSet fds_banks_{"fdsBanks"};
  data::SqlDataSet fds_reduce_{"fdsReduce"};
  TMoneyGrid cagents_{fds_cagents_, "egrCagents"};
  TMoneyGrid banks_{fds_banks_, "egrBanks"};
  TMoneyGrid reduce_{fds_reduce_, "egrReduce"};
  TDialogs dialogs_;
  TModalRunner run_modal_;
  TRecordPanel* card_ = nullptr;
  QLineEdit* edt_name_ = nullptr;
  QLineEdit* edt_alias_ = nullptr;
  QComboBox* cmb_type_ = nullptr;
  QPushButton* btn_show_del_ = nullptr;
  gui::NavigatorBar* nav_cagents_ = nullptr;
  gui::NavigatorBar* nav_banks_ = nullptr;
  bool show_deleted_ = false;
};

}  // namespace warehouse

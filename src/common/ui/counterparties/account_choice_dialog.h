#pragma once

#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
class NavigatorBar;
}  // namespace gui

namespace common {

// Picks or edits a bank account of one counterparty; every change is stored at once.
class TdlgSelAccount : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelAccount(QWidget* parent = nullptr);
  ~TdlgSelAccount() override;

  int CAgentID() const { return cagent_id_; }
  // Shows the accounts of the counterparty.
  void SetCAgentID(int id);
  // The id of the current account, -1 without one.
  int AccountID() const;
  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsAccounts() { return fds_accounts_; }

 private:
  data::SqlDataSet fds_accounts_{"fdsAccounts"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  std::unique_ptr<gui::NavigatorBar> navigator_;
  int cagent_id_ = -1;
};

}  // namespace common

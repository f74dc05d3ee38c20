#pragma once

#include <QString>
#include <memory>

#include "base/numbers/currency.h"
#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QLabel;
class QLineEdit;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// A bonus sum granted to a counterparty, with its reason.
class TdlgAddBonus : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAddBonus(QWidget* parent = nullptr);

  void SetCagentAlias(const QString& alias);
  // The sum as typed in the program's number form; 0 when it is no number.
  base::Currency BonusSumm() const;
  void SetBonusSumm(base::Currency summ);
  QString BonusReason() const;

  QLabel* lblCagent() const { return lbl_cagent_; }
  QLineEdit* edtSumm() const { return edt_summ_; }
  QLineEdit* edtReason() const { return edt_reason_; }

 private:
  QLabel* lbl_cagent_;
  QLineEdit* edt_summ_;
  QLineEdit* edt_reason_;
};

// The changes of one counterparty's card: its facts after each change, when and by whom.
class TdlgCagentHistory : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgCagentHistory(QWidget* parent = nullptr);
  ~TdlgCagentHistory() override;

  // Reads the history of the counterparty.
  void SetContragentID(int id);
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsHistory() { return fds_history_; }
  QLabel* lblCagent() const { return lbl_cagent_; }

 protected:
  void FormShow() override;
  void hideEvent(QHideEvent* event) override;

 private:
  data::SqlDataSet fds_history_{"fdsCagentHistory"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> egr_history_;
  QLabel* lbl_cagent_;
};

}  // namespace warehouse

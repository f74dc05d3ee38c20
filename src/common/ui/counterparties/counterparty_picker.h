#pragma once

#include <memory>

#include <QString>
#include <utility>
#include <vector>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace common {

// Picks a counterparty from those of the listed types; a tick column collects several.
class TdlgSelCAgent : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelCAgent(QWidget* parent = nullptr);
  ~TdlgSelCAgent() override;

  int CID() const;
  // Opens the list when it is closed and goes to the counterparty.
  void SetCID(int id);
  QString CName() const;
  QString CAlias() const;
  // The current row's type as text.
  QString CType() const;
  // A comma-separated list of type codes ("0,4"); an empty text shows every type. Anything but
  // integers raises data::Error.
  void SetCType(const QString& types);
  QString CEAN8() const;
  void SetCEAN8(const QString& code);
  // Alias and id of every ticked row, in ticking order.
  const std::vector<std::pair<QString, int>>& CList() const { return c_list_; }
  void FullRefresh();
  // The new-counterparty button: the card for a new regular client.
  void AddCAgent();
  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsSelCAgent() { return fds_sel_cagent_; }
  gui::DataGrid* edbSelCAgent() const { return edb_sel_cagent_.get(); }

 protected:
  void FormShow() override;

 private:
  void OpenList();
  void LabelFields();
  void TickChanged();

  data::SqlDataSet fds_sel_cagent_{"fdsSelCAgent"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_sel_cagent_;
  std::vector<std::pair<QString, int>> c_list_;
};

}  // namespace common

#pragma once

#include <memory>

#include <QStringList>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// Maps a supplier's goods groups (its group articles) to own groups, and marks which are imported.
class TdlgCompareGroups : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCompareGroups(QWidget* parent = nullptr);
  ~TdlgCompareGroups() override;

  int CAgentID() const { return cagent_id_; }
  void SetCAgentID(int id) { cagent_id_ = id; }
  // Adds the supplier's group articles that have no mapping yet.
  void SetUnknownGroupsList(const QStringList& articles);
  // Picks the own group of the current row.
  void ChooseGroup();

  void btnOKClick() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsGroups() { return fds_groups_; }

 protected:
  void FormShow() override;

 private:
  data::SqlDataSet fds_groups_{"fdsGroups"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  int cagent_id_ = 0;
};

}  // namespace warehouse

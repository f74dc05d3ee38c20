#pragma once

#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QCheckBox;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace common {

// Picks an outgoing delivery of one counterparty: posted ones, or unposted ones as well.
class TdlgDocsList : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgDocsList(QWidget* parent = nullptr);
  ~TdlgDocsList() override;

  bool ShowUncommited() const { return show_uncommited_; }
  // True lists only posted documents; the check box shows the opposite.
  void SetShowUncommited(bool only_posted);
  void SetExtCagentID(int id);
  // The id of the current document, -1 without one.
  int DocumentID() const;
  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  QCheckBox* ecbShowUncommited() const { return ecb_show_uncommited_; }
  data::SqlDataSet& fdsDocs() { return fds_docs_; }

 private:
  void Reopen();

  data::SqlDataSet fds_docs_{"fdsDocs"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  QCheckBox* ecb_show_uncommited_;
  bool show_uncommited_ = false;
};

}  // namespace common

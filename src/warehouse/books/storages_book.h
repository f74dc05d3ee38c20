#pragma once

#include <memory>

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
class NavigatorBar;
}  // namespace gui

namespace warehouse {

// The book of storages and of the workplaces (cash desks) of each, both edited in their grids and
// committed at once. Every storage list of the programs and the workstations' host settings refer to
// these ids.
class TfrmRStorages : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kStorages);

  explicit TfrmRStorages(QWidget* parent = nullptr);
  ~TfrmRStorages() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsStorages() { return fds_storages_; }
  data::SqlDataSet& fdsCachedesks() { return fds_cachedesks_; }
  data::SqlDataSet& fdsWorkers() { return fds_workers_; }
  gui::DataGrid* egrStorages() const { return egr_storages_; }
  gui::DataGrid* egrCachedesks() const { return egr_cachedesks_; }

 private:
  void BuildControls();
  void FillWorkerChoice();
  void TakeChosenAnswerer();
  void TakeCurrentStorage();

  data::SqlDataSet fds_storages_{"fdsStorages"};
  data::SqlDataSet fds_cachedesks_{"fdsCachedesks"};
  data::SqlDataSet fds_workers_{"fdsWorkers"};
  // The panels hold the grids and navigators: they go before the models and datasets.
  std::unique_ptr<gui::DataSetModel> storages_model_;
  std::unique_ptr<gui::DataSetModel> cachedesks_model_;
  gui::DataGrid* egr_storages_ = nullptr;
  gui::DataGrid* egr_cachedesks_ = nullptr;
  gui::NavigatorBar* nav_storages_ = nullptr;
  gui::NavigatorBar* nav_cachedesks_ = nullptr;
  std::unique_ptr<QWidget> pnl_storages_;
  std::unique_ptr<QWidget> pnl_cachedesks_;
};

}  // namespace warehouse

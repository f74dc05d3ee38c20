#pragma once

#include <QString>
#include <memory>
#include <string>

#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/online/magento_options_dialog.h"
#include "data/sql_dataset.h"
#include "warehouse/shop/online_shop.h"
#include "warehouse/widgets/modal_runner.h"

class QPlainTextEdit;

namespace common {
class TdlgAddTovar;
class TdlgGroupList;
class TdlgMagentoOptions;
class TdlgSelCAgent;
class TdlgSelTovar;
class TdtmExportECommerce;
}  // namespace common

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

struct TOnlineShopDialogs {
  common::TdtmExportECommerce* export_module = nullptr;
  common::TdlgMagentoOptions* options = nullptr;
  common::TdlgSelTovar* goods_picker = nullptr;
  common::TdlgGroupList* group_list = nullptr;
  common::TdlgSelCAgent* counterparty_picker = nullptr;
  common::TdlgAddTovar* goods_card = nullptr;
};

// "Інтернет-магазин": a queue of goods published to the online shop one product at a time. A
// product's goods parameters become the shop's book attributes, and the shop's id is kept as a
// goods parameter, so that the next export updates the product instead of making another. A failed
// product is logged and the export goes on; the abort button stops it before the next product.
// The online shop's API key as the main window reads the tokens of outside services: the shared token
// of service "magento" for the shop's URL.
common::TShopTokenLookup ShopToken(common::TMainHost& main);

class TfrmEcommMagento : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 73;

  TfrmEcommMagento(TOnlineShopDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmEcommMagento() override;

  void InitChild() override;
  void ReloadForm() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void btnOptionsClick();
  void btnSelTovarClick();
  void AddTovar(int tovar_id, const QString& code);
  void btnAddGroupClick();
  void AddGroups(const std::vector<int>& groups);
  void btnAddCustomerClick();
  void AddSupplierGoods(int supplier);
  void btnDeleteTovarClick();
  void btnClearListClick();
  void btnEditTovarClick();
  void btnDoExportClick();
  void btnDoAbortExportClick() { do_abort_export_ = true; }

  // Appends a line to the log and lets the window answer (the abort button) before going on.
  void AddLogLine(const QString& line);

  int DefaultGroupID() const { return default_group_id_; }
  void SetDefaultGroupID(int id) { default_group_id_ = id; }
  bool Exporting() const { return exporting_; }

  data::SqlDataSet& fdsExportTovarList() { return fds_export_tovar_list_; }
  gui::DataGrid* egrExportTovarList() const { return egr_export_tovar_list_.get(); }
  QPlainTextEdit* mmoLog() const { return mmo_log_; }

 private:
  void BuildControls();
  void ReadQueue();
  template <typename Change>
  void ChangeQueue(Change change);
  // Logs in for the export; false (logged) when the shop refuses.
  bool StartSession();
  // Exports the queue row; false when it failed (logged, the export goes on).
  bool ExportCurrentItem(const TShopQueueRow& row);
  TShopQueueRow RowAt(int record) const;
  const std::string& DefaultPicture(const QString& file);
  std::vector<int> SelectedRecords() const;
  void Deselect(int record);

  TOnlineShopDialogs dialogs_;
  TModalRunner run_modal_;
  data::SqlDataSet fds_export_tovar_list_{"fdsExportTovarList"};
  bool do_abort_export_ = false;
  bool exporting_ = false;
  int magento_tag_id_ = 0;
  int default_group_id_ = 0;
  QString default_img_path_;
  std::string default_img_;
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<QWidget> pnl_buttons_;
  std::unique_ptr<gui::DataGrid> egr_export_tovar_list_;
  std::unique_ptr<QPlainTextEdit> mmo_log_holder_;
  QPlainTextEdit* mmo_log_ = nullptr;
};

}  // namespace warehouse

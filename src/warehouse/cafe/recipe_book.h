#pragma once

#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/cafe/cafe_services.h"
#include "warehouse/widgets/warehouse_window.h"

class QLabel;
class QToolButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// "Рецептурний довідник": the recipes of the café's products and the components of the current one,
// each component followed by those of its own recipe, indented and coloured by type. Changes are
// stored at once; the label above shows the product's prices and the sums of its components.
class TfrmRefReceipts : public common::TfrmParentChild, public TWarehouseWindow {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 23;

  explicit TfrmRefReceipts(TCafeServices services, QWidget* parent = nullptr);
  ~TfrmRefReceipts() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  // The goods id of the current recipe; setting it moves to that goods item's recipe.
  int DocumentID() const;
  void SetDocumentID(int tovar_id) override;

  void AddReceipt();
  void ChangeReceipt();
  void CloneReceipt();
  void DeleteReceipt();
  void AddComponent();
  void DeleteComponent();
  void HeadPriceHistory();
  void ComponentPriceHistory();
  // Recomputed whenever the recipe changes and after every component is stored.
  void ShowCost();

  data::SqlDataSet& fdsReceipts() { return fds_receipts_; }
  data::SqlDataSet& fdsComponents() { return fds_components_; }
  gui::DataGrid* edbReceipts() const { return edb_receipts_.get(); }
  gui::DataGrid* edbComponents() const { return edb_components_.get(); }
  QLabel* lblCakePrice() const { return lbl_cake_price_; }
  int PrevComponentType() const { return prev_component_type_; }

 private:
  void BuildControls();
  QWidget* BuildBar(const char* name, std::initializer_list<QToolButton*> buttons);
  void ConfigureReceipts();
  void ConfigureComponents();
  void AmountTyped(data::Field& field, const std::string& text);
  void PostSoon(data::SqlDataSet& dataset);
  void ComponentBeforePost();
  void NewShortcut();
  std::optional<TPickedGoods> Pick(bool allow_edits, int start_tovar) const;

  TCafeServices services_;
  data::SqlDataSet fds_receipts_{"fdsReceipts"};
  data::SqlDataSet fds_components_{"fdsComponents"};
  std::unique_ptr<gui::DataSetModel> receipts_model_;
  std::unique_ptr<gui::DataSetModel> components_model_;
  // The grids sit in the panels: they go first, then the panels.
  std::unique_ptr<QWidget> pnl_receipts_;
  std::unique_ptr<QWidget> pnl_components_;
  std::unique_ptr<gui::DataGrid> edb_receipts_;
  std::unique_ptr<gui::DataGrid> edb_components_;
  QLabel* lbl_cake_price_ = nullptr;
  int prev_component_type_ = 0;
};

}  // namespace warehouse

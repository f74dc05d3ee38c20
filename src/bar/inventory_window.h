#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"

class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace bar {

class TScalePoller;

// A goods item chosen in the goods picker.
struct TCountGoods {
  int id = 0;
  QString code;
  QString name;
};

// "Інвентаризація": the bar's stock count of the day, counted by hand or weighed on the scale.
// "Закрити" posts it once the user says the count is over.
class TfrmInventory : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kInventory);
  using GoodsPicker = std::function<std::optional<TCountGoods>()>;

  explicit TfrmInventory(GoodsPicker pick_goods, QWidget* parent = nullptr);
  ~TfrmInventory() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  int InvID() const { return inv_id_; }
  // "Отримати значення ваги": the scale weighs the current line's goods when they are weighed ones.
  void btnRefreshClick();
  void btnAddClick();
  void btnDelClick();
  void btnOKClick();
  // A weight read from the scale becomes the current line's amount; 0 is ignored.
  void ApplyWeight(const QString& text);

  data::SqlDataSet& fdsInventory() { return fds_inventory_; }
  gui::DataGrid* egrInventory() const { return egr_inventory_.get(); }
  TScalePoller* Scale() const { return scale_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OpenScale();

  GoodsPicker pick_goods_;
  data::SqlDataSet fds_inventory_{"fdsInventory"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> egr_inventory_;
  std::unique_ptr<TScalePoller> scale_;
  bool scale_opened_ = false;
  int inv_id_ = 0;
};

}  // namespace bar

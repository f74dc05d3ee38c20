#pragma once

#include <memory>
#include <vector>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/cafe/cafe_services.h"

namespace gui {
class DataGrid;
class DataSetModel;
class NavigatorBar;
}  // namespace gui

class QHBoxLayout;
class QToolButton;

namespace warehouse {

// A grid over a dataset with its navigator, in a panel of its own; the window owns the panel.
struct TBookGrid {
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<gui::DataSetModel> model;
  gui::DataGrid* grid = nullptr;
  gui::NavigatorBar* navigator = nullptr;
  // The row of the navigator and the window's buttons above the grid.
  QHBoxLayout* bar = nullptr;
};

// "Кав’ярня: структура": the cafés, the halls, kitchens and bars of the current café, the tables of
// the current hall, and what is made there. Every change is stored at once.
class TfrmCabarePlaces : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 39;

  explicit TfrmCabarePlaces(TCafeServices services);
  ~TfrmCabarePlaces() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  // The ellipsis of a product's name: a goods item made at the current hall.
  void AddProduct();

  data::SqlDataSet& fdsCafes() { return fds_cafes_; }
  data::SqlDataSet& fdsHalls() { return fds_halls_; }
  data::SqlDataSet& fdsTables() { return fds_tables_; }
  data::SqlDataSet& fdsProducts() { return fds_products_; }
  gui::DataGrid* edbProducts() const { return products_.grid; }

 private:
  void DefaultParent(data::SqlDataSet& dataset, const data::SqlDataSet& parent);
  void TableBeforePost();

  TCafeServices services_;
  data::SqlDataSet fds_cafes_{"fdsCafes"};
  data::SqlDataSet fds_halls_{"fdsHalls"};
  data::SqlDataSet fds_tables_{"fdsTables"};
  data::SqlDataSet fds_products_{"fdsProducts"};
  TBookGrid cafes_;
  TBookGrid halls_;
  TBookGrid tables_;
  TBookGrid products_;
};

// "Кав’ярня: меню": the menu of a day as the bar offers it, changed a goods item at a time or made anew
// from the menu's goods groups.
class TfrmCabareMenus : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 40;

  explicit TfrmCabareMenus(TCafeServices services);
  ~TfrmCabareMenus() override;

  void InitChild() override;
  void PeriodChanged() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void AddItem();
  void RemoveItem();
  // A new menu of today from the groups chosen: from the goods in stock, or from all of them.
  void NewMenu(bool in_stock_only);
  // The groups the menu is made of.
  void SelectGroups();

  data::SqlDataSet& fdsMenu() { return fds_menu_; }
  gui::DataGrid* edbMenu() const { return menu_.grid; }

 private:
  void Reread();

  TCafeServices services_;
  data::SqlDataSet fds_menu_{"fdsMenu"};
  TBookGrid menu_;
};

// "Кав’ярня: контейнери": the returnable containers, what each holds and where both are kept.
class TfrmCabareContainers : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 41;

  explicit TfrmCabareContainers(TCafeServices services);
  ~TfrmCabareContainers() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void AddContainer();
  void DeleteContainer();
  void ChangeContainer();
  void ChangeContent();

  data::SqlDataSet& fdsContainers() { return fds_containers_; }

 private:
  void ChangeGoods(const char* field);

  TCafeServices services_;
  data::SqlDataSet fds_containers_{"fdsContainers"};
  TBookGrid containers_;
};

}  // namespace warehouse

#pragma once

#include <QString>
#include <memory>
#include <span>
#include <string>

#include "common/core/shop/field_labels.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// The shape of a window that shows one read-only list of its working period: the list is read with
// START_DATE and STOP_DATE (and the window's own parameters), its grid's columns take the captions and
// default layout of their labels, and a new period or a reload reads it again with the window's layout
// kept. The window adds its bar, its actions and what its grid does besides.
class TfrmPeriodList : public common::TfrmParentChild {
  Q_OBJECT
 public:
  ~TfrmPeriodList() override;

  void InitChild() override;
  void PeriodChanged() override;
  void ReloadForm() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

 protected:
  struct TListParts {
    int doc_type;
    const char* dataset_name;
    const char* grid_name;
    std::string select;
    std::span<const common::TFieldLabel> labels;
  };
  TfrmPeriodList(QString class_name, const QString& form_name, TListParts parts, QWidget* parent);

  data::SqlDataSet& List() { return list_; }
  gui::DataGrid& ListGrid() const { return *grid_; }
  // Puts the bar on top and the grid in the rest of the window.
  void PlaceList(QWidget* bar, int bar_height);
  // Saves the layout and closes the list, sets its parameters, opens it and loads the layout again.
  void ReadList();
  // The window's parameters of the list besides the period.
  virtual void SetOwnParams() {}
  // The display formats of the list's fields: after their captions, before the grid first shows them.
  virtual void FormatFields() {}

 private:
  TListParts parts_;
  data::SqlDataSet list_;
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
};

}  // namespace warehouse

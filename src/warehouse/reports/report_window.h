#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "common/core/shop/field_labels.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QComboBox;
class QHBoxLayout;
class QLabel;

namespace gui {
class DataGrid;
}

namespace warehouse {

// The storages as a choice keyed by id, with a first entry of id 0 when `all` is given; short names
// (ALIAS) or full ones, in id order unless by name.
void FillStorageChoice(QComboBox& choice, const QString& all, bool short_names, bool by_name);
// The id of the chosen entry, 0 without one.
int ChosenId(const QComboBox& choice);
// Chooses the entry of the id; false when there is none.
bool ChooseId(QComboBox& choice, int id);
// The departments: "Всі відділи" (0, 0), then every storage (its id, 0) followed by its cash desks
// indented by four blanks (their storage, their id). An entry's data is QPair(storage, cash desk).
void FillDepartmentChoice(QComboBox& choice);
QPair<int, int> ChosenDepartment(const QComboBox& choice);

// A day as the main window's ShowDocument takes it.
double DaySerial(const QDate& day);

// Widens the shown columns whose titles (each line of a two-line one) do not fit their width.
void FitColumnTitles(gui::DataGrid& grid);

// Shows the message and ends the action (the silent abort).
[[noreturn]] void RefuseReport(const QString& message);

// Base of the report windows: read-only grids over the rows of database procedures, each with the
// footer of its sums, read again with the layout kept, printed through the report templates of the
// window's document type. The window owns its datasets and grids; the grids go first.
class TfrmReportBase : public common::TfrmParentChild {
  Q_OBJECT

 public:
  TfrmReportBase(const char* class_name, const QString& caption, QWidget* parent = nullptr);
  ~TfrmReportBase() override;

  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  // The window's grids in the order made.
  std::vector<gui::DataGrid*> Grids() const;

 protected:
  data::SqlDataSet& NewDataSet(const char* name, const std::string& select_sql);
  // A grid of the dataset with the columns' captions and defaults.
  TMoneyGrid& NewGrid(data::SqlDataSet& dataset, const char* grid_name,
                      std::span<const common::TFieldLabel> labels);
  // A bar of buttons on top of the window (or where the caller puts it).
  QWidget* NewBar(std::initializer_list<TButtonEntry> buttons);
  // A choice in a bar, after the label text when given, before the buttons.
  QComboBox* AddChoice(QWidget* bar, const char* name, const QString& label, int width);
  QLabel* AddLabel(QWidget* bar, const char* name);

  // Reads the dataset again with new parameters: the layout saved before and loaded after, all rows
  // fetched, the wait cursor meanwhile.
  void Reopen(data::SqlDataSet& dataset, const std::function<void()>& set_params);
  // The working period as START_DATE and STOP_DATE (or the names given).
  void SetPeriodParams(data::SqlDataSet& dataset, const char* start = "START_DATE",
                       const char* stop = "STOP_DATE");

 private:
  struct TGridEntry {
    std::unique_ptr<TMoneyGrid> grid;
    data::SqlDataSet* dataset;
    std::span<const common::TFieldLabel> labels;
    // Its columns have had their captions and default widths once.
    bool applied = false;
  };
  QString caption_;
  // Datasets before grids: the grids are torn down first.
  std::vector<std::unique_ptr<data::SqlDataSet>> datasets_;
  std::vector<TGridEntry> grids_;
};

}  // namespace warehouse

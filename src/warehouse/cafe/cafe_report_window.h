#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/core/shop/field_labels.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"

class QHBoxLayout;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// One list of a report window: the statement it reads and the captions of its columns.
struct TReportList {
  const char* dataset_name;
  const char* grid_name;
  std::string select;
  std::span<const common::TFieldLabel> labels;
};

// Base of the café's report windows: a list read by a statement for the window's period (its
// parameters START_DATE and STOP_DATE), optionally a second list under it (a detail of the first
// when its statement names a field of the first), a bar above them, and the period's change reading
// them again with their layouts kept.
class TfrmCafeReport : public common::TfrmParentChild {
  Q_OBJECT
 public:
  ~TfrmCafeReport() override;

  void InitChild() override;
  void PeriodChanged() override;
  void ReloadForm() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsReport() { return fds_report_; }
  data::SqlDataSet& fdsSecond() { return fds_second_; }
  gui::DataGrid* edbReport() const { return edb_report_.get(); }
  gui::DataGrid* edbSecond() const { return edb_second_.get(); }

 protected:
  enum class TSecondList { kDetail, kBeside };
  TfrmCafeReport(QString class_name, const QString& form_name, const QString& title, int doc_type,
                 TReportList report);
  TfrmCafeReport(QString class_name, const QString& form_name, const QString& title, int doc_type,
                 TReportList report, TReportList second, TSecondList relation);

  // Sets the statements' parameters; the base sets the period's dates where they are named.
  virtual void SetParams();
  // Before the lists are first read, once the window's period is set.
  virtual void BeforeFirstRead() {}
  // Saves the layout, reads the lists again with their parameters set anew, loads the layout.
  void Reopen();
  // The bar above the lists, for a window's own buttons and labels.
  QHBoxLayout* Bar() const { return bar_; }
  QWidget* AddBarButton(const char* name, const char* icon, const char* hint, std::function<void()> action);

 private:
  TfrmCafeReport(QString class_name, const QString& form_name, const QString& title, int doc_type,
                 TReportList report, std::optional<TReportList> second, TSecondList relation);
  void BuildControls();
  void SetPeriod(data::SqlDataSet& dataset);

  int doc_type_;
  TReportList report_;
  std::optional<TReportList> second_;
  data::SqlDataSet fds_report_;
  data::SqlDataSet fds_second_;
  std::unique_ptr<gui::DataSetModel> report_model_;
  std::unique_ptr<gui::DataSetModel> second_model_;
  std::unique_ptr<gui::DataGrid> edb_report_;
  std::unique_ptr<gui::DataGrid> edb_second_;
  std::unique_ptr<QWidget> pnl_bar_;
  QHBoxLayout* bar_ = nullptr;
};

}  // namespace warehouse

#pragma once

#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QLabel;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace repair {

// "Касовий звіт за день": the repairs the desk handed back today with their sums, and the day's
// counts of paid, free and refused repairs over every desk, read again at every showing.
class TdlgReport : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgReport(QWidget* parent = nullptr);
  ~TdlgReport() override;

  data::SqlDataSet& fdsReport() { return fds_report_; }
  QLabel* lblResults() const { return lbl_results_; }

 protected:
  void FormShow() override;

 private:
  data::SqlDataSet fds_report_{"fdsReport"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_report_;
  QLabel* lbl_results_;
};

}  // namespace repair

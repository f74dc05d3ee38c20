#pragma once

#include <QDate>
#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// "Тривожні чеки": the printed copies of a day's café orders that asked more than the order was sold
// for, newest first, with the lines each copy printed.
class TdlgWarnChecks : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgWarnChecks(QWidget* parent = nullptr);
  ~TdlgWarnChecks() override;

  // Reads the day's copies.
  void SetCheckDate(const QDate& day);

  data::SqlDataSet& fdsChecks() { return fds_checks_; }
  data::SqlDataSet& fdsLines() { return fds_lines_; }

 private:
  data::SqlDataSet fds_checks_{"fdsChecks"};
  data::SqlDataSet fds_lines_{"fdsLines"};
  std::unique_ptr<gui::DataSetModel> checks_model_;
  std::unique_ptr<gui::DataSetModel> lines_model_;
  std::unique_ptr<gui::DataGrid> edb_checks_;
  std::unique_ptr<gui::DataGrid> edb_lines_;
};

}  // namespace warehouse

#pragma once

#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace bar {

// "Виберіть контейнер": the returnable containers the bar takes back, read once a run.
class TdlgContainers : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgContainers(QWidget* parent = nullptr);
  ~TdlgContainers() override;

  // The current row's container goods; 0 without one.
  int ContainerID() const;
  data::SqlDataSet& fdsContainers() { return fds_containers_; }

 protected:
  void FormShow() override;

 private:
  data::SqlDataSet fds_containers_{"fdsContainers"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_containers_;
};

// "Звіт по барі за зміну": the day report of the bar's café, read again at every showing.
class TdlgBarDailyReport : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgBarDailyReport(QWidget* parent = nullptr);
  ~TdlgBarDailyReport() override;

  data::SqlDataSet& fdsReport() { return fds_report_; }

 protected:
  void FormShow() override;

 private:
  data::SqlDataSet fds_report_{"fdsReport"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_report_;
};

}  // namespace bar

#pragma once

#include <QString>
#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "warehouse/reports/report_window.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// The movements of one excise goods item, the newest at the cursor.
class TdlgTovarHistExcise : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTovarHistExcise(QWidget* parent = nullptr);
  ~TdlgTovarHistExcise() override;

  int TovarID() const { return tovar_id_; }
  void SetTovarID(int id);
  data::SqlDataSet& fdsHistory() { return fds_history_; }

 private:
  data::SqlDataSet fds_history_{"fdsHistory"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  int tovar_id_ = 0;
};

// The stock now of the excise goods of the chosen group, per storage, with their prices and dates.
class TfrmRpRestExcise : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 76;

  explicit TfrmRpRestExcise(QWidget* parent = nullptr);
  ~TfrmRpRestExcise() override;

  void InitChild() override;
  void ShowHistory();
  void ShowPriceHistory();

  data::SqlDataSet& fdsRests() { return *fds_rests_; }
  QComboBox* cmbStorage() const { return cmb_storage_; }

 private:
  data::SqlDataSet* fds_rests_;
  TMoneyGrid* rests_;
  QComboBox* cmb_storage_ = nullptr;
};

}  // namespace warehouse

#pragma once

#include <QString>

#include "warehouse/reports/report_window.h"

namespace warehouse {

// The price changes of the goods in one storage over the working period, each against the price it
// replaced, with what it added to the value of the storage's stock.
class TfrmRpPriceOffset : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 30;

  explicit TfrmRpPriceOffset(QWidget* parent = nullptr);
  ~TfrmRpPriceOffset() override;

  void InitChild() override;
  void PeriodChanged() override;
  void ChooseStorage(int index);
  void ShowGoodsHistory();
  void ShowPriceHistory();

  data::SqlDataSet& fdsOffsets() { return *fds_offsets_; }
  gui::DataGrid* edbOffsets() const { return offsets_->grid.get(); }
  QComboBox* cmbStorage() const { return cmb_storage_; }

 private:
  data::SqlDataSet* fds_offsets_;
  TMoneyGrid* offsets_;
  QComboBox* cmb_storage_ = nullptr;
};

// The financial results of the working period per storage, built on demand; each row opens the window
// its figure comes from.
class TfrmRpSaleReport : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 27;
  static constexpr int kLongPeriodDays = 100;

  explicit TfrmRpSaleReport(QWidget* parent = nullptr);
  ~TfrmRpSaleReport() override;

  void InitChild() override;
  // Asks first for a period of more than 100 days; false when not built.
  bool BuildReport();
  // The window of the current row's figure, for its storage and the period.
  void OpenCurrentReport();

  data::SqlDataSet& fdsResults() { return *fds_results_; }
  gui::DataGrid* edbResults() const { return results_->grid.get(); }
  QLabel* lblInfo() const { return lbl_info_; }

 private:
  data::SqlDataSet* fds_results_;
  TMoneyGrid* results_;
  QLabel* lbl_info_ = nullptr;
};

}  // namespace warehouse

#pragma once

#include <QString>
#include <vector>

#include "common/ui/windows/dialog_base.h"
#include "warehouse/reports/report_window.h"

class QListWidget;

namespace warehouse {

// Up to nine suppliers whose price lists the analysis compares, in the order of their columns; the
// choice is kept in the settings (PRICEANALYZE: the supplier in KEY_VALUE, its column in KEY_COMMENT).
class TdlgSelProviders : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  static constexpr int kMaxProviders = 9;

  explicit TdlgSelProviders(QWidget* parent = nullptr);

  // The stored choice, in column order.
  static std::vector<int> StoredProviders();
  std::vector<int> CheckedProviders() const;
  // Stores the ticked suppliers; more than nine are refused.
  void btnOKClick() override;

  QListWidget* clbProviders() const { return clb_providers_; }

 protected:
  void FormShow() override;

 private:
  QListWidget* clb_providers_;
};

// The prices of up to nine suppliers side by side for the goods of the chosen group, with the goods'
// stock and its minimum and optimal amounts: the cheapest price of a row green, the dearest red.
class TfrmPriceAnalyze : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 49;

  explicit TfrmPriceAnalyze(QWidget* parent = nullptr);
  ~TfrmPriceAnalyze() override;

  void InitChild() override;
  void LoadSettings() override;
  void SelectProviders();
  void SetProviders(const std::vector<int>& providers);

  data::SqlDataSet& fdsPriceAnalyze() { return *fds_prices_; }
  gui::DataGrid* edbPrices() const { return prices_->grid.get(); }

 private:
  void ShowProviderColumns();

  data::SqlDataSet* fds_prices_;
  TMoneyGrid* prices_;
  std::vector<int> providers_;
};

}  // namespace warehouse

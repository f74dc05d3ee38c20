#pragma once

#include "cashdesk/reports/cash_report.h"
#include "common/ui/windows/dialog_base.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace cashdesk {

// "Звіт по касі за день": the goods the desk sold on its cash day with their sums, the day's cash
// summary and the sales per cashier; a scanned code finds its goods in the list.
class TdlgCashReport : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgCashReport(QWidget* parent = nullptr);

  // Reads the report again.
  void btnRefreshClick();
  void ScanBarcode(const QString& code) override;
  // A serial number finds the goods it came in with.
  void ScanOtherCode(const QString& code) override;

  const TCashReport& Report() const { return report_; }
  QTableWidget* Goods() const { return goods_; }
  QLabel* lblResults() const { return lbl_results_; }
  QLabel* lblDigits() const { return lbl_digits_; }
  QLabel* lblSurname() const { return lbl_surname_; }
  QLabel* lblSumPerWorker() const { return lbl_sum_per_worker_; }
  QLabel* lblGoodsTotal() const { return lbl_goods_total_; }

 protected:
  void FormShow() override;

 private:
  void ShowReport();

  QTableWidget* goods_;
  QLabel* lbl_goods_total_;
  QLabel* lbl_results_;
  QLabel* lbl_digits_;
  QLabel* lbl_surname_;
  QLabel* lbl_sum_per_worker_;
  QPushButton* btn_refresh_;
  TCashReport report_;
};

}  // namespace cashdesk

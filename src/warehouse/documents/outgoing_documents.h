#pragma once

#include <QString>
#include <filesystem>

#include "common/ui/documents/stock_document.h"

class QLabel;

namespace warehouse {

// "Офіційна сума: ..." and "Справжня сума: ..." of the document's lines (their sale sums by line
// type), empty without a document or with the line type column hidden.
QString OfficialSumsText(const gui::DataGrid& lines_grid, const char* lines_table, const char* link,
                         int document_id);

// Outgoing deliveries: the official and real sums, the stock after each line, remembered client prices
// and the export of the tax invoices to the unified register.
class TfrmDODelivery : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  // What the register export writes, in the order of its choice.
  enum class TRegisterExport { kUnsentOfMonth, kMonthReport, kCorrectingReport, kCurrent };

  explicit TfrmDODelivery(QWidget* parent = nullptr);
  void InitChild() override;
  void CheckFieldValue(data::Field& field) override;
  void PeriodChanged() override;
  void IntCagentChanged() override;

  // The tax summary the templates print: per customer with a tax rate, the sale and tax sums of the
  // posted deliveries of the period and the internal counterparty.
  data::SqlDataSet& fdsTaxSummary() { return fds_tax_summary_; }

  bool RememberClientPrice = false;
  QString SumsText();
  void ShowSums();
  QLabel* lblSums() const { return lbl_sums_; }

  // Asks what to export, then exports it.
  void ChooseRegisterExport();
  // Writes the files of the choice into the register folder and marks the deliveries sent; gives the
  // number of files written.
  int ExportToRegister(TRegisterExport what);
  // The register folder: "ЄРПН" in the export folder of the settings.
  std::filesystem::path RegisterFolder() const;

 private:
  void ShowLineRest();
  void SetMonth(const QDate& day);
  bool ExportDelivery(int delivery_id);
  int ExportMonthReport(bool correcting);
  void ReopenTaxSummary();

  QLabel* lbl_sums_ = nullptr;
  data::SqlDataSet fds_tax_summary_{"fdsTaxSummary"};
};

// Bills: the official and real sums of the current bill.
class TfrmDOBill : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDOBill(QWidget* parent = nullptr);
  void InitChild() override;
  void ShowSums();
  QLabel* lblSums() const { return lbl_sums_; }

 private:
  QLabel* lbl_sums_ = nullptr;
};

}  // namespace warehouse

#pragma once

#include <QString>

#include "warehouse/reports/report_window.h"

class QDateEdit;

namespace warehouse {

// What was sold in the working period: per goods item of the chosen group, and per goods group, for
// all sales points or one.
class TfrmRpSaleStat : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 15;

  explicit TfrmRpSaleStat(QWidget* parent = nullptr);
  ~TfrmRpSaleStat() override;

  void InitChild() override;
  void PeriodChanged() override;
  void IntCagentChanged() override;
  void ScanBarcode(const QString& code) override;
  void ChooseStorage(int index);
  // "Група товару ... Загальна виручка: ... Дохід: ... Знижки: ..."
  QString SummaryText();

  data::SqlDataSet& fdsSales() { return *fds_sales_; }
  data::SqlDataSet& fdsGroups() { return *fds_groups_; }
  QComboBox* cmbStorage() const { return cmb_storage_; }
  QLabel* lblSummary() const { return lbl_summary_; }

 private:
  void ShowSummary();

  data::SqlDataSet* fds_sales_;
  data::SqlDataSet* fds_groups_;
  TMoneyGrid* sales_;
  TMoneyGrid* groups_;
  QComboBox* cmb_storage_ = nullptr;
  QLabel* lbl_summary_ = nullptr;
  int tree_listener_ = -1;
};

// The purchases of one client, or of every client of a type, over the working period.
class TfrmRpClientsPurchases : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 36;

  explicit TfrmRpClientsPurchases(QWidget* parent = nullptr);
  ~TfrmRpClientsPurchases() override;

  void InitChild() override;
  void PeriodChanged() override;
  // The purchases of that client (the type filter goes), or of the clients of that type.
  void SetClient(int client_id);
  void SetClientType(int ctype);
  void SelectClient();
  void SelectClientType();

  data::SqlDataSet& fdsPurchases() { return *fds_purchases_; }
  QLabel* lblTotals() const { return lbl_totals_; }

 private:
  void ShowTotals();

  data::SqlDataSet* fds_purchases_;
  TMoneyGrid* purchases_;
  QLabel* lbl_totals_ = nullptr;
};

// For a chosen supplier its goods with stock, prices, the sales of the last four weeks and shelf-life
// warnings; the buyer types order amounts that go straight into the supplier's open order.
class TfrmRpSalesByProvider : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 58;

  explicit TfrmRpSalesByProvider(QWidget* parent = nullptr);
  ~TfrmRpSalesByProvider() override;

  void InitChild() override;
  void SetAnalysisDate(const QDate& day);
  void ChooseStorage(int index);
  void ShowGoodsHistory();
  // The supplier's newest order of the last 30 days in the order window (a new one without it).
  void GotoOrder();
  QString TotalsText();

  data::SqlDataSet& fdsSuppliers() { return *fds_suppliers_; }
  data::SqlDataSet& fdsGoods() { return *fds_goods_; }
  gui::DataGrid* edbGoods() const { return goods_->grid.get(); }
  QComboBox* cmbStorage() const { return cmb_storage_; }
  QLabel* lblTotals() const { return lbl_totals_; }

 private:
  void ShowTotals();
  void Reread();

  data::SqlDataSet* fds_suppliers_;
  data::SqlDataSet* fds_goods_;
  TMoneyGrid* suppliers_;
  TMoneyGrid* goods_;
  QComboBox* cmb_storage_ = nullptr;
  QDateEdit* edt_date_ = nullptr;
  QLabel* lbl_totals_ = nullptr;
};

// The marketing agents (distributors) and the documents of the buyers each brought, with their bonuses;
// an agent's bonuses are paid out from here.
class TfrmRpNetMarketing : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 35;

  explicit TfrmRpNetMarketing(QWidget* parent = nullptr);
  ~TfrmRpNetMarketing() override;

  void InitChild() override;
  void PeriodChanged() override;
  void GotoDocument();
  // A payment to the current distributor through the payment dialog, stored for the workplace.
  void PayDistributor();

  data::SqlDataSet& fdsDistributors() { return *fds_distributors_; }
  data::SqlDataSet& fdsReport() { return *fds_report_; }

 private:
  data::SqlDataSet* fds_distributors_;
  data::SqlDataSet* fds_report_;
  TMoneyGrid* distributors_;
  TMoneyGrid* report_;
};

}  // namespace warehouse

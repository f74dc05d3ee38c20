#pragma once

#include <QString>

#include "warehouse/reports/report_window.h"

namespace warehouse {

// The cash of the working period per storage, cash desk and day, for all departments, a storage or
// a cash desk; each day opens that day's cash report.
class TfrmRpCashPeriod : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 29;

  explicit TfrmRpCashPeriod(QWidget* parent = nullptr);
  ~TfrmRpCashPeriod() override;

  void InitChild() override;
  void PeriodChanged() override;
  void SetStorage(int storage_id) override;
  void ChooseDepartment(int index);
  // The cash report of the current row's day.
  void OpenDayReport();

  data::SqlDataSet& fdsCash() { return *fds_cash_; }
  QComboBox* cmbDepartment() const { return cmb_department_; }

 private:
  void ShowEllipsis();

  data::SqlDataSet* fds_cash_;
  TMoneyGrid* cash_;
  QComboBox* cmb_department_ = nullptr;
};

// The workers' days of the working period: when each came and left, with a cross-table form for
// printing.
class TfrmWorkTimesReport : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 31;

  explicit TfrmWorkTimesReport(QWidget* parent = nullptr);
  ~TfrmWorkTimesReport() override;

  void InitChild() override;
  void PeriodChanged() override;

  data::SqlDataSet& fdsTimes() { return *fds_times_; }
  data::SqlDataSet& fdsCrossTab() { return *fds_cross_; }

 private:
  data::SqlDataSet* fds_times_;
  data::SqlDataSet* fds_cross_;
  TMoneyGrid* times_;
  TMoneyGrid* cross_;
};

// The fiscal register's Z reports of the working period with their sums by VAT group and the check
// lines of each; a line the register counted wrongly is taken out of its report.
class TfrmRepECR : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 68;

  explicit TfrmRepECR(QWidget* parent = nullptr);
  ~TfrmRepECR() override;

  void InitChild() override;
  void PeriodChanged() override;
  // Takes the current line out of its report.
  void RemoveLine();
  // A report whose total differs from its groups by more than a kopeck.
  bool Disagrees(int row) const;

  data::SqlDataSet& fdsReports() { return *fds_reports_; }
  data::SqlDataSet& fdsLines() { return *fds_lines_; }

 private:
  data::SqlDataSet* fds_reports_;
  data::SqlDataSet* fds_lines_;
  TMoneyGrid* reports_;
  TMoneyGrid* lines_;
};

// The repair desk's work of the period: its figures, the repairs handed back and the parts used.
class TfrmRpRepairs : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 33;

  explicit TfrmRpRepairs(QWidget* parent = nullptr);
  ~TfrmRpRepairs() override;

  void InitChild() override;
  void PeriodChanged() override;

  data::SqlDataSet& fdsGeneral() { return *fds_general_; }
  data::SqlDataSet& fdsProducts() { return *fds_products_; }
  data::SqlDataSet& fdsDetails() { return *fds_details_; }

 private:
  void Reread();

  data::SqlDataSet* fds_general_;
  data::SqlDataSet* fds_products_;
  data::SqlDataSet* fds_details_;
  TMoneyGrid* general_;
  TMoneyGrid* products_;
  TMoneyGrid* details_;
};

// What each repairer did in the period, with the repairs of the chosen one.
class TfrmRpReparers : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 34;

  explicit TfrmRpReparers(QWidget* parent = nullptr);
  ~TfrmRpReparers() override;

  void InitChild() override;
  void PeriodChanged() override;
  void GotoRepair();

  data::SqlDataSet& fdsReparers() { return *fds_reparers_; }
  data::SqlDataSet& fdsRepairs() { return *fds_repairs_; }

 private:
  data::SqlDataSet* fds_reparers_;
  data::SqlDataSet* fds_repairs_;
  TMoneyGrid* reparers_;
  TMoneyGrid* repairs_;
};

// The repairs handed back on one day (the period's start) by a department, with the day's summary.
class TfrmRpRepairsDaily : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 47;

  explicit TfrmRpRepairsDaily(QWidget* parent = nullptr);
  ~TfrmRpRepairsDaily() override;

  void InitChild() override;
  void PeriodChanged() override;
  void ChooseDepartment(int index);
  QString SummaryText();

  data::SqlDataSet& fdsRepairs() { return *fds_repairs_; }
  QComboBox* cmbDepartment() const { return cmb_department_; }
  QLabel* lblSummary() const { return lbl_summary_; }

 private:
  data::SqlDataSet* fds_repairs_;
  TMoneyGrid* repairs_;
  QComboBox* cmb_department_ = nullptr;
  QLabel* lbl_summary_ = nullptr;
};

}  // namespace warehouse

#pragma once

#include <QImage>
#include <QString>
#include <memory>

#include "warehouse/reports/report_window.h"

class QChart;
class QChartView;
class QListWidget;
class QPrinter;

namespace warehouse {

// The sales of the goods groups over the working period as a bar chart, by day or by month, for the
// groups ticked beside it; printed and saved as an image.
class TfrmGrGroupSales : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 15;

  explicit TfrmGrGroupSales(QWidget* parent = nullptr);
  ~TfrmGrGroupSales() override;

  void InitChild() override;
  void PeriodChanged() override;

  // By month instead of by day.
  void SetMonthly(bool monthly);
  // Draws the bars of the ticked groups again.
  void BuildChart();
  // The chart as an image of the given size.
  QImage Render(const QSize& size) const;
  // Asks for a file name and saves the chart there; false when cancelled.
  bool SaveImage();
  void PrintChart(QPrinter& printer) const;
  void Print();

  // The number of bars drawn: groups times periods.
  int BarCount() const;
  data::SqlDataSet& fdsSales() { return *fds_sales_; }
  QListWidget* lstGroups() const { return lst_groups_; }
  QChartView* chvSales() const { return chart_view_; }

 private:
  void FillGroups();

  data::SqlDataSet* fds_sales_;
  TMoneyGrid* sales_;
  QChartView* chart_view_;
  QListWidget* lst_groups_;
  QComboBox* cmb_scale_ = nullptr;
  bool monthly_ = false;
  int bars_ = 0;
};

}  // namespace warehouse

#pragma once

#include <QString>

#include "warehouse/reports/report_window.h"

class QLineEdit;

namespace warehouse {

// The queue of a mass revaluation, one for the whole shop: goods added one by one, by scanning, by
// supplier or by group, revalued all at once by a per cent or each to a price typed into the queue.
class TfrmMassRevaluate : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 66;

  explicit TfrmMassRevaluate(QWidget* parent = nullptr);
  ~TfrmMassRevaluate() override;

  void InitChild() override;
  void ScanBarcode(const QString& code) override;

  void AddGoods();
  void AddSupplierGoods();
  void AddGroupGoods();
  void DeleteGoods();
  void ClearQueue();
  // Asks how to round, then revalues by the per cent of the field; false when nothing ran.
  bool RevalueByPercent();
  // Asks, then sets the prices typed into the queue; false when nothing ran.
  bool RevalueByTypedPrices();
  // Every queued code into the label print queue.
  void QueueLabels();

  data::SqlDataSet& fdsQueue() { return *fds_queue_; }
  gui::DataGrid* edbQueue() const { return queue_->grid.get(); }
  QLineEdit* edtPercent() const { return edt_percent_; }

 private:
  void Append(const fb::Value& tovar_id, const QString& code);
  void Revalue(const fb::Value& percent, const fb::Value& round_up);
  void Reread();

  data::SqlDataSet* fds_queue_;
  TMoneyGrid* queue_;
  QLineEdit* edt_percent_ = nullptr;
};

}  // namespace warehouse

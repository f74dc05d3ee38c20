#pragma once

#include <QString>

#include "common/document_window.h"
#include "warehouse/tarvo_main.h"

namespace warehouse {

// Incoming deliveries: the supplier invoices through which goods enter a storage. Posting one books
// its lines into the stock; its lines carry prices, sale prices, mark-ups and serial numbers.
class TfrmDIDelivery : public common::TfrmParentDoc, public TWarehouseWindow {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 1;

  explicit TfrmDIDelivery(QWidget* parent = nullptr);

  void InitChild() override;
  void SetDocumentID(int id) override { common::TfrmParentDoc::SetDocumentID(id); }
  void ScanOtherCode(const QString& code) override;

  // Applies the header's average mark-up after asking to which lines.
  void ApplyMarkup(int percent);
  // Corrects the current line of a posted delivery after a confirming login.
  void CorrectPostedLine();

  const QString& PrevSerial() const { return prev_serial_; }

 private:
  void StoreSerial(const QString& serial);
  void StoreSerialRange(const QString& from, const QString& to);
  void InsertSerial(const std::string& serial);

  QString prev_serial_;
  int serial_line_ = 0;
};

}  // namespace warehouse

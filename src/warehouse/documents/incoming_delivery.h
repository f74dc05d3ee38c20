#pragma once

#include <QString>

#include "common/core/shop/shop_codes.h"
#include "common/ui/documents/document_window.h"
#include "warehouse/widgets/warehouse_window.h"

namespace warehouse {

// Incoming deliveries: the supplier invoices through which goods enter a storage. Posting one books
// its lines into the stock; its lines carry prices, sale prices, mark-ups and serial numbers.
class TfrmDIDelivery : public common::TfrmParentDoc, public TWarehouseWindow {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kIncomingDelivery);

  explicit TfrmDIDelivery(QWidget* parent = nullptr);

  void InitChild() override;
  void SetDocumentID(int id) override { common::TfrmParentDoc::SetDocumentID(id); }
  void ScanOtherCode(const QString& code) override;
  // Adds the goods states of the settings to the lines when they are switched on.
  void FillPickLists() override;

  // Applies the header's average mark-up after asking to which lines.
  void ApplyMarkup(int percent);
  // Corrects the current line of a posted delivery after a confirming login.
  void CorrectPostedLine();

  // A new posted header of the supplier in the currency; gives its id.
  int GenerateDelivery(int int_ca, int ext_ca, double course, int currency);
  // Adds every goods item the supplier delivers, to a new header unless the current one is empty.
  void FillFromSupplier();
  // Labels of the current line through the label dialog.
  void AddLabel();
  // Labels and price tags of the whole delivery, as chosen in the option dialog.
  void AddQueue();
  // The number of labels of each line: its amount, plus the revalued pieces when the price changed.
  void RecountLabels();
  // The serial numbers of the current line.
  void ShowSerials();
  // Takes the codes of the current line from the code correction dialog.
  void GetPreviousCode();

  const QString& PrevSerial() const { return prev_serial_; }

 private:
  void BuildOwnButtons();
  void HookHeaderChanges();
  // The current line's value of the column, 0 when empty.
  double LineNumber(const char* name);
  QString LineText(const char* name);
  bool HeaderPosted();
  void StoreSerial(const QString& serial);
  void StoreSerialRange(const QString& from, const QString& to);
  void InsertSerial(const std::string& serial);

  QString prev_serial_;
  int serial_line_ = 0;
  // The goods whose card goes with the line being deleted (it never moved), -1 for none.
  int del_tovar_id_ = -1;
};

}  // namespace warehouse

#pragma once

#include <QString>
#include <optional>
#include <string>

#include "fb/value.h"

namespace data {
class Field;
}

namespace cashdesk {

class TdlgCorrectBarcode;
class TfrmCashdesk;

// The lines of the sale window's current check: goods codes and serial numbers scanned or typed,
// the amount and price rules, posting and deleting, the code choice, weighing and the stock line.
// The database fills goods, prices and sums when a line is posted with a code and an amount.
class TSaleLines {
 public:
  explicit TSaleLines(TfrmCashdesk& window) : window_(window) {}

  // The lines' own handlers: defaults, the rules before and after a post, the serial kept per line.
  void ConfigureDataset();
  // The rules of the fields a cashier types into (once the fields exist).
  void AttachFieldRules();

  void ScanBarcode(const QString& scanned);
  // A code that is no goods code: a serial number of the current or a new line, or a range of them.
  void ScanSerial(const QString& scanned);
  // Posts a line being edited when it has an amount and a code.
  void PostEdited();
  // Posts it as above; one that cannot be posted is dropped.
  void PostOrCancelEdited();
  void Delete();
  // The current line's amount from the scales (weighed goods only).
  void Weigh();
  void SetCodeChoiceDialog(TdlgCorrectBarcode* dialog) { code_dialog_ = dialog; }
  // The code of the current line's batch, chosen among the codes its goods came under.
  void ChooseCode();
  void ShowStockLine();

  // The serial number scanned last, kept for the range rule until the next post or move.
  const std::string& PrevSerial() const { return prev_serial_; }
  void ForgetSerial() { prev_serial_.clear(); }

 private:
  void AmountChanged();
  void BeforePost();
  void AfterPost();
  void AfterDelete();
  void CellExpression(data::Field& field, const std::string& text);
  void TypedCode(const std::string& text);
  void TypedTovarID(const std::string& text);
  void ScanLater(const std::string& code);
  void AddSerialRange(const std::string& code);
  void AddSerial(const std::string& code);
  // The line after a code the database did not know is gone, and the cashier told.
  void DropUnknown(const QString& code);

  TfrmCashdesk& window_;
  TdlgCorrectBarcode* code_dialog_ = nullptr;
  std::string prev_serial_;
  // The line the last serial number went to: the grid settling on it again is no move.
  fb::Value prev_serial_line_;
};

}  // namespace cashdesk

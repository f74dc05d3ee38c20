#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QLineEdit;

namespace warehouse {

// The internal and external code of a goods item on a delivery line: proposed from the goods' earlier
// deliveries and the shop's pricing settings, or taken from a scanned barcode.
class TdlgCorBarcode : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCorBarcode(QWidget* parent = nullptr);

  // The delivery the line belongs to; set it before TovarID.
  void SetDelID(int id) { del_id_ = id; }
  int TovarID() const { return tovar_id_; }
  // Proposes both codes for the goods on this delivery.
  void SetTovarID(int id);
  int PosID() const { return pos_id_; }
  QString ExtCode() const;
  QString IntCode() const;

  void ScanBarcode(const QString& code) override;

  QLineEdit* edtExtcode() const { return edt_extcode_; }
  QLineEdit* edtIntcode() const { return edt_intcode_; }

 private:
  QString ReadText(const char* sql) const;
  bool SettingIsOn(const char* key) const;
  QString CodeOfLine() const;

  QLineEdit* edt_extcode_;
  QLineEdit* edt_intcode_;
  int del_id_ = 0;
  int tovar_id_ = 0;
  int pos_id_ = 0;
};

// True for a code whose last digit is the check digit of the others.
bool HasValidCheckDigit(const QString& code);

}  // namespace warehouse

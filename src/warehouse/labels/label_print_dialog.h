#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace warehouse {

// Labels or price tags of one goods code for the print queue. A goods barcode scanned while it is
// open queues its labels at once and keeps the dialog open.
class TdlgPrintLabels : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPrintLabels(QWidget* parent = nullptr);

  QString TovarCode() const;
  void SetTovarCode(const QString& code);
  QString TovarName() const;
  void SetTovarName(const QString& name);
  // An unreadable price reads as 0.
  double TovarPrice() const;
  void SetTovarPrice(double price);
  int TovarAmount() const;
  void SetTovarAmount(int amount);
  // 1 a barcode label, 2 a price tag.
  int LabelType() const;

  void ScanBarcode(const QString& code) override;

  QComboBox* cmbPrintType() const { return cmb_print_type_; }
  QLineEdit* edtTovarCode() const { return edt_tovar_code_; }
  QLabel* lblTovarName() const { return lbl_tovar_name_; }

 protected:
  void FormShow() override;

 private:
  QComboBox* cmb_print_type_;
  QLineEdit* edt_tovar_code_;
  QLabel* lbl_tovar_name_;
  QLineEdit* edt_price_;
  QSpinBox* edt_amount_;
};

}  // namespace warehouse

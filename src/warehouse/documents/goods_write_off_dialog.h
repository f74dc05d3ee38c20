#pragma once

#include "common/ui/windows/dialog_base.h"

class QComboBox;
class QLineEdit;

namespace warehouse {

// Writes an amount of a goods item off, under the login typed into the dialog.
class TdlgOffTovar : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgOffTovar(QWidget* parent = nullptr);

  // Fills the code choice with the codes the goods came in under.
  void SetTovarID(int id);
  // "1.5" and "1,5" read alike; 0 when the field does not read as a number.
  double Amount() const;
  void SetAmount(double amount);

  QComboBox* cmbTovarCode() const { return cmb_tovar_code_; }
  QLineEdit* edtReason() const { return edt_reason_; }
  QLineEdit* edtUserName() const { return edt_user_name_; }
  QLineEdit* edtPassword() const { return edt_password_; }

  void btnOKClick() override;

 private:
  QLineEdit* edt_amount_;
  QLineEdit* edt_reason_;
  QComboBox* cmb_tovar_code_;
  QLineEdit* edt_user_name_;
  QLineEdit* edt_password_;
};

}  // namespace warehouse

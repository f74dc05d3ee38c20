#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace warehouse {

// A new settings block: its type (a host or one of the programs), its name and its parameter.
class TdlgNewConfigItem : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgNewConfigItem(QWidget* parent = nullptr);

  QString ConfType() const;
  // "" while the box is disabled.
  QString ConfName() const;
  QString ConfParam() const;

  QComboBox* cmbType() const { return cmb_type_; }
  QComboBox* cmbName() const { return cmb_name_; }
  QLineEdit* edtParam() const { return edt_param_; }
  QLabel* lblHint() const { return lbl_hint_; }

 private:
  void TypeChanged();

  QComboBox* cmb_type_;
  QComboBox* cmb_name_;
  QLineEdit* edt_param_;
  QLabel* lbl_hint_;
};

}  // namespace warehouse

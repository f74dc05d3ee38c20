#pragma once

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QLineEdit;
class QListWidget;
class QSpinBox;

namespace base {
class Currency;
}  // namespace base

namespace warehouse {

// The choice of a counterparty type and, when asked for, of a group within it.
class TdlgSelCAgentType : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelCAgentType(QWidget* parent = nullptr);

  bool UseSubtype() const { return use_subtype_; }
  void SetUseSubtype(bool use);

  int CTypeID() const;
  void SetCTypeID(int type_id);
  QString CTypeName() const;
  void SetCTypeName(const QString& name);
  // -1 and empty while groups are not asked for or the type has none.
  int SubTypeID() const;
  QString SubTypeName() const;

  QListWidget* lbxTypes() const { return lbx_types_; }
  QListWidget* lbxSubtypes() const { return lbx_subtypes_; }

 private:
  void FillSubtypes();
  void FitWidth();

  bool use_subtype_ = false;
  QListWidget* lbx_types_;
  QListWidget* lbx_subtypes_;
  data::SqlDataSet fds_subtypes_{"fdsSubtypes"};
};

// The threshold and percent of a new cumulative discount.
class TdlgNewDiscount : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgNewDiscount(QWidget* parent = nullptr);

  // The typed sum; raises TInputError when it is not a number.
  base::Currency DiscountSumm() const;
  void SetDiscountSumm(base::Currency summ);
  int DiscountPercent() const;
  void SetDiscountPercent(int percent);

  void btnOKClick() override;

  QLineEdit* edtSumm() const { return edt_summ_; }
  QSpinBox* edtPercent() const { return edt_percent_; }

 private:
  QLineEdit* edt_summ_;
  QSpinBox* edt_percent_;
};

}  // namespace warehouse

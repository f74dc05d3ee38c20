#pragma once

#include <QDate>

#include "common/ui/windows/dialog_base.h"
#include "warehouse/clients/mass_send.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

namespace warehouse {

// The criteria for queueing clients for an SMS: memorable date and year, last purchase, purchases'
// total. OK only while at least one is ticked.
class TdlgSelCustomers : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelCustomers(QWidget* parent = nullptr);

  bool MemDateUsed() const;
  bool MemYearUsed() const;
  bool PurchaseDateUsed() const;
  bool PurchaseSummUsed() const;
  QDate MemDateFrom() const;
  QDate MemDateTo() const;
  int MemYearFrom() const;
  int MemYearTo() const;
  QDate PurchaseDate() const;
  // The amount as typed; a text that is not a number fails the selection.
  QString PurchaseSumm() const;

  // The ticked criteria; raises InputError for an amount that is not a number.
  TSmsSelection Selection() const;
  // Back to the defaults of a fresh dialog (the current month and the two years before this one).
  void ResetCriteria(const QDate& today);

  QCheckBox* chbMemDate() const { return chb_mem_date_; }
  QCheckBox* chbMemYear() const { return chb_mem_year_; }
  QCheckBox* chbPurchaseDate() const { return chb_purchase_date_; }
  QCheckBox* chbPurchaseSumm() const { return chb_purchase_summ_; }
  QLineEdit* edtPurchaseSumm() const { return edt_purchase_summ_; }

 private:
  void UpdateControls();

  QCheckBox* chb_mem_date_;
  QCheckBox* chb_mem_year_;
  QCheckBox* chb_purchase_date_;
  QCheckBox* chb_purchase_summ_;
  QDateEdit* edt_mem_date_from_;
  QDateEdit* edt_mem_date_to_;
  QSpinBox* edt_mem_year_from_;
  QSpinBox* edt_mem_year_to_;
  QDateEdit* edt_purchase_date_;
  QLineEdit* edt_purchase_summ_;
};

}  // namespace warehouse

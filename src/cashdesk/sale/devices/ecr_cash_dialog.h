#pragma once

#include <QString>

#include "base/numbers/currency.h"
#include "common/ui/windows/dialog_base.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace cashdesk {

// "Готівка в касовому реєстраторі": the amount and direction of a service cash movement, with the
// cash of the current and of the previous fiscal shift (a double click takes today's).
class TdlgECRCash : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  static constexpr int kTakeOut = 0;
  static constexpr int kPutIn = 1;

  explicit TdlgECRCash(QWidget* parent = nullptr);

  int Operation() const;
  void SetOperation(int operation);
  // Money, not a float: the typed cents arrive as they were typed.
  base::Currency Summ() const;
  void SetSumm(base::Currency value);
  QString Note() const;
  void SetNote(const QString& note);
  base::Currency CashToday() const { return cash_today_; }
  void SetCashToday(base::Currency value);
  base::Currency CashYestday() const { return cash_yesterday_; }
  void SetCashYestday(base::Currency value);

  QLineEdit* edtSumm() const { return edt_summ_; }
  QLabel* lblCashToday() const { return lbl_cash_today_; }
  QLabel* lblCashYesterday() const { return lbl_cash_yesterday_; }
  QComboBox* cmbOperation() const { return cmb_operation_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QComboBox* cmb_operation_;
  QLineEdit* edt_summ_;
  QLineEdit* edt_note_;
  QLabel* lbl_cash_today_;
  QLabel* lbl_cash_yesterday_;
  base::Currency cash_today_;
  base::Currency cash_yesterday_;
};

// The amount text: in the workstation's form, else with "," read as ".", else with "." read as ",";
// 0 when none of them is a number.
base::Currency ParseCashAmount(const QString& text);

}  // namespace cashdesk

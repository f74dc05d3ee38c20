#pragma once

#include <QDialog>

#include "bar/bar_orders.h"

class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace bar {

// The booking of an order ahead: the day and time it is booked for, the deposit and a note.
class TdlgDeposit : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgDeposit(QWidget* parent = nullptr);

  // Tomorrow at 18:00, no deposit, no note, and which order it is.
  void Preset(const QString& order_info);
  // The booking as entered; the order and the operator are the caller's.
  TDeposit Result() const;

  QDateEdit* edtDate() const { return edt_date_; }
  QTimeEdit* edtTime() const { return edt_time_; }
  QLineEdit* edtSum() const { return edt_sum_; }
  QLineEdit* edtNote() const { return edt_note_; }

 private:
  void UpdateOk();

  QLabel* lbl_info_;
  QDateEdit* edt_date_;
  QTimeEdit* edt_time_;
  QLineEdit* edt_sum_;
  QLineEdit* edt_note_;
  QDialogButtonBox* buttons_;
};

}  // namespace bar

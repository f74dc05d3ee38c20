#pragma once

#include <QString>

#include "common/ui/windows/login_dialog.h"

class QDoubleSpinBox;
class QLineEdit;

namespace common {

// Corrects a line of a posted document: the new amount and prices with the reason, confirmed by a
// login whose rights the caller judges.
class TdlgCorrectClosedDoc : public TdlgLogin {
  Q_OBJECT

 public:
  explicit TdlgCorrectClosedDoc(QWidget* parent = nullptr);

  double Amount() const;
  void SetAmount(double value);
  double IncPrice() const;
  void SetIncPrice(double value);
  double OutPrice() const;
  void SetOutPrice(double value);
  QString Reason() const;
  void SetReason(const QString& reason);

  QDoubleSpinBox* eedNewAmount() const { return eed_new_amount_; }
  QDoubleSpinBox* eedNewIncPrice() const { return eed_new_inc_price_; }
  QDoubleSpinBox* eedNewOutPrice() const { return eed_new_out_price_; }
  QLineEdit* eedReason() const { return eed_reason_; }

 protected:
  void FormShow() override;

 private:
  QDoubleSpinBox* eed_new_amount_;
  QDoubleSpinBox* eed_new_inc_price_;
  QDoubleSpinBox* eed_new_out_price_;
  QLineEdit* eed_reason_;
};

}  // namespace common

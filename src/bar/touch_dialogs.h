#pragma once

#include <QString>
#include <optional>

#include "base/numbers/currency.h"
#include "common/ui/windows/dialog_base.h"
#include "common/ui/windows/login_dialog.h"

class QLineEdit;
class QPushButton;

namespace bar {

// "Калькулятор": a borderless keypad that pops up under a tapped field and gives the value of the
// expression typed on it.
class TdlgCalc : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgCalc(QWidget* parent = nullptr);

  // Shows it at that point of the screen, kept on the screen, starting from "0": true on OK.
  bool Popup(int x, int y);
  // Opens it under a field.
  bool PopupUnder(QWidget& field);

  QString Expression() const;
  void SetExpression(const QString& expression);
  // The value, or nothing while the expression is no number ("N/A" is shown).
  std::optional<double> ExpResult() const { return result_; }
  // A key of the pad: the digits, ",", "(", ")", "/", "x" (for "*"), "-", "+", "<-", "Cancel".
  void PressKey(const QString& key);

  QLineEdit* edtExpression() const { return edt_expression_; }
  QLineEdit* edtResult() const { return edt_result_; }

 protected:
  void done(int result) override;
  void changeEvent(QEvent* event) override;
  void PlaceOnShow() override;

 private:
  QLineEdit* edt_expression_;
  QLineEdit* edt_result_;
  std::optional<double> result_;
  bool closing_ = false;
};

// "Закриваємо замовлення": the paid amount of a check and the change, confirmed by a login.
class TdlgCloseOrder : public common::TdlgLogin {
  Q_OBJECT
 public:
  explicit TdlgCloseOrder(TdlgCalc* calculator, QWidget* parent = nullptr);

  void SetOrderSumm(base::Currency sum);
  base::Currency PayedSumm() const { return payed_; }
  void SetPayedSumm(base::Currency sum);
  base::Currency RestSumm() const { return rest_; }
  // Text typed into the paid field: a full stop at its end is the decimal comma.
  void PayedTyped(const QString& text);
  // The calculator under the paid field.
  void CalculatePayed();

  QLineEdit* edtOrderSumm() const { return edt_order_summ_; }
  QLineEdit* edtPayedSumm() const { return edt_payed_summ_; }
  QLineEdit* edtRestSumm() const { return edt_rest_summ_; }

  // A login that fails is said and the dialog stays.
  void btnOKClick() override;
  // A paid amount typed below the sum closes the check only when the bartender confirms it (also
  // after a staff card).
  void accept() override;

 protected:
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowRest();

  TdlgCalc* calculator_;
  QLineEdit* edt_order_summ_;
  QLineEdit* edt_payed_summ_;
  QLineEdit* edt_rest_summ_;
  base::Currency order_;
  base::Currency payed_;
  base::Currency rest_;
};

// "Знижка": a discount on a check by a per cent of its sum, a sum computed on the calculator or a
// scanned discount card, confirmed by a login.
class TdlgMakeDiscount : public common::TdlgLogin {
  Q_OBJECT
 public:
  explicit TdlgMakeDiscount(TdlgCalc* calculator, QWidget* parent = nullptr);

  void SetDocSumm(base::Currency sum) { doc_ = sum; }
  const QString& DiscountCode() const { return discount_code_; }
  // The discount in the manual field; 0 when it is no number.
  base::Currency DiscountSumm() const;
  void SetDiscountSumm(base::Currency sum);
  // The per cent buttons.
  void TakePercent(int percent);
  void CalculateDiscount();
  void ScanBarcode(const QString& code) override;

  QLineEdit* edtDiscountCode() const { return edt_discount_code_; }
  QLineEdit* edtDiscountManual() const { return edt_discount_manual_; }

 protected:
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TdlgCalc* calculator_;
  QLineEdit* edt_discount_code_;
  QLineEdit* edt_discount_manual_;
  base::Currency doc_;
  QString discount_code_;
};

}  // namespace bar

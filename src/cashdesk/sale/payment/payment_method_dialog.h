#pragma once

#include <QString>

#include "base/numbers/currency.h"
#include "cashdesk/sale/check/check_payment.h"
#include "common/ui/windows/dialog_base.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cashdesk {

// "Спосіб оплати": splits the amount due of a check over cash, card terminal, bonus account and a
// gift certificate (scanned while the dialog is open).
class TdlgBonusCalcs : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgBonusCalcs(QWidget* parent = nullptr);

  base::Currency BonusTotal() const;
  void SetBonusTotal(base::Currency value);
  base::Currency CertTotal() const { return cert_total_; }
  void SetCertTotal(base::Currency value) { cert_total_ = value; }
  base::Currency PaySumm() const;
  void SetPaySumm(base::Currency value);
  base::Currency PayWithCash() const;
  void SetPayWithCash(base::Currency value);
  base::Currency PayWithTerm() const;
  void SetPayWithTerm(base::Currency value);
  base::Currency PayWithBonus() const;
  void SetPayWithBonus(base::Currency value);
  base::Currency PayWithCert() const;
  void SetPayWithCert(base::Currency value);
  int CertificateAcc() const { return certificate_acc_; }
  void SetCertificateAcc(int account);
  void SetInfo(const QString& info);

  // A scanned code is taken as a gift certificate.
  void ScanBarcode(const QString& code) override;
  void btnPayCashClick();
  void btnPayCardClick();
  // The parts typed must pay the amount due within the balances; a refusal names its field.
  void btnOKClick() override;
  TPaymentParts Parts() const;
  TPaymentLimits Limits() const;

  QLineEdit* enePayWithCash() const { return ene_cash_; }
  QLineEdit* enePayWithTerm() const { return ene_term_; }
  QLineEdit* enePayWithBonus() const { return ene_bonus_; }
  QLineEdit* enePayWithCert() const { return ene_cert_; }
  QLabel* lblInfo() const { return lbl_info_; }

 protected:
  void FormShow() override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void SetEditable(QLineEdit* edit, QPushButton* button, bool editable);

  QLabel* lbl_info_;
  QLineEdit* ene_bonus_total_;
  QLineEdit* ene_pay_summ_;
  QLineEdit* ene_cash_;
  QLineEdit* ene_term_;
  QLineEdit* ene_bonus_;
  QLineEdit* ene_cert_;
  QPushButton* btn_pay_cash_;
  QPushButton* btn_pay_card_;
  QPushButton* btn_pay_cert_;
  QPushButton* btn_pay_bonus_;
  base::Currency cert_total_;
  int certificate_acc_ = 0;
};

// Money in an editor: "0.00" with the workstation's separator; text that is no number reads 0.
base::Currency MoneyOfEdit(const QLineEdit* edit);
void SetMoneyOfEdit(QLineEdit* edit, base::Currency value);

}  // namespace cashdesk

#pragma once

#include <QDate>
#include <QString>

#include "common/ui/windows/dialog_base.h"
#include "fb/value.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace fb {
class Statement;
class Transaction;
}  // namespace fb

namespace common {

// One payment between an own company (the sender) and an outside counterparty (the receiver),
// stored posted in M_MONEY. Callers set the properties (a new payment: PaymentID -1 first), show it
// and read PaymentID after OK.
class TdlgPayment : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgPayment(QWidget* parent = nullptr);

  int PaymentID() const { return payment_id_; }
  // Below 0: a new payment, whose id is taken at once; else the stored payment is shown.
  void SetPaymentID(int id);
  int SenderID() const { return sender_id_; }
  void SetSenderID(int id);
  int ReceiverID() const { return receiver_id_; }
  void SetReceiverID(int id);
  int SenderBank() const { return sender_bank_; }
  void SetSenderBank(int id);
  int ReceiverBank() const { return receiver_bank_; }
  void SetReceiverBank(int id);
  // The sum and the course as typed, to two decimals.
  fb::Numeric Summ() const;
  void SetSumm(const fb::Numeric& summ);
  fb::Numeric Cource() const;
  void SetCource(const fb::Numeric& cource);
  QString Reason() const;
  void SetReason(const QString& reason);
  int PayForm() const;
  void SetPayForm(int form);
  int PayType() const;
  void SetPayType(int type);
  int Currency() const;
  void SetCurrency(int currency);
  bool Incoming() const;
  void SetIncoming(bool incoming);
  QDate PayDate() const;
  void SetPayDate(const QDate& date);
  QString PayNumber() const;
  int UserID() const { return user_id_; }
  void SetUserID(int id) { user_id_ = id; }
  // Chart-of-accounts ids of the debit and credit combos; -1 when none is chosen.
  int DtID() const;
  void SetDtID(int id);
  int KtID() const;
  void SetKtID(int id);
  bool ZeroCalcs() const;
  void SetZeroCalcs(bool zero);

  void btnOKClick() override;
  void ChooseBank(bool sender);
  void ChooseCounterparty(bool sender);

  QLineEdit* edtSumm() const { return edt_summ_; }
  QLineEdit* edtCource() const { return edt_cource_; }
  QCheckBox* chbIncoming() const { return chb_incoming_; }
  QCheckBox* chbOutgoing() const { return chb_outgoing_; }
  QComboBox* cmbDt() const { return cmb_dt_; }
  QPushButton* btnSenderBank() const { return btn_sender_bank_; }

 private:
  void FillAccounts();
  void SavePayment(fb::Transaction& transaction);
  void BindPayment(fb::Statement& statement) const;
  void ZeroSettlements(fb::Transaction& transaction);
  QString BankHint(int id) const;
  int DefaultBank(int cagent) const;
  QString Alias(int cagent) const;

  QLineEdit* ede_sender_;
  QLineEdit* ede_receiver_;
  QPushButton* btn_sender_bank_;
  QPushButton* btn_receiver_bank_;
  QLineEdit* edt_summ_;
  QLineEdit* edt_reason_;
  QComboBox* cmb_pay_form_;
  QComboBox* cmb_pay_type_;
  QComboBox* cmb_currency_;
  QLineEdit* edt_cource_;
  QCheckBox* chb_incoming_;
  QCheckBox* chb_outgoing_;
  QDateEdit* dtp_pay_date_;
  QLineEdit* edt_number_;
  QComboBox* cmb_dt_;
  QComboBox* cmb_kt_;
  QCheckBox* chb_zero_calcs_;
  int payment_id_ = -1;
  int sender_id_ = -1;
  int receiver_id_ = -1;
  int sender_bank_ = -1;
  int receiver_bank_ = -1;
  int user_id_ = 0;
  bool new_payment_ = true;
};

// The text of a sum or course box as an exact amount to two decimals: "." and "," both separate the
// decimals. Text that is no number raises fb::Error.
fb::Numeric PaymentAmount(const QString& text);

}  // namespace common

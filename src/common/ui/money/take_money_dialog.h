#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "base/numbers/currency.h"
#include "base/time/date_serial.h"
#include "common/ui/windows/dialog_base.h"

class QDateEdit;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace common {

class TdlgSelCAgent;
class TdlgValuesList;

// "Прийом і видача готівки": who takes cash into the cash desk or out of it, how much, why, for which
// counterparty and on which day, confirmed by a login (typed, or a scanned staff card). It proposes
// the reason and the sum from the chosen counterparty's balance. The dialog writes nothing: the
// caller reads its result after OK.
class TdlgTakeMoney : public TfrmParentDlg {
  Q_OBJECT
 public:
  static constexpr int kCashIn = 0;
  static constexpr int kCashOut = 1;
  using Clock = std::function<base::TDateTime()>;
  using ModalRunner = std::function<bool(QDialog&)>;

  explicit TdlgTakeMoney(QWidget* parent = nullptr);

  base::Currency PaySumm() const;
  QDate PayDate() const;
  QString PayReason() const;
  int PayType() const;
  int ContragentID() const { return contragent_id_; }
  int ContragentType() const { return contragent_type_; }
  int OperatorID() const { return operator_id_; }

  // The dialogs its reason and counterparty buttons open.
  void SetChoiceDialogs(TdlgValuesList* reasons, TdlgSelCAgent* counterparties, ModalRunner run_modal);
  // The time the operation's day is judged by; tests fix it.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // The cash the drawer holds: a cash-out of more is refused. Without it any sum goes out.
  void SetDrawer(std::function<base::Currency()> drawer) { drawer_ = std::move(drawer); }

  void ChooseReason();
  void ChooseCounterparty();
  // Proposes the operation, reason and sum for a counterparty (its type and alias read when -1).
  void FillForCounterparty(int id, int type, const QString& alias);
  void btnOKClick() override;
  // A staff card is the login; with a sum and a reason the dialog closes with OK at once.
  void OpenScannedDocument(int doc_type, int doc_id) override;
  bool LogsInByCard() const override { return true; }

  QLineEdit* edtSumm() const { return edt_summ_; }
  QLineEdit* edeReason() const { return ede_reason_; }
  QLineEdit* edtUser() const { return edt_user_; }
  QLineEdit* edtPassword() const { return edt_password_; }
  QDateEdit* dtpPayDate() const { return dtp_pay_date_; }
  QRadioButton* rbnCashIn() const { return rbn_in_; }
  QRadioButton* rbnCashOut() const { return rbn_out_; }

 protected:
  void FormShow() override;

 private:
  void UpdateOk();
  // Checks the reason and the login; false (the user was told) when the dialog stays open.
  bool Confirm(const std::optional<TStaffCard>& card);

  QRadioButton* rbn_in_;
  QRadioButton* rbn_out_;
  QLineEdit* edt_summ_;
  QDateEdit* dtp_pay_date_;
  QLineEdit* ede_reason_;
  QLineEdit* edt_user_;
  QLineEdit* edt_password_;
  TdlgValuesList* reasons_ = nullptr;
  TdlgSelCAgent* counterparties_ = nullptr;
  ModalRunner run_modal_;
  Clock clock_;
  std::function<base::Currency()> drawer_;
  int contragent_id_ = -1;
  int contragent_type_ = -1;
  int operator_id_ = 0;
  std::optional<TStaffCard> card_;
};

}  // namespace common

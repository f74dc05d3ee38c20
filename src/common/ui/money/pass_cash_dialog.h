#pragma once

#include <functional>

#include <QDate>
#include <QString>

#include "base/numbers/currency.h"
#include "base/time/date_serial.h"
#include "common/core/shop/cash_handover.h"
#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace common {

// "Здати касу": the day's cash of the desk handed over (amount, rest, worker, note, day), proposed
// from the day's cash sales. OK always closes the dialog; the hand-over happened only when
// UserRights is above 0 afterwards.
class TdlgPassCash : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgPassCash(QWidget* parent = nullptr);

  int UserRights() const { return user_rights_; }
  base::Currency TodaySumm() const { return today_summ_; }
  base::Currency PassSumm() const;
  void SetPassSumm(base::Currency value);
  base::Currency RestSumm() const;
  void SetRestSumm(base::Currency value);
  QDate ReportDate() const;
  void SetReportDate(const QDate& date);
  bool PrintReport() const;
  // What the drawer holds by now, as the dialog proposes it to be handed over: the day and the total.
  THandoverProposal Proposal() const;
  // The time the hand-over's day is judged by; tests fix it.
  void SetClock(std::function<base::TDateTime()> clock) { clock_ = std::move(clock); }

  void btnOKClick() override;
  // A staff card logs its worker in; with an amount filled the hand-over goes on at once.
  void OpenScannedDocument(int doc_type, int doc_id) override;
  bool LogsInByCard() const override { return true; }

  QLineEdit* edtCash() const { return edt_cash_; }
  QLineEdit* edtRest() const { return edt_rest_; }
  QLineEdit* edtLogin() const { return edt_login_; }
  QLineEdit* edtPassword() const { return edt_password_; }
  QLineEdit* edtNote() const { return edt_note_; }
  QDateEdit* dtpPayDate() const { return dtp_pay_date_; }
  QCheckBox* chbSetTomorrow() const { return chb_set_tomorrow_; }

  // Takings the desk holds outside its cash checks (the bar's paid orders until the day's close), added
  // to what the dialog proposes.
  void SetOtherTakings(std::function<base::Currency()> takings) { other_takings_ = std::move(takings); }
  // How far the clock of the desk's fiscal documents is ahead of the desk's own, in minutes.
  void SetFiscalClockAhead(std::function<int()> minutes) { fiscal_ahead_ = std::move(minutes); }
  // A warning shown above the amounts at every show (the desk's checks still waiting for their fiscal
  // number); nothing when it gives an empty text.
  void SetNotice(std::function<QString()> notice) { notice_ = std::move(notice); }
  QLabel* lblNotice() const { return lbl_notice_; }

 protected:
  void FormShow() override;

 private:
  void Propose();
  void UpdateOk();
  void CashLeft();
  bool Hand(const THandoverLogin& login);
  // Shows why the amounts cannot be written, if they cannot.
  bool AmountsRefused();
  // The day's cash report by mail, when the settings ask for it.
  void MailCashReport();

  QLabel* lbl_notice_;
  QLineEdit* edt_cash_;
  QLineEdit* edt_rest_;
  QLineEdit* edt_login_;
  QLineEdit* edt_password_;
  QLineEdit* edt_note_;
  QDateEdit* dtp_pay_date_;
  QCheckBox* chb_set_tomorrow_;
  QCheckBox* chb_print_report_;
  bool auto_values_ = true;
  int user_rights_ = -1;
  base::Currency today_summ_;
  std::optional<TStaffCard> card_;
  std::function<base::Currency()> other_takings_;
  std::function<QString()> notice_;
  std::function<int()> fiscal_ahead_;
  std::function<base::TDateTime()> clock_ = base::Now;
};

}  // namespace common

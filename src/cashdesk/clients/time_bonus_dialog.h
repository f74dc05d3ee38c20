#pragma once

#include <QString>

#include "cashdesk/clients/time_accounting.h"
#include "common/ui/windows/dialog_base.h"

class QLineEdit;

namespace cashdesk {

// "Нарахувати бонуси": hours put on the card of the client whose card is scanned, for a reason, by an
// administrator who logs in by name and password or with a staff card. OK adds them; a refusal is
// shown and keeps the dialog open with what was typed.
class TdlgAddTimeBonus : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAddTimeBonus(QWidget* parent = nullptr);

  // Empties every field and forgets the client and the staff card, before each use.
  void Reset();

  int ClientID() const { return client_.client_id; }
  int ClientAccID() const { return client_.tariff_id; }
  const QString& ClientCode() const { return client_code_; }
  // Looks the client up by the card; an unknown card changes nothing.
  void SetClientCode(const QString& code);
  QString ClientName() const;
  QString ClientAcc() const;
  // The typed hours; 0 when they are no whole number.
  int BonusHours() const;
  QString BonusReason() const;
  QString AdminName() const;

  void btnOKClick() override;
  // A staff card logs its worker in as the administrator.
  void OpenScannedDocument(int doc_type, int doc_id) override;
  bool LogsInByCard() const override { return true; }
  // A client's card.
  void ScanBarcode(const QString& code) override;

  QLineEdit* edtClientName() const { return edt_client_name_; }
  QLineEdit* edtClientAcc() const { return edt_client_acc_; }
  QLineEdit* edtBonusHours() const { return edt_bonus_hours_; }
  QLineEdit* edtBonusReason() const { return edt_bonus_reason_; }
  QLineEdit* edtAdminName() const { return edt_admin_name_; }
  QLineEdit* edtAdminPass() const { return edt_admin_pass_; }

 private:
  QLineEdit* edt_client_name_;
  QLineEdit* edt_client_acc_;
  QLineEdit* edt_bonus_hours_;
  QLineEdit* edt_bonus_reason_;
  QLineEdit* edt_admin_name_;
  QLineEdit* edt_admin_pass_;
  TTimeClient client_;
  QString client_code_;
  std::optional<common::TStaffCard> card_;
};

}  // namespace cashdesk

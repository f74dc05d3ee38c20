#pragma once

#include <QString>

#include "common/core/settings/settings_node.h"
#include "common/ui/windows/login_dialog.h"

class QCheckBox;
class QComboBox;

namespace repair {

// "Ремонт завершено": the end of a repair confirmed by a fresh login; whether the client gets an SMS
// stays as it was chosen last (no SMS at the first use).
class TdlgSubmitRepair : public common::TdlgLogin {
  Q_OBJECT
 public:
  explicit TdlgSubmitRepair(QWidget* parent = nullptr);

  bool SendSMS() const;
  void SetSendSMS(bool send);
  QCheckBox* chbSendSMS() const { return chb_send_sms_; }

 private:
  QCheckBox* chb_send_sms_;
};

// "Ремонт відхилено": a refusal confirmed by a fresh login, with its reason from the settings'
// `CancelCodes` and the SMS choice (an SMS at the first use, then as chosen last).
class TdlgCancelRepair : public common::TdlgLogin {
  Q_OBJECT
 public:
  explicit TdlgCancelRepair(QWidget* parent = nullptr);

  // The code of the reason chosen; nothing when the settings give no reasons.
  std::optional<int> CancelReason() const;
  // Fills the reasons from `CancelCodes` the first time, then chooses the first one.
  void SetCancelReason(int code, const common::TSettingsNode& cancel_codes);
  bool SendSMS() const;
  void SetSendSMS(bool send);
  QComboBox* cmbReason() const { return cmb_reason_; }
  QCheckBox* chbSendSMS() const { return chb_send_sms_; }

 private:
  QComboBox* cmb_reason_;
  QCheckBox* chb_send_sms_;
};

}  // namespace repair

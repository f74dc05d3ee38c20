/*
 * Builds the two dialogs that end a repair, one for finished work and one for refused work, each
 * by adding its own controls to the login dialog's content layout. The caller sets the SMS choice,
 * and for a refusal the list of reasons, then reads the answers back through the getters. Neither
 * dialog sends a message or changes an order itself.
 */
#include "repair/closing_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "repair/window_classes.h"

namespace repair {
namespace {

constexpr int kWidth = 380;

}  // namespace

TdlgSubmitRepair::TdlgSubmitRepair(QWidget* parent)
    : common::TdlgLogin(QLatin1String(window_class::kTdlgSubmitRepair), QStringLiteral("dlgSubmitRepair"),
                        parent),
      chb_send_sms_(new QCheckBox(QStringLiteral("Відправити СМС клієнтові"), this)) {
  setWindowTitle(QStringLiteral("Ремонт завершено"));
  chb_send_sms_->setObjectName(QStringLiteral("chbSendSMS"));
  ContentLayout()->addWidget(chb_send_sms_);
  // Taken after the check box is added, so the minimum height includes it.
  setMinimumSize(kWidth, minimumSizeHint().height());
}

bool TdlgSubmitRepair::SendSMS() const {
  return chb_send_sms_->isChecked();
}

void TdlgSubmitRepair::SetSendSMS(bool send) {
  chb_send_sms_->setChecked(send);
}

TdlgCancelRepair::TdlgCancelRepair(QWidget* parent)
    : common::TdlgLogin(QLatin1String(window_class::kTdlgCancelRepair), QStringLiteral("dlgCancelRepair"),
                        parent),
      cmb_reason_(new QComboBox(this)),
      chb_send_sms_(new QCheckBox(QStringLiteral("Відправити СМС клієнтові"), this)) {
  setWindowTitle(QStringLiteral("Ремонт відхилено"));
  cmb_reason_->setObjectName(QStringLiteral("cmbReason"));
  chb_send_sms_->setObjectName(QStringLiteral("chbSendSMS"));
  // A refusal starts with the message ticked, while the finished-repair dialog starts without it.
  chb_send_sms_->setChecked(true);
  auto* reason = new QVBoxLayout;
  reason->addWidget(new QLabel(QStringLiteral("Вкажіть причину відхилення ремонту"), this));
  reason->addWidget(cmb_reason_);
  // Index 0 puts the reason above the login fields; the check box goes below them.
  ContentLayout()->insertLayout(0, reason);
  ContentLayout()->addWidget(chb_send_sms_);
  setMinimumSize(kWidth, minimumSizeHint().height());
}

// Returns the code stored with the entry, not its row in the list, and nothing when no entry is
// selected.
std::optional<int> TdlgCancelRepair::CancelReason() const {
  if (cmb_reason_->currentIndex() < 0) {
    return std::nullopt;
  }
  return cmb_reason_->currentData().toInt();
}

void TdlgCancelRepair::SetCancelReason(int, const common::TSettingsNode& cancel_codes) {
  // The list is read once a run.
  if (cmb_reason_->count() == 0 && cancel_codes.IsSequence()) {
    for (int i = 0; i < cancel_codes.Count(); ++i) {
      const common::TSettingsNode entry = cancel_codes.NodeAt(i);
      const std::string text = entry.GetStr("Description", "");
      // Entries without a description are skipped, so rows and codes can differ; the code
      // therefore travels as item data.
      if (!text.empty()) {
        cmb_reason_->addItem(QString::fromStdString(text), entry.GetInt("Index", 0));
      }
    }
  }
  // Each call goes back to the first reason. With an empty list the index is -1, which
  // CancelReason reports as no reason.
  cmb_reason_->setCurrentIndex(cmb_reason_->count() > 0 ? 0 : -1);
}

bool TdlgCancelRepair::SendSMS() const {
  return chb_send_sms_->isChecked();
}

void TdlgCancelRepair::SetSendSMS(bool send) {
  chb_send_sms_->setChecked(send);
}

}  // namespace repair

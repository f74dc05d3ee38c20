/*
 * Holds the hardware service's settings and status, and creates its event socket object on the
 * first connection with the service enabled.
 */
#include "common/ui/host/main_hardware.h"

#include "kelvarn/kelvarn_settings.h"
#include "kelvarn/kelvarn_status.h"

namespace common {

TMainHardware::TMainHardware(TKelvarnEventSockets::Hooks hooks)
    : hooks_(std::move(hooks)),
      kelvarn_(std::make_unique<kelvarn::TKelvarnSettings>()),
      kelvarn_status_(std::make_unique<kelvarn::TKelvarnStatus>()) {
  last_payment_ = kelvarn::TPaymentParams::Initial(0, 0);
}

TMainHardware::~TMainHardware() = default;

void TMainHardware::SetKelvarn(const kelvarn::TKelvarnSettings& settings) {
  *kelvarn_ = settings;
}

void TMainHardware::ConnectEventSocket() {
  if (!kelvarn_->Enabled) {
    return;
  }
  // The object is made once and refers to the status held here; later calls reuse it with the
  // current settings, and it ignores them while connected or searching.
  if (!kelvarn_events_) {
    kelvarn_events_ = std::make_unique<TKelvarnEventSockets>(*kelvarn_status_, hooks_);
    hooks_.show_status(TKelvarnEventSockets::kImageUndefined);
  }
  kelvarn_events_->ConnectEventSocket(*kelvarn_);
}

void TMainHardware::SendActivity() {
  if (kelvarn_events_) {
    kelvarn_events_->SendActivity();
  }
}

}  // namespace common

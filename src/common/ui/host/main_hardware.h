#pragma once

#include <memory>

#include "common/ui/hardware/kelvarn_event_sockets.h"
#include "kelvarn/fiscal_params.h"

namespace kelvarn {
class TKelvarnSettings;
class TKelvarnStatus;
}  // namespace kelvarn

namespace common {

// The hardware service as the main window knows it: its settings from the host block, the status
// its event socket reports, the socket itself (scanned codes, the status icon, the activity
// notice), and the fiscal register's state and the last payment, which the reports read. The main
// window holds it; the others reach it through `TMainHost::Hardware()`.
class TMainHardware {
 public:
  // What the socket asks of the program: tokens, the log, the delivery of scanned codes, the icon.
  explicit TMainHardware(TKelvarnEventSockets::Hooks hooks);
  ~TMainHardware();
  TMainHardware(const TMainHardware&) = delete;
  TMainHardware& operator=(const TMainHardware&) = delete;

  const kelvarn::TKelvarnSettings& Kelvarn() const { return *kelvarn_; }
  kelvarn::TKelvarnStatus& KelvarnStatus() const { return *kelvarn_status_; }
  // Connects the event socket when the service is enabled (again after a settings change).
  void ConnectEventSocket();
  // Tells the service that someone is at the workstation again.
  void SendActivity();
  TKelvarnEventSockets* KelvarnEventSockets() const { return kelvarn_events_.get(); }

  // The fiscal register's state: loaded at the start, then kept by the fiscal calls.
  const kelvarn::TPRROStatus& PRROStatus() const { return prro_status_; }
  kelvarn::TPRROStatus& MutablePRROStatus() { return prro_status_; }
  // The payment stored last, for its receipt.
  const kelvarn::TPaymentParams& LastPaymentParams() const { return last_payment_; }
  void SetLastPaymentParams(const kelvarn::TPaymentParams& payment) { last_payment_ = payment; }

  // The main window's start-up and end.
  void SetKelvarn(const kelvarn::TKelvarnSettings& settings);
  // The socket's threads end here, before what its hooks reach goes.
  void StopEventSockets() { kelvarn_events_.reset(); }

 private:
  TKelvarnEventSockets::Hooks hooks_;
  std::unique_ptr<kelvarn::TKelvarnSettings> kelvarn_;
  std::unique_ptr<kelvarn::TKelvarnStatus> kelvarn_status_;
  // After the status: its threads end before the status goes.
  std::unique_ptr<TKelvarnEventSockets> kelvarn_events_;
  kelvarn::TPRROStatus prro_status_;
  kelvarn::TPaymentParams last_payment_;
};

}  // namespace common

#pragma once

#include <memory>

#include "common/ui/host/kelvarn_event_sockets.h"
#include "kelvarn/fiscal_params.h"

namespace kelvarn {
class TKelvarnSettings;
class TKelvarnStatus;
}  // namespace kelvarn

namespace common {

// The hardware service as the main window knows it: its settings from the host block, the status
// its event socket reports, the socket itself (scanned codes, the status icon, the activity
// notice), and the fiscal register's state, the current fiscal receipt and the last payment, which
// the reports read.
class TMainHardware {
 public:
  const kelvarn::TKelvarnSettings& Kelvarn() const { return *kelvarn_; }
  kelvarn::TKelvarnStatus& KelvarnStatus() const { return *kelvarn_status_; }
  // Connects the event socket when the service is enabled (again after a settings change).
  void ConnectEventSocket();
  // Tells the service that someone is at the workstation again.
  void SendActivity();
  TKelvarnEventSockets* KelvarnEventSockets() const { return kelvarn_events_.get(); }

  kelvarn::TPRROStatus PRROStatus;
  kelvarn::TFiscalReceiptParams FiscalReceiptParams;
  kelvarn::TPaymentParams LastPaymentParams;

 protected:
  // What the socket asks of the program: tokens, the log, the delivery of scanned codes, the icon.
  explicit TMainHardware(TKelvarnEventSockets::Hooks hooks);
  ~TMainHardware();
  TMainHardware(const TMainHardware&) = delete;
  TMainHardware& operator=(const TMainHardware&) = delete;

  void SetKelvarn(const kelvarn::TKelvarnSettings& settings);
  // The socket's threads end here, before what its hooks reach goes.
  void StopEventSockets() { kelvarn_events_.reset(); }

 private:
  TKelvarnEventSockets::Hooks hooks_;
  std::unique_ptr<kelvarn::TKelvarnSettings> kelvarn_;
  std::unique_ptr<kelvarn::TKelvarnStatus> kelvarn_status_;
  // After the status: its threads end before the status goes.
  std::unique_ptr<TKelvarnEventSockets> kelvarn_events_;
};

}  // namespace common

#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "cashdesk/fiscal/rro_fiscal.h"
#include "cashdesk/sale/check/sale_login.h"
#include "cashdesk/sale/devices/print_jobs.h"
#include "cashdesk/sale/devices/service_call.h"
#include "fb/attachment.h"
#include "kelvarn/kelvarn_client.h"

class QWidget;

namespace common {
class TMainHardware;
}

namespace cashdesk {

// The hardware service as the sale window uses it: the service client, the fiscal register on an
// attachment of its own, the receipt printer and the scales. Calls run off the window's thread with
// their progress window. Nothing is made while the service is disabled.
class TSaleDevices {
 public:
  // The program's hardware part, the login of a cashier the fiscal register may ask for, and whether
  // the day's cash is handed over.
  TSaleDevices(QWidget& window, common::TMainHardware& hardware, std::function<std::optional<TLogin>()> login,
               std::function<bool()> cash_passed);
  ~TSaleDevices();

  // Makes the client and the fiscal register, once, when the service is enabled.
  void Create();
  TRROFiscal* Fiscal() const { return fiscal_.get(); }
  // The register would need a new shift for a check begun now, and the day's cash is handed over: no
  // shift opens after that today, so the check could not be fiscalised today.
  bool NoShiftAfterHandover() const;
  kelvarn::TKelvarnClient* Client() const { return client_.get(); }
  TServiceCalls& Calls() { return calls_; }
  // Runs a call to the service off the window's thread, with its progress window and cancel; the
  // call's error is raised here.
  void Run(const QString& text, const std::function<void()>& call) { calls_.Run(text, call); }
  // The same for a call to the fiscal register, which goes with the token of the worker logged in:
  // while nobody is, a worker logs in first, and is the cashier the register asks for during the
  // call. Raises EFiscalRefusal when nobody does.
  void RunFiscal(const QString& text, const std::function<void()>& call);
  bool Running() const { return calls_.Running(); }
  // A fiscal operation's error as the cashier reads it, with what a cancel leaves behind.
  void ShowError(const std::exception& error) const;

  TKelvarnPrintJobs PrintJobs() const;
  // Sends a print document to the service's printer; failures are logged and shown.
  void Print(const TPrintDocument& document);
  // The weight the service's scales report, in grams; none when they do not answer "ok".
  std::optional<int> ReadScales();

 private:
  common::TMainHardware& hardware_;
  std::function<std::optional<TLogin>()> login_;
  std::function<bool()> cash_passed_;
  // The worker who logged in for the fiscal call now running, if that call asked for one.
  std::optional<TLogin> call_login_;
  TServiceCalls calls_;
  std::unique_ptr<kelvarn::TKelvarnClient> client_;
  std::unique_ptr<fb::Attachment> fiscal_db_;
  std::unique_ptr<TRROFiscal> fiscal_;
};

}  // namespace cashdesk

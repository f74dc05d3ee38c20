#pragma once

#include <sys/types.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashdesk/fiscal/rro_fiscal.h"
#include "fb/attachment.h"
#include "temp_database.h"

namespace vesk_test {

// A simulator process of the caller's own, stopped on destruction.
class SimProcess {
 public:
  SimProcess();
  // The simulator another process started, at that URL; it is left running.
  explicit SimProcess(std::string url);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  const std::string& url() const { return url_; }
  // Stops the simulator and starts it again on the same port: a service that lost its shifts and
  // documents.
  void Restart();
  // POSTs to the control interface ("/sim/...") and gives the reply; raises when it fails.
  nlohmann::json Control(const std::string& path,
                         const nlohmann::json& body = nlohmann::json::object()) const;

 private:
  void Start(int port);
  void Stop();

  testsupport::TempDir dir_;
  pid_t pid_ = -1;
  std::string url_;
};

struct TLine {
  const char* code;
  double amount;
};

// A fiscal register of its own (register row, cash desk, service settings) on a shop database and
// the simulator, with the fiscal operations over them. Registers of different desks never meet.
class FiscalDesk {
 public:
  // Demo goods: milk 38.50, bread 19.90 (not divisible).
  static constexpr const char* kMilk = "2000000000015";
  static constexpr const char* kCashier = "2";

  // `new_register` false takes the register and cash desk rows an earlier desk left in the database
  // (a cash desk started again).
  FiscalDesk(fb::Attachment& db, const SimProcess& sim, int rro_id, int cachedesk_id,
             bool new_register = true);

  cashdesk::TRROFiscal& fiscal() { return *fiscal_; }
  const kelvarn::TKelvarnSettings& settings() const { return client_->Settings(); }
  // A new client and fiscal register on other service settings; the shift state stays.
  void Reconnect(const kelvarn::TKelvarnSettings& settings);
  kelvarn::TPRROStatus& status() { return status_; }
  int rro_id() const { return rro_id_; }
  int cachedesk_id() const { return cachedesk_id_; }
  const std::vector<std::string>& log() const { return log_; }
  const std::vector<std::string>& messages() const { return messages_; }
  // Instants the fiscal operations take as now (the system clock when not set).
  void SetClock(cashdesk::TUtcClock clock) { clock_ = std::move(clock); }
  // Writes whose SQL contains the fragment fail that many times.
  void FailWrites(std::string fragment, int count) { failing_writes_ = {std::move(fragment), count}; }
  void ClearFailures();
  void SetCashPassed(bool passed) { cash_passed_ = passed; }
  // Shortens the service client's wait for an answer.
  void SetRequestTimeout(int ms);

  // A closed check with those lines (negative amounts make a return); gives its id.
  int NewCheck(const std::vector<TLine>& lines, const std::string& note = "", int pay_form = 1);
  // The next `count` requests whose path names this register (and contains `path_part`) meet the fault.
  void Fault(const std::string& kind, int count = 1, const std::string& path_part = "");
  nlohmann::json Ledger() const;
  // A value of the first row.
  fb::Value Value(const std::string& sql) const;
  void Execute(const std::string& sql) const;

 private:
  void CreateRegister();

  fb::Attachment& db_;
  const SimProcess& sim_;
  int rro_id_;
  int cachedesk_id_;
  kelvarn::TPRROStatus status_;
  std::unique_ptr<kelvarn::TKelvarnClient> client_;
  std::unique_ptr<cashdesk::TRROFiscal> fiscal_;
  std::vector<std::string> log_;
  std::vector<std::string> messages_;
  cashdesk::TUtcClock clock_;
  std::pair<std::string, int> failing_writes_{"", 0};
  bool cash_passed_ = false;
};

}  // namespace vesk_test

// qvsc_WaitForEvent: one event of a connection's database, with a time-out.
#include <chrono>
#include <stdexcept>

#include "scriptrunner/block/run/services/database_services.h"
#include "scriptrunner/block/run/event_alerter.h"
#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {

Variant BlockDatabaseServices::WaitForEvent(const Variant& connection, const Variant& event_name,
                                            const Variant& timeout) {
  TQVSBlockConnection* target = block_.Connections().FindByHandle(connection);
  if (target == nullptr) {
    throw std::runtime_error("There is no connection with handle " + connection.ToString());
  }
  const std::string name = event_name.ToString();
  TpFIBEventer& alerter = target->CreateEventAlerter();
  std::string fired;
  alerter.SetEvents({name});
  alerter.SetOnEventAlert([&fired](TpFIBEventer&, const std::string& event, int, bool&) { fired = event; });
  struct Unregister {
    TpFIBEventer& alerter;
    ~Unregister() {
      alerter.SetOnEventAlert({});
      try {
        alerter.UnRegisterEvents();
      } catch (const std::exception&) {
        // the connection is gone, and the request with it
      }
    }
  } unregister{alerter};
  alerter.RegisterEvents();

  using Clock = std::chrono::steady_clock;
  const std::int32_t limit = timeout.IsNull() ? 0 : timeout.ToInt32();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
  constexpr std::chrono::milliseconds kStep{100};
  for (;;) {
    if (block_.StopRequested()) {
      return Variant::Null();  // the block stops at its next statement
    }
    std::chrono::milliseconds wait = kStep;
    if (limit > 0) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) {
        return Variant::Null();
      }
      // Rounded up, so that the last wait does not end just short of the deadline.
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
    alerter.WaitForEvents(wait);
    if (fired == name) {
      return Variant(name);
    }
  }
}

}  // namespace qvs

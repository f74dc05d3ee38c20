/*
 * Passes database event notifications from the client library's thread to a handler on the
 * caller's thread. Registering creates a listener that feeds queue_; ProcessEvents and
 * WaitForEvents take batches from that queue, and Process adds them up and calls the handler.
 * While the handler runs, in_handler_ makes registering, queueing and cancelling throw, so a
 * handler stops the alerts through its cancel flag instead.
 */
#include "scriptrunner/block/run/event_alerter.h"

#include <map>

#include "fb/attachment.h"
#include "fb/error.h"

namespace qvs {

TpFIBEventer::~TpFIBEventer() {
  in_handler_ = false;
  listener_.reset();
}

// The old registration is cancelled while database_ still points to the old connection. It is not
// renewed on the new one: the caller has to register again.
void TpFIBEventer::SetDatabase(fb::Attachment* database) {
  if (database == database_) {
    return;
  }
  UnRegisterEvents();
  database_ = database;
}

void TpFIBEventer::SetEvents(std::vector<std::string> names) {
  events_ = std::move(names);
  // The new list is already stored when this throws, and the registration below is then skipped.
  CheckEvents();
  if (registered_) {
    RegisterEvents();
  }
}

void TpFIBEventer::AddEvent(std::string name) {
  std::vector<std::string> names = events_;
  names.push_back(std::move(name));
  SetEvents(std::move(names));
}

void TpFIBEventer::CheckEvents() {
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (events_[i].empty()) {
      events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
      throw EFIBEAlertError("Invalid blank event added to EventAlerter events list");
    }
  }
  if (events_.size() > kMaxEvents) {
    // The list is cut before the throw, so a caller who catches the error goes on with the first
    // 15 names.
    events_.resize(kMaxEvents);
    throw EFIBEAlertError("You can only register 15 events per EventAlerter");
  }
}

void TpFIBEventer::SetRegistered(bool registered) {
  if (registered != registered_) {
    registered ? RegisterEvents() : UnRegisterEvents();
  }
}

void TpFIBEventer::CheckDatabase() const {
  if (database_ == nullptr || !database_->IsConnected()) {
    throw fb::Error("Cannot perform operation -- DB is not open.");
  }
}

void TpFIBEventer::CheckNotInHandler(const char* message) const {
  if (in_handler_) {
    throw EFIBEAlertError(message);
  }
}

void TpFIBEventer::RegisterEvents() {
  // Checked first, so that a closed database raises before the present registration is dropped.
  CheckDatabase();
  UnRegisterEvents();
  // Clearing the names of a registered object ends here, leaving it unregistered.
  if (events_.empty()) {
    return;
  }
  registered_ = true;
  QueueEvents();
}

void TpFIBEventer::UnRegisterEvents() {
  CheckNotInHandler("You cannot Register or Unregister events from within an OnEventAlert handler");
  // The listener must be gone before the queue is emptied, or a late notification could refill it.
  CancelEvents();
  queue_->Take();
  registered_ = false;
}

void TpFIBEventer::QueueEvents() {
  if (!registered_) {
    throw EFIBEAlertError("You must register events before queueing them");
  }
  CheckNotInHandler("You cannot call QueueEvents from within an OnEventAlert handler");
  if (listener_ == nullptr) {
    CheckDatabase();
    // The listener comes back only after the server's first notification, which reports no event.
    listener_ = std::make_unique<fb::EventListener>(*database_, events_, queue_->BatchHandler());
  }
}

// Leaves registered_ and the batches already queued alone, so QueueEvents can start listening
// again.
void TpFIBEventer::CancelEvents() {
  CheckNotInHandler("You cannot call CancelEvents from within an OnEventAlert handler");
  // Destroying the listener cancels the request and waits out a notification in progress.
  listener_.reset();
}

bool TpFIBEventer::ProcessEvents() {
  return Process(queue_->Take());
}

bool TpFIBEventer::Process(const std::vector<fb::EventCount>& arrived) {
  if (arrived.empty()) {
    return false;
  }
  // Counts are summed by name, so A arriving once and then twice gives one alert with count 3.
  std::map<std::string, int> counts;
  for (const fb::EventCount& event : arrived) {
    counts[event.name] += static_cast<int>(event.count);
  }
  bool cancel_alerts = false;
  in_handler_ = true;
  // Clears the flag even if something not derived from std::exception leaves the handler.
  struct LeaveHandler {
    bool& flag;
    ~LeaveHandler() { flag = false; }
  } leave{in_handler_};
  for (auto name = events_.rbegin(); name != events_.rend() && !cancel_alerts && on_event_alert_; ++name) {
    const auto found = counts.find(*name);
    if (found == counts.end() || found->second == 0) {
      continue;
    }
    try {
      on_event_alert_(*this, *name, found->second, cancel_alerts);
    } catch (const std::exception&) {
      // A failing handler does not stop the alerts of the other names.
    }
  }
  // Cleared before CancelEvents, which would otherwise throw.
  in_handler_ = false;
  if (cancel_alerts) {
    CancelEvents();
  }
  return true;
}

bool TpFIBEventer::WaitForEvents(std::chrono::milliseconds timeout) {
  return Process(queue_->Wait(timeout));
}

}  // namespace qvs

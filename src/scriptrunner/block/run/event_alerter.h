#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fb/events.h"

namespace fb {
class Attachment;
}  // namespace fb

namespace qvs {

// Refusals of the event alerter.
class EFIBEAlertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Waits for up to 15 named events of one database. The server's notifications arrive on a thread
// of the client library and are queued; ProcessEvents, called by whoever waits, hands them to
// OnEventAlert on that caller's thread, the names walked from the last to the first.
class TpFIBEventer {
 public:
  using TEventAlert = std::function<void(TpFIBEventer& sender, const std::string& event_name, int count,
                                         bool& cancel_alerts)>;
  static constexpr std::size_t kMaxEvents = 15;

  TpFIBEventer() = default;
  TpFIBEventer(const TpFIBEventer&) = delete;
  TpFIBEventer& operator=(const TpFIBEventer&) = delete;
  // Unregisters; no notification is handled afterwards.
  ~TpFIBEventer();

  fb::Attachment* Database() const { return database_; }
  // Unregisters first when the database changes.
  void SetDatabase(fb::Attachment* database);

  const std::vector<std::string>& Events() const { return events_; }
  // Refuses blank names and more than 15 (keeping the first 15); registers anew when registered.
  void SetEvents(std::vector<std::string> names);
  void AddEvent(std::string name);
  void ClearEvents() { SetEvents({}); }

  bool Registered() const { return registered_; }
  void SetRegistered(bool registered);
  void SetOnEventAlert(TEventAlert handler) { on_event_alert_ = std::move(handler); }

  void RegisterEvents();
  void UnRegisterEvents();
  void QueueEvents();
  void CancelEvents();
  bool Queued() const { return listener_ != nullptr; }

  // Runs OnEventAlert for what has arrived; re-arms unless the handler cancelled. Returns whether
  // anything had arrived.
  bool ProcessEvents();
  // Waits up to `timeout` for a notification, then ProcessEvents.
  bool WaitForEvents(std::chrono::milliseconds timeout);

 private:
  void CheckDatabase() const;
  void CheckNotInHandler(const char* message) const;
  void CheckEvents();
  bool Process(const std::vector<fb::EventCount>& arrived);

  fb::Attachment* database_ = nullptr;
  std::vector<std::string> events_;
  bool registered_ = false;
  bool in_handler_ = false;
  TEventAlert on_event_alert_;
  // The queue outlives the listener that feeds it.
  std::unique_ptr<fb::EventQueue> queue_ = std::make_unique<fb::EventQueue>();
  std::unique_ptr<fb::EventListener> listener_;
};

}  // namespace qvs

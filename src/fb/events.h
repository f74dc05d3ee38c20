#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fb {

class Attachment;
class EventsCore;

struct EventCount {
  std::string name;
  unsigned count = 0;
  bool operator==(const EventCount&) const = default;
};

// Called on a thread of the Firebird client, never on the caller's: hand the events over (see
// EventQueue) instead of touching program state. It must not call Cancel of another listener.
using EventHandler = std::function<void(const EventCount&)>;
// The same for all the names that fired in one notification, at once.
using EventBatchHandler = std::function<void(const std::vector<EventCount>&)>;

// How long a workstation's listener gathers events after a delivery before it waits again. Every
// commit of every workstation posts, and each wait costs two round trips on the attachment's own
// connection: with many workstations they would outnumber the work. One look then serves all the posts
// of the pause, none lost, and a change elsewhere shows this much later at most.
inline constexpr std::chrono::milliseconds kWorkstationEventPause{250};

// Waits for named events posted by committed transactions of any attachment, delivers (name, count)
// for each name that fired, and waits again, after `pause` when one is given (the posts meanwhile come
// in the next delivery). Cancel (or destruction) stops delivery, a pause too; no handler runs after it
// returns, except when called from the handler itself.
class EventListener {
 public:
  // Names are 1 to 255 bytes; the attachment must stay attached while listening.
  EventListener(Attachment& attachment, std::vector<std::string> names, EventHandler handler,
                std::chrono::milliseconds pause = {});
  EventListener(Attachment& attachment, std::vector<std::string> names, EventBatchHandler handler,
                std::chrono::milliseconds pause = {});
  EventListener(EventListener&&) noexcept;
  EventListener& operator=(EventListener&&) noexcept;
  ~EventListener();

  void Cancel();
  bool IsActive() const;
  const std::vector<std::string>& names() const;

 private:
  EventListener(Attachment& attachment, std::vector<std::string> names, EventHandler handler,
                EventBatchHandler batch_handler, std::chrono::milliseconds pause);
  std::shared_ptr<EventsCore> core_;
};

// Hands events from the client thread to the thread that calls Take/Wait. notify runs on the client
// thread after each push (a GUI posts a queued call there).
class EventQueue {
 public:
  explicit EventQueue(std::function<void()> notify = {}) : notify_(std::move(notify)) {}

  // A handler for EventListener; the queue must outlive the listener.
  EventHandler Handler();
  // Queues what one notification brings as a whole, so that a Take never splits it.
  EventBatchHandler BatchHandler();
  void Push(EventCount event);
  void Push(const std::vector<EventCount>& events);
  std::vector<EventCount> Take();
  // Waits until something is queued or the time-out passes; returns what was taken.
  std::vector<EventCount> Wait(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<EventCount> events_;
  std::function<void()> notify_;
};

}  // namespace fb

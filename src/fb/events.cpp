/*
 * Turns Firebird's event notifications, which carry running totals, into counts of new posts and
 * passes them to handlers, which may fill a queue. A listener queues a wait and blocks until the
 * first delivery has set the baseline; later deliveries compare totals, call the handlers, may
 * pause and queue the next wait with the new totals. A recursive mutex guards this state and stays
 * held while handlers run, so Cancel from another thread waits for a running handler. Shutdown
 * must come before the owner's reference is released.
 */
#include "fb/events.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "fb/attachment.h"
#include "fb/core.h"

namespace fb {

namespace {

constexpr unsigned char kEpbVersion = 1;

// The lowest byte comes first: bytes 1, 2, 0, 0 give 1 + 512 = 513.
std::uint32_t ReadCount(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// The callback object Firebird holds; reference counted by Firebird's rules. The public listener
// owns one reference.
class EventsCore : public Firebird::IEventCallbackImpl<EventsCore, Firebird::CheckStatusWrapper>,
                   public AttachmentChild {
 public:
  EventsCore(std::shared_ptr<AttachmentCore> attachment, std::vector<std::string> names, EventHandler handler,
             EventBatchHandler batch_handler, std::chrono::milliseconds pause)
      : attachment_(std::move(attachment)),
        names_(std::move(names)),
        handler_(std::move(handler)),
        batch_handler_(std::move(batch_handler)),
        pause_(pause) {
    if (names_.empty()) {
      throw Error("no event names given");
    }
    buffer_.push_back(kEpbVersion);
    for (const std::string& name : names_) {
      if (name.empty() || name.size() > 255) {
        throw Error("event name \"" + name + "\" must have 1 to 255 bytes");
      }
      // The length takes a single byte, hence the limit of 255. The name AB adds 2, A, B and four
      // zero bytes for its count, seven bytes in all.
      buffer_.push_back(static_cast<unsigned char>(name.size()));
      buffer_.insert(buffer_.end(), name.begin(), name.end());
      buffer_.insert(buffer_.end(), 4, 0);
    }
  }

  // Returns once the engine's first delivery (the counts at registration) has come, so that every
  // post after the listener exists counts; otherwise a post racing that delivery would be lost in it.
  void Start() {
    attachment_->AddChild(this);
    // Set before Queue, which may throw, so that Shutdown still removes this object from the
    // attachment's children.
    registered_ = true;
    std::unique_lock lock(mutex_);
    Queue();
    // The wait frees the mutex, which the delivery needs to get in. After ten seconds without one,
    // Start returns normally, and the first delivery still only sets the baseline when it comes.
    primed_.wait_for(lock, std::chrono::seconds(10), [this] { return !first_delivery_ || cancelled_; });
  }

  // Called by the owner when the public handle goes away.
  void Shutdown() {
    Cancel();
    std::unique_lock lock(mutex_);
    // A delivery in its pause lets go of the mutex; it must be out before the owner's reference goes.
    woken_.wait(lock, [this] { return !pausing_; });
    if (registered_) {
      attachment_->RemoveChild(this);
      registered_ = false;
    }
    attachment_.reset();
  }

  void Cancel() {
    Firebird::IEvents* handle = nullptr;
    {
      const std::lock_guard lock(mutex_);
      cancelled_ = true;
      // Of several calls just one gets the handle. The client call below runs without the mutex,
      // so a delivery waiting for it can go on and see the flag.
      std::swap(handle, handle_);
    }
    woken_.notify_all();
    if (handle == nullptr) {
      return;
    }
    // Inside our own delivery the request has fired already; only the handle remains.
    if (std::this_thread::get_id() != delivery_thread_) {
      Status status(*client_);
      handle->cancel(status.get());
      // After a successful cancel the handle must not be released as well; the release below
      // serves a failed cancel and the delivery's own thread.
      if (!(status.get()->getState() & Firebird::IStatus::STATE_ERRORS)) {
        return;
      }
    }
    handle->release();
  }

  bool IsActive() const {
    const std::lock_guard lock(mutex_);
    return !cancelled_ && (handle_ != nullptr || pausing_);
  }

  const std::vector<std::string>& names() const { return names_; }

  void DropHandle() noexcept override {
    try {
      Cancel();
    } catch (...) {
    }
  }

  void addRef() override { ++refs_; }
  int release() override {
    if (--refs_ == 0) {
      delete this;
      return 0;
    }
    return 1;
  }

  void eventCallbackFunction(unsigned length, const unsigned char* events) override {
    std::unique_lock lock(mutex_);
    // A delivery that waited for the mutex while Cancel ran stops here. Equal lengths keep the
    // offsets below valid in both buffers.
    if (cancelled_ || events == nullptr || length != buffer_.size()) {
      return;
    }
    delivery_thread_ = std::this_thread::get_id();
    std::vector<EventCount> fired;
    size_t pos = 1;
    for (const std::string& name : names_) {
      // Steps over the length byte and the name. With AB as the first name, pos goes from 1 to 4
      // and the count fills bytes 4 to 7.
      pos += 1 + name.size();
      const std::uint32_t before = ReadCount(buffer_.data() + pos);
      const std::uint32_t after = ReadCount(events + pos);
      // Totals of 3 before and 5 now report 2; a name whose total did not grow is left out.
      if (after > before) {
        fired.push_back({name, after - before});
      }
      pos += 4;
    }
    buffer_.assign(events, events + length);
    if (handle_ != nullptr) {
      handle_->release();
      handle_ = nullptr;
    }
    // The first delivery comes at once and only reports the counts current at registration.
    const bool priming = first_delivery_;
    if (first_delivery_) {
      first_delivery_ = false;
      fired.clear();
      primed_.notify_all();
    }
    if (batch_handler_ && !fired.empty()) {
      batch_handler_(fired);
    }
    for (const EventCount& event : handler_ ? fired : std::vector<EventCount>{}) {
      // A handler may cancel its own listener, which the recursive mutex permits; the remaining
      // events are then dropped.
      if (cancelled_) {
        break;
      }
      handler_(event);
    }
    if (!priming && pause_.count() > 0 && !cancelled_) {
      // The engine keeps counting meanwhile: the wait queued after the pause fires at once with them.
      pausing_ = true;
      woken_.wait_for(lock, pause_, [this] { return cancelled_; });
      pausing_ = false;
      woken_.notify_all();
    }
    if (!cancelled_) {
      Queue();
    }
    delivery_thread_ = std::thread::id();
  }

 private:
  // Call with the mutex held.
  void Queue() {
    Status status(*client_);
    handle_ = attachment_->Handle()->queEvents(status.get(), this, static_cast<unsigned>(buffer_.size()),
                                               buffer_.data());
    if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
      handle_ = nullptr;
      cancelled_ = true;
      // On the delivery thread an exception would pass into the client library, so the listener
      // just becomes inactive there.
      if (delivery_thread_ != std::this_thread::get_id()) {
        status.Throw();
      }
    }
  }

  std::shared_ptr<AttachmentCore> attachment_;
  // Initialised from attachment_, so it must be declared after it. Cancel can still use it once
  // Shutdown has let go of the attachment.
  std::shared_ptr<Client> client_ = attachment_->client;
  std::vector<std::string> names_;
  EventHandler handler_;
  EventBatchHandler batch_handler_;
  std::vector<unsigned char> buffer_;
  mutable std::recursive_mutex mutex_;
  std::condition_variable_any primed_;
  std::condition_variable_any woken_;  // a pause ends early on Cancel
  std::chrono::milliseconds pause_;
  bool pausing_ = false;
  Firebird::IEvents* handle_ = nullptr;
  bool cancelled_ = false;
  bool registered_ = false;
  bool first_delivery_ = true;
  std::thread::id delivery_thread_;
  std::atomic<int> refs_{1};
};

EventListener::EventListener(Attachment& attachment, std::vector<std::string> names, EventHandler handler,
                             std::chrono::milliseconds pause)
    : EventListener(attachment, std::move(names), std::move(handler), EventBatchHandler{}, pause) {}

EventListener::EventListener(Attachment& attachment, std::vector<std::string> names,
                             EventBatchHandler handler, std::chrono::milliseconds pause)
    : EventListener(attachment, std::move(names), EventHandler{}, std::move(handler), pause) {}

EventListener::EventListener(Attachment& attachment, std::vector<std::string> names, EventHandler handler,
                             EventBatchHandler batch_handler, std::chrono::milliseconds pause) {
  auto* core = new EventsCore(attachment.core(), std::move(names), std::move(handler),
                              std::move(batch_handler), pause);
  // The deleter is in place before Start, so a failed start also shuts the core down. The object
  // lives on while Firebird still holds a reference.
  core_ = std::shared_ptr<EventsCore>(core, [](EventsCore* c) {
    c->Shutdown();
    c->release();
  });
  core->Start();
}

EventListener::EventListener(EventListener&&) noexcept = default;
EventListener& EventListener::operator=(EventListener&&) noexcept = default;
EventListener::~EventListener() = default;

void EventListener::Cancel() {
  core_->Cancel();
}
// A moved-from listener has no core and reports inactive.
bool EventListener::IsActive() const {
  return core_ && core_->IsActive();
}
const std::vector<std::string>& EventListener::names() const {
  return core_->names();
}

EventHandler EventQueue::Handler() {
  return [this](const EventCount& event) { Push(event); };
}

EventBatchHandler EventQueue::BatchHandler() {
  return [this](const std::vector<EventCount>& events) { Push(events); };
}

void EventQueue::Push(const std::vector<EventCount>& events) {
  {
    const std::lock_guard lock(mutex_);
    events_.insert(events_.end(), events.begin(), events.end());
  }
  ready_.notify_all();
  // Runs with the mutex free, so notify may itself call Take.
  if (notify_) {
    notify_();
  }
}

void EventQueue::Push(EventCount event) {
  {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  ready_.notify_all();
  if (notify_) {
    notify_();
  }
}

std::vector<EventCount> EventQueue::Take() {
  const std::lock_guard lock(mutex_);
  std::vector<EventCount> out(events_.begin(), events_.end());
  events_.clear();
  return out;
}

std::vector<EventCount> EventQueue::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // A time-out gives an empty list.
  ready_.wait_for(lock, timeout, [this] { return !events_.empty(); });
  std::vector<EventCount> out(events_.begin(), events_.end());
  events_.clear();
  return out;
}

}  // namespace fb

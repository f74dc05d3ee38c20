#pragma once

namespace fb {

// Hears of the calls into the server that may keep the calling thread waiting (statements run and
// fetched, commits), so that a program can show that it is busy. Called on the attachment's thread.
class CallWatch {
 public:
  virtual ~CallWatch() = default;
  virtual void CallStarted() = 0;
  virtual void CallEnded() = 0;
};

// Tells the watch, when there is one, of the call for the scope's length, also when it throws.
class WatchedCall {
 public:
  explicit WatchedCall(CallWatch* watch) : watch_(watch) {
    if (watch_ != nullptr) {
      watch_->CallStarted();
    }
  }
  ~WatchedCall() {
    if (watch_ != nullptr) {
      watch_->CallEnded();
    }
  }
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;

 private:
  CallWatch* watch_;
};

}  // namespace fb

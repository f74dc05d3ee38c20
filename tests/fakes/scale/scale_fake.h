#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace fakes {

// A scale on the other end of a pseudo-terminal: it answers each ENQ with its reply, the weight
// it shows in the scale's own framing.
class ScaleFake {
 public:
  explicit ScaleFake(std::string reply);
  ~ScaleFake();
  ScaleFake(const ScaleFake&) = delete;
  ScaleFake& operator=(const ScaleFake&) = delete;

  // The device the program opens.
  std::string Port() const { return name_; }
  int Requests() const { return requests_; }
  void SetReply(std::string reply);

 private:
  void Serve();

  std::mutex mutex_;
  std::string reply_;
  int master_ = -1;
  int slave_ = -1;
  char name_[256] = {};
  std::atomic<bool> stop_ = false;
  std::atomic<int> requests_ = 0;
  std::thread thread_;
};

}  // namespace fakes

#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace fakes {

// A TCP listener on 127.0.0.1 at a port the system chooses, so that two runs of the suite never
// share one. A thread of its own serves one connection at a time with `session` and closes it
// afterwards; the destructor stops that thread. A fake declares it as its last member, so that the
// thread starts after, and stops before, the state its sessions use.
class LoopbackListener {
 public:
  using Session = std::function<void(int client)>;

  // `service` names the fake in the error raised when nothing can listen.
  LoopbackListener(const std::string& service, Session session);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }

 private:
  void Serve();

  Session session_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// Appends what the client sends next to `buffer`; false when it went away or was silent for 10 s.
bool ReadMore(int client, std::string& buffer);

}  // namespace fakes

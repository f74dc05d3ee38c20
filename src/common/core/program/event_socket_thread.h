#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct addrinfo;

namespace common {

// After at least three pings, a silence longer than 2.5 average ping intervals (from the connection
// to the last ping) counts as a lost connection. Times in seconds since any fixed point.
bool PingTimedOut(double now, double connected_at, double last_ping_at, int ping_count);

struct TSocketTiming {
  int poll_ms = 1000;   // how long one wait for data lasts, so the ping watchdog runs in between
  int retry_ms = 5000;  // before connecting again
};

// One TCP connection to an event socket of the hardware service, kept open by a thread of its own:
// it connects, sends {"type":"act"}, hands every read to `on_data`, watches the pings and
// reconnects after a failure. The callbacks run on that thread; the owner hands them to its own.
class TSocketThread {
 public:
  struct Callbacks {
    std::function<void(std::string data)> on_data;
    std::function<void()> on_disconnected;
    std::function<void(std::string line)> on_log;
  };
  TSocketThread(std::string address, std::string port, Callbacks callbacks, TSocketTiming timing = {});
  // Terminates and waits for the thread.
  ~TSocketThread();
  TSocketThread(const TSocketThread&) = delete;
  TSocketThread& operator=(const TSocketThread&) = delete;

  // Sends the text and CR LF when connected; a failure is logged. Any thread.
  void SendData(const std::string& data);
  void NotifyPingReceived();
  void Terminate();

  const std::string& Address() const { return address_; }
  const std::string& Port() const { return port_; }
  bool Connected() const { return fd_.load() >= 0; }

 private:
  using Clock = std::chrono::steady_clock;

  void Execute();
  bool Connect();
  bool ConnectInterruptibly(int fd, const addrinfo& address, std::string& error);
  // Reads until the connection fails, the ping watchdog fires or the thread is terminated.
  void Serve();
  void CloseSocket();
  void Log(const std::string& line) const;
  // Waits up to `ms`; false when terminated meanwhile.
  bool Sleep(int ms);
  double Seconds(Clock::time_point at) const;

  const std::string address_;
  const std::string port_;
  const Callbacks callbacks_;
  const TSocketTiming timing_;
  const Clock::time_point epoch_ = Clock::now();

  std::atomic<int> fd_{-1};
  std::mutex send_mutex_;  // sends come from this thread and from the owner's
  std::atomic<bool> terminated_{false};
  std::mutex wait_mutex_;
  std::condition_variable wake_;
  int wake_pipe_[2] = {-1, -1};

  std::atomic<double> connected_at_{0};
  std::atomic<double> last_ping_at_{0};
  std::atomic<int> ping_count_{0};

  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace common

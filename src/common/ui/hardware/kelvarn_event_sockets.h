#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/core/program/event_messages.h"
#include "common/core/program/event_socket_thread.h"
#include "common/core/shop/shop_codes.h"
#include "kelvarn/kelvarn_settings.h"
#include "kelvarn/kelvarn_status.h"

namespace common {

struct TEventSocketsTiming {
  int discovery_timeout_ms = 10000;
  int discovery_retry_ms = 5000;
  TSocketTiming socket;
};

// The event sockets of the hardware service for one program: discovery of the socket's address
// through the REST interface, one socket for the run with reconnection, pongs, status updates,
// scans, and a socket of its own for each scanner the service redirects to another machine.
// Network work runs on threads; everything else, hooks included, on the thread that owns this
// object (the main thread).
class TKelvarnEventSockets : public QObject {
  Q_OBJECT

 public:
  // Images of the status icon.
  enum StatusImage { kImageOK = 0, kImageUndefined = 1, kImageError = 2, kImageWarning = 3 };

  struct Hooks {
    std::function<std::string(const std::string& service_url)> get_token;
    std::function<void(const std::string& text, int level)> log;
    // Gives a scanned code to the topmost dialog or the active window.
    std::function<void(const QString& code)> deliver_scan;
    std::function<void(StatusImage image)> show_status;
  };
  // Text that never brings its CR LF is dropped beyond this.
  static constexpr std::size_t kMaxLineBytes = TEventLineBuffer::kMaxLineBytes;

  TKelvarnEventSockets(kelvarn::TKelvarnStatus& status, Hooks hooks, TEventSocketsTiming timing = {},
                       QObject* parent = nullptr);
  // Stops discovery and every socket and waits for their threads.
  ~TKelvarnEventSockets() override;

  // Starts discovery when the service is enabled and no main socket exists or is being found.
  void ConnectEventSocket(const kelvarn::TKelvarnSettings& settings);
  // {"type":"act"} on every socket.
  void SendActivity();
  // The data of one read of a socket: "" is the main socket, else the redirect URL.
  void HandleSocketData(const std::string& socket_key, const std::string& data);

  static StatusImage ImageForStatus(const std::string& global_status);
  bool HasMainSocket() const { return main_socket_ != nullptr; }
  std::vector<std::string> RedirectURLs() const;

 private:
  struct Socket {
    std::unique_ptr<TSocketThread> thread;
    std::string name;  // of a redirect
    TEventLineBuffer lines;
  };

  void Discover(const std::string& base_url, const std::string& token);
  void DiscoverRedirect(const std::string& url, const std::string& name, const std::string& token);
  // Any thread: the host a socket of the service at `service_url` is opened on.
  std::string SocketHost(const std::string& service_url, const std::string& named_host);
  void CreateSocket(const std::string& key, const std::string& name, const std::string& host, int port);
  Socket* Find(const std::string& key);
  void HandleLine(const std::string& key, Socket& socket, const TEventMessage& message);
  void SocketDisconnected(const std::string& key);
  void ResetKelvarnStatus();
  void ConnectRedirectSockets();
  void ConnectRedirectEventSocket(const std::string& url, const std::string& name);
  void Log(const std::string& text, LogLevel level) const;
  // Any thread: the line goes to the log on the owner's thread.
  void LogFromThread(std::string text);
  void OnOwnerThread(std::function<void()> work);
  void StartWorker(std::function<void()> body);
  // Waits up to `ms`; false when stopping meanwhile.
  bool WaitUnlessStopping(int ms);

  kelvarn::TKelvarnStatus& status_;
  const Hooks hooks_;
  const TEventSocketsTiming timing_;
  std::unique_ptr<Socket> main_socket_;
  std::map<std::string, std::unique_ptr<Socket>> redirect_sockets_;
  bool discovering_ = false;
  std::atomic<bool> stopping_{false};
  std::mutex stop_mutex_;
  std::condition_variable stop_wake_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
  std::set<std::string> pending_redirects_;
};

}  // namespace common

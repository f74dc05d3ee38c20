/*
 * Finds the address of an event socket by REST, opens the socket and turns its lines into status
 * updates, pongs and delivered scans. ConnectEventSocket starts a worker that runs Discover; the
 * address found is queued to the owner's thread, where CreateSocket opens the main socket. Its
 * data then passes through HandleSocketData to HandleLine, where a status message can start a
 * similar course for a redirect not yet connected. The sockets, the pending redirects and the
 * discovery flag have no lock, because only the owner's thread touches them.
 */
#include "common/ui/host/kelvarn_event_sockets.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/files/trailing_slash.h"
#include "base/numbers/format.h"
#include "base/text/codepage.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/text/string_utils.h"
#include "net/http_request.h"
#include "net/url_origin.h"

namespace common {
namespace {

using nlohmann::json;

constexpr const char* kMainKey = "";

struct Address {
  std::string host;
  int port = 0;
};

// "host" and "port" of a discovery reply; port 0 when the reply is not usable.
Address ReadAddress(const std::string& body) {
  // With exceptions switched off, a malformed body gives a discarded value, which is not an
  // object, so it ends as port 0 like any other unusable reply.
  const json reply = json::parse(body, nullptr, false);
  Address address;
  if (reply.is_object()) {
    const auto host = reply.find("host");
    const auto port = reply.find("port");
    // The types are checked before get, which would throw on a mismatch. A port sent as a string,
    // such as "9000", makes the reply unusable.
    if (host != reply.end() && host->is_string() && port != reply.end() && port->is_number_integer()) {
      address.host = host->get<std::string>();
      address.port = port->get<int>();
    }
  }
  // A reply with port 9000 but an empty host also counts as incomplete, so callers need to test
  // the port only.
  if (address.host.empty()) {
    address.port = 0;
  }
  return address;
}

// The host of the service's own URL: its socket is opened there, never on a host its reply names.
std::string ServiceHost(const std::string& url) {
  const std::optional<net::TUrlOrigin> origin = net::UrlOrigin(url);
  return origin ? origin->host : std::string();
}

}  // namespace

TKelvarnEventSockets::TKelvarnEventSockets(kelvarn::TKelvarnStatus& status, Hooks hooks,
                                           TEventSocketsTiming timing, QObject* parent)
    : QObject(parent), status_(status), hooks_(std::move(hooks)), timing_(timing) {}

TKelvarnEventSockets::~TKelvarnEventSockets() {
  {
    // The flag changes under the mutex so that a worker in WaitUnlessStopping cannot test it, miss
    // the notification and then sleep for the whole interval.
    const std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_wake_.notify_all();
  // Joining does not interrupt an HTTP request in progress, so closing may wait until that request
  // returns or times out.
  for (Worker& worker : workers_) {
    worker.thread.join();
  }
  // The socket threads end before this object: their hand-overs still pending are dropped with it.
  main_socket_.reset();
  redirect_sockets_.clear();
}

void TKelvarnEventSockets::Log(const std::string& text, LogLevel level) const {
  if (hooks_.log) {
    hooks_.log(text, CodeOf(level));
  }
}

void TKelvarnEventSockets::OnOwnerThread(std::function<void()> work) {
  // A queued call returns at once and runs later from the owner's event loop, even when made on
  // the owner's own thread. Calls from one thread keep their order, which the redirect discovery
  // relies on.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TKelvarnEventSockets::LogFromThread(std::string text) {
  OnOwnerThread([this, text = std::move(text)] { Log(text, LogLevel::kNormal); });
}

void TKelvarnEventSockets::StartWorker(std::function<void()> body) {
  // Finished workers are joined here, so a long run does not collect them.
  std::erase_if(workers_, [](Worker& worker) {
    if (!worker.done->load()) {
      return false;
    }
    // The thread must be joined before its entry is erased, since destroying a joinable
    // std::thread ends the program. The done flag is the last thing a worker sets, so this join
    // hardly waits.
    worker.thread.join();
    return true;
  });
  // The flag is shared between the thread and its entry, so it stays at one address while the
  // vector moves its entries about.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([body = std::move(body), done] {
    body();
    *done = true;
  });
  workers_.push_back({std::move(thread), std::move(done)});
}

bool TKelvarnEventSockets::WaitUnlessStopping(int ms) {
  std::unique_lock lock(stop_mutex_);
  // wait_for gives the predicate's value: true as soon as stopping is set, even if that was before
  // the wait, and false after a full wait. The negation turns this into "go on".
  return !stop_wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

TKelvarnEventSockets::StatusImage TKelvarnEventSockets::ImageForStatus(const std::string& global_status) {
  // The comparison is exact, and an unknown status falls through to the error image: "ok" in small
  // letters gives kImageError.
  if (global_status == "OK")
    return kImageOK;
  if (global_status == kelvarn::TKelvarnStatus::kUndefined)
    return kImageUndefined;
  if (global_status == "Warning")
    return kImageWarning;
  return kImageError;
}

std::vector<std::string> TKelvarnEventSockets::RedirectURLs() const {
  std::vector<std::string> urls;
  for (const auto& [url, socket] : redirect_sockets_) {
    urls.push_back(url);
  }
  return urls;
}

// --- discovery ------------------------------------------------------------------------------------

void TKelvarnEventSockets::ConnectEventSocket(const kelvarn::TKelvarnSettings& settings) {
  if (!settings.Enabled || main_socket_ || discovering_) {
    return;
  }
  discovering_ = true;
  // The token is fetched here because hooks run on the owner's thread; the worker gets copies of
  // the token and the address.
  const std::string token = hooks_.get_token ? hooks_.get_token(settings.URL) : std::string();
  const std::string base_url = base::ExcludeTrailingSlash(settings.URL);
  StartWorker([this, base_url, token] { Discover(base_url, token); });
}

void TKelvarnEventSockets::Discover(const std::string& base_url, const std::string& token) {
  const std::string url = base_url + "/api/events";
  while (!stopping_) {
    LogFromThread("Підключаємось до сокету подій " + url);
    const net::THttpResponse response =
        net::SendGetRequest(url, {"X-API-KEY:" + token}, timing_.discovery_timeout_ms);
    if (response.Success) {
      Address address = ReadAddress(response.Body);
      if (address.port > 0) {
        address.host = SocketHost(base_url, address.host);
        LogFromThread(base::Format("Підєднуємось до сокету подій %s:%d", address.host, address.port));
        // The flag is cleared and the socket made in one step on the owner's thread, so a
        // ConnectEventSocket call in between cannot start a second discovery.
        OnOwnerThread([this, address] {
          discovering_ = false;
          if (!main_socket_) {
            CreateSocket(kMainKey, "", address.host, address.port);
          }
        });
        return;
      }
      LogFromThread("Келварн повернув неповну адресу для сокету подій. Повторюємо.");
    } else if (response.StatusCode == 404) {
      LogFromThread("Сокет подій не підтримується цим Келварном.");
      return;  // this service has no event socket; discovery stays marked as done for the run
    } else if (response.StatusCode != 0) {
      LogFromThread(base::Format("Келварн повернув статус %d при підключенні до сокету подій. Повторюємо.",
                                 response.StatusCode));
    } else {
      LogFromThread("Келварн не відповідає. Повторюємо підключення до сокету подій.");
    }
    // An incomplete address, an error status other than 404 and no answer at all each come here
    // and are tried again after the pause, 5 s by default.
    if (!WaitUnlessStopping(timing_.discovery_retry_ms)) {
      return;
    }
  }
}

void TKelvarnEventSockets::ConnectRedirectSockets() {
  for (const kelvarn::TRedirect& redirect : status_.GetScannerRedirectURLs()) {
    // This runs at every status update, so URLs already connected or still being looked up are
    // passed over. Sockets are only added: a redirect that leaves the status keeps its socket.
    if (redirect_sockets_.count(redirect.url) == 0 && pending_redirects_.count(redirect.url) == 0) {
      ConnectRedirectEventSocket(redirect.url, redirect.name);
    }
  }
}

void TKelvarnEventSockets::ConnectRedirectEventSocket(const std::string& url, const std::string& name) {
  const std::string token = hooks_.get_token ? hooks_.get_token(url) : std::string();
  pending_redirects_.insert(url);
  StartWorker([this, url, name, token] {
    DiscoverRedirect(url, name, token);
    // Queued after DiscoverRedirect has queued its CreateSocket, so the URL is among the sockets
    // before it stops being pending. It also runs after a failure, which lets the next status
    // update try that redirect again.
    OnOwnerThread([this, url] { pending_redirects_.erase(url); });
  });
}

void TKelvarnEventSockets::DiscoverRedirect(const std::string& url, const std::string& name,
                                            const std::string& token) {
  net::THeaderLines headers;
  // Without a token the header is left out altogether, whereas Discover sends it with an empty
  // value.
  if (!token.empty()) {
    headers.push_back("X-API-KEY:" + token);
  }
  const net::THttpResponse response = net::SendGetRequest(base::ExcludeTrailingSlash(url) + "/api/events",
                                                          headers, timing_.discovery_timeout_ms);
  if (!response.Success) {
    LogFromThread(base::Format("Redirect scanner \"%s\": не вдалося отримати адресу сокету (статус %d).",
                               name, response.StatusCode));
    return;
  }
  Address address = ReadAddress(response.Body);
  if (address.port <= 0) {
    LogFromThread(base::Format("Redirect scanner \"%s\": Kelvarn повернув неповну адресу сокету.", name));
    return;
  }
  address.host = SocketHost(url, address.host);
  LogFromThread(
      base::Format("Redirect scanner \"%s\": підєднуємось до %s:%d", name, address.host, address.port));
  OnOwnerThread([this, url, name, address] {
    if (redirect_sockets_.count(url) == 0) {
      CreateSocket(url, name, address.host, address.port);
    }
  });
}

std::string TKelvarnEventSockets::SocketHost(const std::string& service_url, const std::string& named_host) {
  const std::string host = ServiceHost(service_url);
  // The host named in the reply is used for this log line only; the port is still taken from the
  // reply.
  if (host != named_host) {
    LogFromThread("The event socket stays on the service's host " + host + ", not on " + named_host +
                  " named in its reply.");
  }
  return host;
}

// --- sockets --------------------------------------------------------------------------------------

void TKelvarnEventSockets::CreateSocket(const std::string& key, const std::string& name,
                                        const std::string& host, int port) {
  auto socket = std::make_unique<Socket>();
  socket->name = name;
  const std::string prefix = key.empty() ? "" : "[redirect:" + name + "] ";
  TSocketThread::Callbacks callbacks;
  // The callbacks carry the key and not a pointer to the socket, so a queued call looks the socket
  // up when it runs and does nothing if it is gone.
  callbacks.on_data = [this, key](std::string data) {
    OnOwnerThread([this, key, data = std::move(data)] { HandleSocketData(key, data); });
  };
  callbacks.on_disconnected = [this, key] { OnOwnerThread([this, key] { SocketDisconnected(key); }); };
  callbacks.on_log = [this, prefix](std::string line) { LogFromThread(prefix + TrimTrailingCRLF(line)); };
  // The entry is stored before its thread is made. Storing would destroy an earlier socket under
  // the same key, which is why callers check for one first.
  Socket& stored =
      key.empty() ? *(main_socket_ = std::move(socket)) : *(redirect_sockets_[key] = std::move(socket));
  stored.thread =
      std::make_unique<TSocketThread>(host, std::to_string(port), std::move(callbacks), timing_.socket);
}

TKelvarnEventSockets::Socket* TKelvarnEventSockets::Find(const std::string& key) {
  if (key.empty()) {
    return main_socket_.get();
  }
  // find is used because operator[] would insert an empty entry for an unknown URL, and
  // ConnectRedirectSockets would then take it as connected.
  const auto it = redirect_sockets_.find(key);
  return it == redirect_sockets_.end() ? nullptr : it->second.get();
}

void TKelvarnEventSockets::SendActivity() {
  const std::string act = R"({"type":"act"})";
  if (main_socket_ && main_socket_->thread) {
    main_socket_->thread->SendData(act);
  }
  for (const auto& [url, socket] : redirect_sockets_) {
    if (socket->thread) {
      socket->thread->SendData(act);
    }
  }
}

void TKelvarnEventSockets::HandleSocketData(const std::string& socket_key, const std::string& data) {
  Socket* socket = Find(socket_key);
  if (socket == nullptr) {
    return;
  }
  std::size_t dropped = 0;
  // The complete lines are a local copy, so the loop does not depend on the socket's buffer while
  // handlers run.
  const std::vector<std::string> lines = socket->lines.Take(data, dropped);
  for (const std::string& line : lines) {
    HandleLine(socket_key, *socket, ParseEventMessage(line));
    // A handler may have replaced the socket (a reset on shutdown does not, but stay safe).
    socket = Find(socket_key);
    if (socket == nullptr) {
      return;
    }
  }
  if (dropped > 0) {
    Log(base::Format("Dropping %d bytes of socket data without a line end.", static_cast<int>(dropped)),
        LogLevel::kNormal);
  }
}

void TKelvarnEventSockets::HandleLine(const std::string& key, Socket& socket, const TEventMessage& message) {
  // Status and shutdown messages change the program's state only when they come from the main
  // socket; pings and scans are served on every socket.
  const bool from_main = key.empty();
  switch (message.kind) {
    case TEventMessage::Kind::kNotJson:
      Log("Ignoring non-JSON socket message: " + message.text, LogLevel::kNormal);
      break;
    case TEventMessage::Kind::kStatus:
      if (from_main) {
        Log("Processing status update from socket", LogLevel::kNormal);
        // The status is loaded first, because the redirect URLs and the icon are both read from
        // it.
        status_.LoadFromJSON(message.text);
        ConnectRedirectSockets();
        if (hooks_.show_status) {
          hooks_.show_status(ImageForStatus(status_.GlobalStatus()));
        }
      }
      break;
    case TEventMessage::Kind::kPing:
      if (socket.thread) {
        socket.thread->NotifyPingReceived();
        socket.thread->SendData(R"({"type":"pong"})");
      }
      break;
    case TEventMessage::Kind::kShutdown:
      if (from_main) {
        Log("Kelvarn has shut down gracefully.", LogLevel::kNormal);
        ResetKelvarnStatus();
      } else {
        Log("Redirect Kelvarn has shut down gracefully.", LogLevel::kNormal);
      }
      break;
    case TEventMessage::Kind::kScan:
      Log("Processing barcode: '" + message.text + "'", LogLevel::kNormal);
      if (!message.text.empty() && hooks_.deliver_scan) {
        // An exception from the receiver of a scan is logged here, so the remaining lines of the
        // same read are still handled.
        try {
          hooks_.deliver_scan(QString::fromStdString(message.text));
        } catch (const std::exception& error) {
          Log(std::string(error.what()) + " during barcode processing.", LogLevel::kNormal);
        }
      }
      break;
    case TEventMessage::Kind::kOther:
      break;
  }
}

void TKelvarnEventSockets::SocketDisconnected(const std::string& key) {
  if (Socket* socket = Find(key)) {
    // A half-received line is thrown away, or it would be joined to the first data after
    // reconnection. The socket entry itself stays.
    socket->lines.Clear();
  }
  if (key.empty()) {
    ResetKelvarnStatus();
  }
}

void TKelvarnEventSockets::ResetKelvarnStatus() {
  // Reached on a shutdown message and on a lost main connection; the icon then stays undefined
  // until the next status message.
  status_.Reset();
  if (hooks_.show_status) {
    hooks_.show_status(kImageUndefined);
  }
}

}  // namespace common

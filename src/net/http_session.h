#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/curl_easy.h"

namespace net {

// Where a request stands, in the codes block code reads (-1 while a finished response's connection
// is closed).
enum class HttpState : std::int32_t {
  kReady = 0,
  kNotConnected = 1,
  kConnected = 2,
  kDnsLookup = 3,
  kDnsLookupDone = 4,
  kWaitingHeader = 5,
  kWaitingBody = 6,
  kAborting = 7,
};

enum class TlsVersion { kDefault, kTls10, kTls11, kTls12 };

struct HttpSettings {
  std::string url;
  std::int32_t range_start = 0;
  std::int32_t range_end = 0;
  std::string user_name;
  std::string password;
  std::vector<std::string> cookies;  // name=value
  std::string proxy_host;
  std::string proxy_port = "8080";
  std::string proxy_user;
  std::string proxy_password;
  TlsVersion tls_version = TlsVersion::kDefault;
  bool verify_peer = true;  // certificates and host names are checked unless this is turned off
};

// One HTTP or HTTPS conversation partner: every request goes to the session's URL, keeps the
// session's cookies and header lines, and leaves the response body, status and headers behind.
// Redirects are followed (http and https only, at most five). A GET may run on a worker thread;
// while it runs the session takes no other request, and ending the session stops and joins it.
class HttpSession {
 public:
  static constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)";

  explicit HttpSession(HttpSettings settings);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  const HttpSettings& Settings() const { return settings_; }

  // Blocking requests; false when no response came (the status is then 500) or while an
  // asynchronous GET runs (nothing is sent then).
  bool Get();
  // HEAD; the response's header lines become HeaderText.
  bool Head();
  // The body is exactly `data`, sent as application/octet-stream unless a header line says otherwise.
  bool Post(std::string_view data);
  // Header lines for every following request.
  void SetRequestHeaders(std::vector<std::string> lines) { request_headers_ = std::move(lines); }

  // Starts a GET on a worker thread; false when one runs already.
  bool StartAsyncGet();
  bool AsyncRunning();
  // Stops a running transfer and waits for its thread; the state is kAborting afterwards.
  void Abort();

  // The response body; empty while an asynchronous GET runs.
  std::string Data();
  std::int64_t ReceivedCount() const { return received_; }
  HttpState State() const { return state_; }
  // Told every state the session passes through, on the thread that runs the request.
  void SetStateListener(std::function<void(HttpState)> listener) { state_listener_ = std::move(listener); }
  std::int32_t StatusCode() const { return status_; }
  // The response header lines of the last HEAD, the status line first, CR LF between them.
  std::string HeaderText();
  // The value of the last header line of HeaderText named `name` (any case), at most 10000
  // characters, trimmed; empty when there is none.
  std::string HeaderSection(std::string_view name);
  // The request headers last sent, with Basic credentials replaced by asterisks.
  std::string LastSentHeaders();
  // The TLS layer's complaint about the last request, if any.
  std::string TlsErrors();

 private:
  enum class Method { kGet, kHead, kPost };
  bool Perform(Method method, std::string_view body);
  void ApplyOptions(Method method, std::string_view body, CurlList& headers, const std::string& cookie);
  void Join();
  void TakeResponseHeader(std::string_view line);

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static int OnResolverStart(void* resolver, void* reserved, void* self);
  static int OnSocketOpen(void* self, curl_socket_t socket, curlsocktype purpose);
  void SetState(HttpState state);
  static int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);

  HttpSettings settings_;
  CurlEasy curl_;
  std::vector<std::string> request_headers_;
  std::string document_;
  std::vector<std::string> response_headers_;
  std::string header_text_;
  std::string last_sent_headers_;
  std::string tls_errors_;
  std::atomic<HttpState> state_ = HttpState::kReady;
  std::function<void(HttpState)> state_listener_;
  std::atomic<std::int64_t> received_ = 0;
  std::atomic<std::int32_t> status_ = 0;
  std::atomic<bool> abort_ = false;
  std::atomic<bool> async_done_ = false;
  std::thread async_;
};

// The Basic credentials of Authorization and Proxy-Authorization lines replaced by asterisks.
std::string MaskBasicCredentials(std::string_view headers);

}  // namespace net

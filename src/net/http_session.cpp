/*
 * Runs HTTP requests over one reusable libcurl handle, in the caller's thread or, for
 * StartAsyncGet, in a worker thread. Both ways go through Perform, which clears the last result,
 * has ApplyOptions set up the handle and blocks while libcurl's callbacks collect headers,
 * cookies, body and state in the session. The worker writes the same members that the getters
 * read, so these return empty text until AsyncRunning has joined the finished thread. Abort
 * reaches a running transfer through abort_, which OnProgress reads.
 */
#include "net/http_session.h"

#include <algorithm>

#include "base/text/ascii_case.h"

namespace net {
namespace {

constexpr long kTimeoutSeconds = 90;
constexpr long kMaxRedirects = 5;
constexpr std::size_t kMaxHeaderValue = 10000;

// Perform fills tls_errors_ for these codes only; after other failures it stays empty.
bool IsTlsFailure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return true;
    default:
      return false;
  }
}

// These constants set the lowest version that libcurl accepts, not the only one; kDefault leaves
// the choice to libcurl.
long CurlTlsVersion(TlsVersion version) {
  switch (version) {
    case TlsVersion::kTls10:
      return CURL_SSLVERSION_TLSv1_0;
    case TlsVersion::kTls11:
      return CURL_SSLVERSION_TLSv1_1;
    case TlsVersion::kTls12:
      return CURL_SSLVERSION_TLSv1_2;
    case TlsVersion::kDefault:
      break;
  }
  return CURL_SSLVERSION_DEFAULT;
}

// "name=value" of a Set-Cookie value: the part before the first ";".
std::string CookiePair(std::string_view value) {
  return base::Trim(value.substr(0, value.find(';')));
}

// The result points into the text behind `pair`, which must outlive it. Without a "=" the whole
// text counts as the name.
std::string_view CookieName(std::string_view pair) {
  return base::TrimView(pair.substr(0, pair.find('=')));
}

// Empty text or a character other than a digit gives 0. The size test comes before each digit is
// added, so a long text cannot overflow the number.
long PortNumber(const std::string& text) {
  long port = 0;
  for (const char c : base::TrimView(text)) {
    if (c < '0' || c > '9' || port > 65535) {
      return 0;
    }
    port = port * 10 + (c - '0');
  }
  return port;
}

}  // namespace

HttpSession::HttpSession(HttpSettings settings) : settings_(std::move(settings)) {}

// Abort waits for the worker, because destroying a joinable std::thread terminates the program; it
// also calls the state listener once more. Verbose output is turned off so that closing the handle
// does not reach OnDebug while the session is being destroyed.
HttpSession::~HttpSession() {
  Abort();
  curl_easy_setopt(curl_.get(), CURLOPT_VERBOSE, 0L);
}

bool HttpSession::Get() {
  if (AsyncRunning()) {
    return false;
  }
  // Abort leaves this flag set, and OnProgress would then end the new transfer.
  abort_ = false;
  return Perform(Method::kGet, {});
}

bool HttpSession::Head() {
  if (AsyncRunning()) {
    return false;
  }
  header_text_.clear();
  abort_ = false;
  const bool answered = Perform(Method::kHead, {});
  // Get and Post do not touch this text, so HeaderText and HeaderSection answer from the last Head
  // call.
  header_text_ = JoinLines(response_headers_);
  return answered;
}

bool HttpSession::Post(std::string_view data) {
  if (AsyncRunning()) {
    return false;
  }
  abort_ = false;
  return Perform(Method::kPost, data);
}

bool HttpSession::StartAsyncGet() {
  if (AsyncRunning()) {
    return false;
  }
  Join();
  async_done_ = false;
  abort_ = false;
  // Reported as "running" from here on, also before the thread gets to its first step.
  SetState(HttpState::kNotConnected);
  received_ = 0;
  // Perform, and with it the state listener, runs on the new thread. async_done_ is set last,
  // since AsyncRunning takes it to mean that a join returns promptly.
  async_ = std::thread([this] {
    Perform(Method::kGet, {});
    async_done_ = true;
  });
  return true;
}

// Also collects a finished worker: the join makes everything it wrote visible to the caller before
// a getter reads it.
bool HttpSession::AsyncRunning() {
  if (async_.joinable() && async_done_) {
    async_.join();
  }
  return async_.joinable();
}

void HttpSession::Join() {
  if (async_.joinable()) {
    async_.join();
  }
}

void HttpSession::Abort() {
  // Set before the join, which would otherwise last as long as the transfer. The state listener
  // must not call Abort during an async request: it runs on the worker, and a thread cannot join
  // itself.
  abort_ = true;
  Join();
  SetState(HttpState::kAborting);
}

std::string HttpSession::Data() {
  return AsyncRunning() ? std::string() : document_;
}

std::string HttpSession::HeaderText() {
  return AsyncRunning() ? std::string() : header_text_;
}

std::string HttpSession::HeaderSection(std::string_view name) {
  if (name.empty()) {
    return {};
  }
  const std::vector<std::string> lines = SplitLines(HeaderText());
  // Searched from the end, so the last of several lines with one name wins. For "ETag" the colon
  // must stand at index 4, which rules out "ETag-Old: x".
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->size() > name.size() && (*line)[name.size()] == ':' &&
        base::AsciiUpper(std::string_view(*line).substr(0, name.size())) == base::AsciiUpper(name)) {
      return base::Trim(std::string_view(*line).substr(name.size() + 1, kMaxHeaderValue));
    }
  }
  return {};
}

std::string HttpSession::LastSentHeaders() {
  return AsyncRunning() ? std::string() : MaskBasicCredentials(last_sent_headers_);
}

std::string HttpSession::TlsErrors() {
  return AsyncRunning() ? std::string() : base::Trim(tls_errors_);
}

bool HttpSession::Perform(Method method, std::string_view body) {
  SetState(HttpState::kNotConnected);
  document_.clear();
  response_headers_.clear();
  tls_errors_.clear();
  received_ = 0;
  std::string cookie;
  for (const std::string& pair : settings_.cookies) {
    // "a=1" and "b=2" become "a=1; b=2". The text is fixed for the whole call, so a cookie
    // received during a redirect first goes out with the next call.
    cookie += (cookie.empty() ? "" : "; ") + pair;
  }
  CurlList headers(request_headers_);
  ApplyOptions(method, body, headers, cookie);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl_.get(), CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(curl_.get());
  // The array is local, so the handle must not keep its address after the return.
  curl_easy_setopt(curl_.get(), CURLOPT_ERRORBUFFER, nullptr);
  long status = 0;
  curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (IsTlsFailure(code)) {
    tls_errors_ = CurlFailureText(code, error);
  }
  const bool aborted = code == CURLE_ABORTED_BY_CALLBACK;
  if (aborted) {
    // Part of a body is no body: nothing is handed on as if it were complete.
    document_.clear();
    received_ = 0;
  }
  // A request that got no answer reads as a server failure, as the block's scripts expect.
  status_ = status != 0 ? static_cast<std::int32_t>(status) : 500;
  SetState(aborted ? HttpState::kAborting : HttpState::kReady);
  // True needs a status and a transfer that either ended normally or was aborted. A time-out in
  // the middle of a 200 reply gives false, although status_ is 200.
  return status != 0 && (code == CURLE_OK || aborted);
}

void HttpSession::ApplyOptions(Method method, std::string_view body, CurlList& headers,
                               const std::string& cookie) {
  CURL* c = curl_.get();
  // Keeps the connection but clears the options of the last call, so a range, proxy login or body
  // that is not set again does not linger.
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_URL, settings_.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
  // A stalled transfer ends after the time-out; a long one that keeps moving does not.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, settings_.verify_peer ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, settings_.verify_peer ? 2L : 0L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, CurlTlsVersion(settings_.tls_version));
  if (!settings_.user_name.empty() || !settings_.password.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings_.user_name.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  if (!settings_.proxy_host.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, settings_.proxy_host.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPORT, PortNumber(settings_.proxy_port));
    if (!settings_.proxy_user.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, settings_.proxy_user.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, settings_.proxy_password.c_str());
    }
  } else {
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy from the environment either
  }
  std::string range;
  // A start of 500 with an end of 0 gives "500-", everything from there on; 0 and 499 give
  // "0-499"; two zeros ask for the whole document.
  if (settings_.range_start > 0 || settings_.range_end > 0) {
    range = std::to_string(settings_.range_start) + "-";
    if (settings_.range_end >= settings_.range_start) {
      range += std::to_string(settings_.range_end);
    }
    curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  }
  if (!cookie.empty()) {
    curl_easy_setopt(c, CURLOPT_COOKIE, cookie.c_str());
  }
  if (method == Method::kHead) {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (method == Method::kPost) {
    const bool typed = std::any_of(
        request_headers_.begin(), request_headers_.end(),
        [](const std::string& line) { return base::AsciiLower(line).starts_with("content-type:"); });
    if (!typed) {
      headers.Append("Content-Type: Application/octet-stream");
    }
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // libcurl keeps only this pointer, so the caller's bytes must stay valid until
    // curl_easy_perform returns.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  }
  // Has to follow the Append above: appending to an empty list creates its head, and libcurl is
  // given just that pointer.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  // Despite the name, 0 switches the progress callback on; without it Abort could not stop a
  // transfer. In the same way OnDebug is called only while VERBOSE is on.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_RESOLVER_START_FUNCTION, OnResolverStart);
  curl_easy_setopt(c, CURLOPT_RESOLVER_START_DATA, this);
  curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, OnSocketOpen);
  curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
}

void HttpSession::TakeResponseHeader(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.remove_suffix(1);
  }
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim answer) replaces the lines of the last one.
    response_headers_.clear();
    SetState(HttpState::kWaitingHeader);
  }
  if (line.empty()) {
    return;
  }
  response_headers_.emplace_back(line);
  // "set-cookie:" has 11 characters. "Set-Cookie: id=8; Path=/" is reduced to "id=8" and replaces
  // a stored "id=7" in place; a new name is added at the end.
  const std::string lower = base::AsciiLower(line.substr(0, 11));
  if (lower == "set-cookie:") {
    const std::string pair = CookiePair(line.substr(11));
    const std::string_view name = CookieName(pair);
    auto& cookies = settings_.cookies;
    const auto same = std::find_if(cookies.begin(), cookies.end(),
                                   [&](const std::string& c) { return CookieName(c) == name; });
    if (same != cookies.end()) {
      *same = pair;
    } else if (!name.empty()) {
      cookies.push_back(pair);
    }
  }
}

std::size_t HttpSession::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* session = static_cast<HttpSession*>(self);
  session->document_.append(data, size * count);
  session->received_ = static_cast<std::int64_t>(session->document_.size());
  // Tells the listener once, at the first chunk, and not again for each further one.
  if (session->state_ != HttpState::kWaitingBody) {
    session->SetState(HttpState::kWaitingBody);
  }
  return size * count;
}

std::size_t HttpSession::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  static_cast<HttpSession*>(self)->TakeResponseHeader(std::string_view(data, size * count));
  return size * count;
}

int HttpSession::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A value other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, by which Perform
  // recognises an abort.
  return static_cast<HttpSession*>(self)->abort_ ? 1 : 0;
}

int HttpSession::OnResolverStart(void*, void*, void* self) {
  static_cast<HttpSession*>(self)->SetState(HttpState::kDnsLookup);
  return 0;
}

int HttpSession::OnSocketOpen(void* self, curl_socket_t, curlsocktype) {
  auto* session = static_cast<HttpSession*>(self);
  // A cached address opens its socket without a lookup; only a lookup that began ends here.
  if (session->state_ == HttpState::kDnsLookup) {
    session->SetState(HttpState::kDnsLookupDone);
  }
  return CURL_SOCKOPT_OK;
}

// The member is set first, so the listener runs with the new state in place. It is called
// directly, on whichever thread changes the state, and holds up the transfer until it returns.
void HttpSession::SetState(HttpState state) {
  state_ = state;
  if (state_listener_) {
    state_listener_(state);
  }
}

int HttpSession::OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
  auto* session = static_cast<HttpSession*>(self);
  if (type == CURLINFO_HEADER_OUT) {
    // Each request of a redirect chain replaces the one before, so the last one's headers remain.
    // They are stored as sent; LastSentHeaders masks them when read.
    session->last_sent_headers_.assign(data, size);
    session->SetState(HttpState::kWaitingHeader);
  } else if (type == CURLINFO_TEXT && std::string_view(data, size).starts_with("Connected to")) {
    // Relies on the wording of libcurl's log text; with another wording kConnected would not be
    // reported.
    session->SetState(HttpState::kConnected);
  }
  return 0;
}

std::string MaskBasicCredentials(std::string_view headers) {
  std::string masked;
  for (const std::string& line : SplitLines(headers)) {
    std::string out = line;
    for (const std::string_view name : {"authorization: basic ", "proxy-authorization: basic "}) {
      if (base::AsciiLower(line).starts_with(name)) {
        // Keeps the header name, the scheme and the length: "Authorization: Basic abcd" becomes
        // "Authorization: Basic ****". Lines that match neither name pass unchanged.
        out = line.substr(0, name.size()) + std::string(line.size() - name.size(), '*');
      }
    }
    masked += out + "\r\n";
  }
  return masked;
}

}  // namespace net

/*
 * Talks to the Kelvarn service over HTTP: finds addresses in the service's own endpoint list,
 * sends requests with retries and turns failures into exceptions with texts for the cashier. A
 * call usually builds its URL from a template, goes through ExecuteWithRetry, then
 * RaiseOnHttpError, then ParseResponse, as GetObject shows. InitializeEndpoints or LoadEndpoints
 * must come before BuildURL, which throws without a matching template, while DeviceURL falls back
 * to a fixed path. Devices served elsewhere get their own client, made on first use and kept in
 * redirect_clients_ with the same callbacks and transport settings.
 */
#include "kelvarn/kelvarn_client.h"

#include <chrono>
#include <thread>

#include "base/files/trailing_slash.h"
#include "base/numbers/format.h"
#include "base/numbers/string_convert.h"
#include "kelvarn/unicode_escapes.h"
#include "net/url_text.h"

namespace kelvarn {

using nlohmann::json;

TKelvarnClient::TKelvarnClient(TKelvarnSettings settings) : settings_(std::move(settings)) {}

// Templates begin with "/", so a slash kept here would be doubled.
std::string TKelvarnClient::BaseURL() const {
  return base::ExcludeTrailingSlash(settings_.URL);
}

void TKelvarnClient::Log(const std::string& text, base::LogLevel level) const {
  if (log_) {
    log_(text, static_cast<int>(level));
  }
}

// The flag is optional; without one nothing can be cancelled. It is atomic, so another thread may
// set it during a request.
bool TKelvarnClient::Cancelled() const {
  return transport_.cancelled && transport_.cancelled->load();
}

void TKelvarnClient::ThrowIfCancelled() const {
  if (Cancelled()) {
    Log("Kelvarn request cancelled by the user.", base::LogLevel::kNormal);
    throw EKelvarnCancelled("Операцію скасовано касиром.");
  }
}

void TKelvarnClient::Wait(int ms) const {
  // A supplied wait replaces the sleeping altogether; a cancel is then noticed when it returns.
  if (transport_.wait) {
    transport_.wait(ms);
    return;
  }
  // In short steps, so that a cancel does not wait out the pause.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!Cancelled() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TKelvarnClient::DeviceToken() const {
  return get_token_ ? get_token_(settings_.URL) : std::string();
}

// The device token stands in only when no fiscal token function is set. An empty token from that
// function is returned as it is.
std::string TKelvarnClient::FiscalToken() const {
  if (get_rro_token_) {
    return get_rro_token_(settings_.URL);
  }
  return DeviceToken();
}

// One attempt, and a failed reply is logged rather than thrown: the endpoints stay as they were.
// Unlike ExecuteWithRetry, it leaves the key header out when there is no token.
void TKelvarnClient::InitializeEndpoints() {
  const std::string url = BaseURL() + "/api/list";
  const std::string token = DeviceToken();
  net::THeaderLines headers;
  if (!token.empty()) {
    headers.push_back("X-API-KEY:" + token);
  }
  const net::THttpResponse response = net::SendGetRequest(url, headers, transport_.request_timeout_ms);
  if (response.Success) {
    LoadEndpoints(response.Body);
    return;
  }
  Log(base::Format("TKelvarnClient: failed to load endpoints from %s (HTTP %d: %s)", url, response.StatusCode,
                   response.ErrorString),
      base::LogLevel::kNormal);
}

// Replaces the whole list. Text that is not a JSON array leaves a loaded but empty one, and
// BuildURL then finds nothing.
void TKelvarnClient::LoadEndpoints(const std::string& api_list_json) {
  std::vector<std::string> refused;
  endpoints_ = ParseEndpointList(api_list_json, &refused);
  for (const std::string& name : refused) {
    Log("TKelvarnClient: endpoint \"" + name + "\" dropped: its template is not a path.",
        base::LogLevel::kNormal);
  }
  Log(base::Format("TKelvarnClient: loaded %d endpoints from API list.",
                   static_cast<int>(endpoints_->size())),
      base::LogLevel::kDebug);
}

const std::vector<TApiEndpoint>& TKelvarnClient::Endpoints() const {
  // Static, so the returned reference stays valid when no list has been loaded.
  static const std::vector<TApiEndpoint> kNone;
  return endpoints_ ? *endpoints_ : kNone;
}

std::optional<std::string> TKelvarnClient::FindEndpoint(const std::string& fragment) const {
  return FindTemplate(Endpoints(), fragment);
}

std::optional<std::string> TKelvarnClient::FindEndpointForMethod(const std::string& fragment,
                                                                 const std::string& method) const {
  return FindTemplate(Endpoints(), fragment, method);
}

// A device given as a number fills "{id}", otherwise "{DeviceName}"; "{name}" takes either. With
// device "7" and fn "100", "/x/{id}/{fn}" becomes "/x/7/100". The values are encoded as path
// segments first, the template itself is not.
std::string TKelvarnClient::FillTemplate(const std::string& url_template, const std::string& device_param,
                                         const std::string& fn, const std::string& doc_id) const {
  const std::string device = net::EncodePathSegment(device_param);
  std::string url = BaseURL() + url_template;
  if (base::TryStrToInt(device_param)) {
    url = ReplaceAllNoCase(std::move(url), "{id}", device);
  } else {
    url = ReplaceAllNoCase(std::move(url), "{DeviceName}", device);
  }
  url = ReplaceAllNoCase(std::move(url), "{fn}", net::EncodePathSegment(fn));
  url = ReplaceAllNoCase(std::move(url), "{docid}", net::EncodePathSegment(doc_id));
  return ReplaceAllNoCase(std::move(url), "{name}", device);
}

std::string TKelvarnClient::BuildURL(const std::string& fragment, const std::string& device_param,
                                     const std::string& fn, const std::string& doc_id) const {
  const std::optional<std::string> url_template = FindEndpoint(fragment);
  if (!url_template) {
    throw EKelvarnError(base::Format(
        "TKelvarnClient.BuildURL: no endpoint template contains \"%s\". Call LoadEndpoints first.",
        fragment));
  }
  return FillTemplate(*url_template, device_param, fn, doc_id);
}

// As above, but the template must also belong to `method`, which tells apart entries that share a
// path.
std::string TKelvarnClient::BuildURL(const std::string& fragment, const std::string& method,
                                     const std::string& device_param, const std::string& fn,
                                     const std::string& doc_id) const {
  const std::optional<std::string> url_template = FindEndpointForMethod(fragment, method);
  if (!url_template) {
    throw EKelvarnError(base::Format(
        "TKelvarnClient.BuildURL: no %s endpoint template contains \"%s\". Call LoadEndpoints first.", method,
        fragment));
  }
  return FillTemplate(*url_template, device_param, fn, doc_id);
}

// Returns the reply even when it is an HTTP error, so callers pass it to RaiseOnHttpError. It
// throws on a cancel, or when the last attempt ends with status 0, meaning no HTTP answer came.
net::THttpResponse TKelvarnClient::ExecuteWithRetry(const std::string& url, const std::string& body,
                                                    const std::string& token, bool is_post) {
  net::THttpResponse response = net::THttpResponse::Create(0, "", "Request was not attempted.");
  // The header goes out even without a token: the service then answers with its own refusal.
  const net::THeaderLines headers{"X-API-KEY:" + token};
  int attempt = 1;
  for (;; ++attempt) {
    ThrowIfCancelled();
    Log(base::Format("Kelvarn request attempt %d/%d to %s", attempt, kAttempts, url), base::LogLevel::kDebug);
    response = is_post ? net::SendRestRequest("POST", url, &body, transport_.request_timeout_ms, headers)
                       : net::SendGetRequest(url, headers, transport_.request_timeout_ms);
    if (response.Success) {
      Log(base::Format("Request successful with status %d.", response.StatusCode), base::LogLevel::kDebug);
      break;
    }
    // The service has judged the request itself, so the same request is not sent again. This
    // covers 408 and 429 too.
    if (response.StatusCode >= 400 && response.StatusCode <= 499) {
      Log(base::Format("Request failed with client error %d. Not retrying.", response.StatusCode),
          base::LogLevel::kNormal);
      break;
    }
    // Leaves before the pause, as no attempt would follow it, and keeps `attempt` right for the
    // log.
    if (attempt == kAttempts) {
      break;
    }
    // The pause grows with each attempt: a step of 500 ms gives 500 after the first and 1000 after
    // the second.
    const int wait_ms = attempt * transport_.retry_step_ms;
    Log(base::Format("Request failed with transient error (Status: %d, Message: %s). Retrying in %dms...",
                     response.StatusCode, response.ErrorString, wait_ms),
        base::LogLevel::kNormal);
    Wait(wait_ms);
  }
  // A cancel during the last request also ends with status 0. It has to be checked first, or the
  // cashier would be told of a timeout.
  if (!response.Success && response.StatusCode == 0) {
    ThrowIfCancelled();
  }
  if (!response.Success) {
    Log(base::Format("Kelvarn request failed after %d attempts. Final status: %d", attempt,
                     response.StatusCode),
        base::LogLevel::kNormal);
    if (response.StatusCode == 0) {
      throw EKelvarnTimeoutError(base::Format("Kelvarn не відповів після %d спроб підключення.", kAttempts));
    }
  }
  return response;
}

namespace {

// What an HTTP status means to a cashier.
const char* StatusMeaning(int status) {
  switch (status) {
    case 400:
      return "сервіс не прийняв запит";
    case 401:
      return "сервіс не прийняв ключ доступу касира";
    case 403:
      return "доступ заборонено";
    case 404:
      return "сервіс не знає такого запиту чи пристрою";
    case 408:
    case 504:
      return "сервіс не дочекався відповіді";
    case 502:
    case 503:
      return "сервіс недоступний";
    default:
      // Codes without a text of their own: 500 is put down to the service, 429 is a plain refusal.
      return status >= 500 ? "помилка на боці сервісу" : "сервіс відмовив";
  }
}

// The service's own reason: the "message" of a JSON reply, else the reply's text.
std::string ReplyReason(const net::THttpResponse& response) {
  const nlohmann::json reply = nlohmann::json::parse(response.Body, nullptr, false);
  // The order matters: on a const value, operator[] requires the key to exist. Replies that are
  // not JSON were parsed to a discarded value and fail the first test.
  if (reply.is_object() && reply.contains("message") && reply["message"].is_string()) {
    return DecodeUnicodeEscapes(reply["message"].get<std::string>());
  }
  const std::string text = response.Body + response.ErrorString;
  const auto first = text.find_first_not_of(" \t\r\n");
  // An error page can be long, so the reason stops at 300 bytes.
  return first == std::string::npos ? std::string() : text.substr(first, 300);
}

}  // namespace

// Does nothing for a successful reply. The log gets the whole body, the exception only the status,
// its meaning and the shortened reason in brackets, if there is one.
void TKelvarnClient::RaiseOnHttpError(const net::THttpResponse& response) const {
  if (!response.Success) {
    Log(base::Format("HTTP Error %d: %s", response.StatusCode, response.Body + response.ErrorString),
        base::LogLevel::kNormal);
    const std::string reason = ReplyReason(response);
    throw EKelvarnApiError(base::Format("Сервіс Kelvarn відповів помилкою HTTP %d: %s%s", response.StatusCode,
                                        StatusMeaning(response.StatusCode),
                                        reason.empty() ? std::string(".") : " (" + reason + ")."));
  }
}

// Returns a JSON object or throws. A reply with a good HTTP status can still report a failure in
// its "result", so this check is needed besides RaiseOnHttpError.
json TKelvarnClient::ParseResponse(const std::string& data) const {
  if (data.find_first_not_of(" \t\r\n") == std::string::npos) {
    Log("Kelvarn returned an empty response string.", base::LogLevel::kNormal);
    throw EKelvarnError("Kelvarn повернув порожню відповідь.");
  }
  json reply = json::parse(data, nullptr, false);
  // Checked before is_object, which is false for a discarded value too and would give the other
  // message.
  if (reply.is_discarded()) {
    Log("Kelvarn response parsed to a nil JSON object.", base::LogLevel::kNormal);
    throw EKelvarnError("Kelvarn повернув некоретний або порожній JSON.");
  }
  if (!reply.is_object()) {
    Log("Failed to parse JSON from Kelvarn: " + data, base::LogLevel::kNormal);
    throw EKelvarnError(base::Format("Не вдалось проаналізувати відповідь Kelvarn (пошкоджений JSON): %s",
                                     std::string("the reply is not a JSON object")));
  }
  const auto result = reply.find("result");
  // Exactly "Error", in that letter case; other results, or none, are left to the caller.
  if (result != reply.end() && result->is_string() && result->get<std::string>() == "Error") {
    const auto message = reply.find("message");
    const std::string text = DecodeUnicodeEscapes(message != reply.end() && message->is_string()
                                                      ? message->get<std::string>()
                                                      : std::string("Помилка сервера API"));
    Log("Kelvarn API Error: " + text, base::LogLevel::kNormal);
    throw EKelvarnApiError(text);
  }
  return reply;
}

// The pair belongs together: the name is the one to use with that client, and may differ from
// worker_name. The client is this one or one held in redirect_clients_, so the caller must not
// delete it. A redirect without a URL counts as none.
std::pair<TKelvarnClient*, std::string> TKelvarnClient::ResolveDeviceClient(const std::string& worker_name) {
  std::string url;
  std::string name;
  if (status_ != nullptr && status_->GetWorkerRedirect(worker_name, url, name) && !url.empty()) {
    return {&GetRedirectClient(url, name), name};
  }
  return {this, worker_name};
}

TKelvarnClient& TKelvarnClient::GetRedirectClient(const std::string& url, const std::string& device_name) {
  // One client for each URL and device, as the settings depend on both.
  const std::string key = url + "|" + device_name;
  if (const auto it = redirect_clients_.find(key); it != redirect_clients_.end()) {
    return *it->second;
  }
  auto client = std::make_unique<TKelvarnClient>(TKelvarnSettings::CreateForRedirect(url, device_name));
  client->log_ = log_;
  client->get_token_ = get_token_;
  client->get_rro_token_ = get_rro_token_;
  client->transport_ = transport_;
  // Comes after the copies above because loading uses the token, the timeout and the log. If the
  // list cannot be fetched, the client is kept all the same and DeviceURL uses its fixed paths.
  client->InitializeEndpoints();
  // The map holds pointers, so the reference stays good when other clients are added.
  return *redirect_clients_.emplace(key, std::move(client)).first->second;
}

json TKelvarnClient::GetObject(const std::string& url, const std::string& token) {
  const net::THttpResponse response = ExecuteWithRetry(url, "", token, false);
  // Must precede the parsing: an error page would otherwise be reported as broken JSON and its
  // status lost.
  RaiseOnHttpError(response);
  return ParseResponse(response.Body);
}

// Unlike FillTemplate, it puts the name into "{DeviceName}" even if it is a number, and leaves
// "{id}" alone.
std::string TKelvarnClient::DeviceURL(const std::string& fragment, const std::string& method,
                                      const std::string& name, const std::string& fixed_path) const {
  const std::optional<std::string> url_template = FindEndpointForMethod(fragment, method);
  if (!url_template) {
    // Appended unchanged: the caller has to put the device into fixed_path already encoded, with a
    // leading slash.
    return BaseURL() + fixed_path;
  }
  const std::string device = net::EncodePathSegment(name);
  return ReplaceAllNoCase(ReplaceAllNoCase(BaseURL() + *url_template, "{DeviceName}", device), "{name}",
                          device);
}

}  // namespace kelvarn

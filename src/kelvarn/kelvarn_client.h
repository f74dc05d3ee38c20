#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/settings/log_level.h"
#include "kelvarn/api_endpoints.h"
#include "kelvarn/kelvarn_errors.h"
#include "kelvarn/kelvarn_settings.h"
#include "kelvarn/kelvarn_status.h"
#include "net/http_request.h"

namespace kelvarn {

using TLogEvent = std::function<void(const std::string& text, int level)>;
// A service URL -> the access token for it.
using TGetTokenFunc = std::function<std::string(const std::string& service_url)>;

// Time-outs and waits of the transport; tests shorten them.
struct TKelvarnTransport {
  int request_timeout_ms = 10000;
  int retry_step_ms = 500;           // the wait after attempt n is n steps
  std::function<void(int ms)> wait;  // empty: sleep the calling thread
  // Set by the window when the cashier cancels: no further attempt or wait is made, and a request
  // that got no answer ends with EKelvarnCancelled. An answer that did arrive is still used.
  std::shared_ptr<const std::atomic<bool>> cancelled{};
};

struct TRROTransactionResult {
  bool Success = false;
  std::string OrderTaxNum;
  std::string Message;
  nlohmann::json ResponseJSON;  // null when there was no reply object
};

// HTTP client of one hardware-service instance. Request URLs come from the service's own endpoint
// list; requests for a device the service redirected to another machine go through a sub-client of
// that machine.
class TKelvarnClient {
 public:
  static constexpr int kAttempts = 3;

  explicit TKelvarnClient(TKelvarnSettings settings);
  TKelvarnClient(const TKelvarnClient&) = delete;
  TKelvarnClient& operator=(const TKelvarnClient&) = delete;

  void SetLogger(TLogEvent log) { log_ = std::move(log); }
  // Not owned: the main window's status, for device redirects.
  void SetStatus(const TKelvarnStatus* status) { status_ = status; }
  void SetTokenResolver(TGetTokenFunc get_token) { get_token_ = std::move(get_token); }
  void SetRROTokenResolver(TGetTokenFunc get_token) { get_rro_token_ = std::move(get_token); }
  void SetTransport(TKelvarnTransport transport) { transport_ = std::move(transport); }
  const TKelvarnTransport& Transport() const { return transport_; }

  const TKelvarnSettings& Settings() const { return settings_; }
  // The settings' URL without one trailing "/".
  std::string BaseURL() const;

  // Reads "/api/list"; a failure is logged and leaves the list as it was.
  void InitializeEndpoints();
  void LoadEndpoints(const std::string& api_list_json);
  bool EndpointsLoaded() const { return endpoints_.has_value(); }
  const std::vector<TApiEndpoint>& Endpoints() const;

  std::optional<std::string> FindEndpoint(const std::string& fragment) const;
  std::optional<std::string> FindEndpointForMethod(const std::string& fragment,
                                                   const std::string& method) const;
  // Base URL + the first template with the fragment (and method), placeholders filled; raises
  // EKelvarnError when no template matches.
  std::string BuildURL(const std::string& fragment, const std::string& device_param, const std::string& fn,
                       const std::string& doc_id) const;
  std::string BuildURL(const std::string& fragment, const std::string& method,
                       const std::string& device_param, const std::string& fn,
                       const std::string& doc_id) const;

  // Up to three attempts; a 4xx is not retried. Raises EKelvarnTimeoutError when no attempt got an
  // HTTP answer; any other failure is left in the response.
  net::THttpResponse ExecuteWithRetry(const std::string& url, const std::string& body,
                                         const std::string& token, bool is_post);
  // The reply object; raises for empty or broken JSON and for a "result" of "Error".
  nlohmann::json ParseResponse(const std::string& data) const;

  // The client serving that device, and the device's name there.
  std::pair<TKelvarnClient*, std::string> ResolveDeviceClient(const std::string& worker_name);
  TKelvarnClient& GetRedirectClient(const std::string& url, const std::string& device_name);

  // Operations.
  nlohmann::json GetShiftInfo(const std::string& rro_register_num);
  void RegisterDocument(const std::string& xml_payload, TRROTransactionResult& result);
  std::string RecoverDocumentByLocalNum(const std::string& rro_register_num,
                                        const std::string& shift_fiscal_num, int local_num);
  nlohmann::json GetScanerInfo(const std::string& scaner_name);
  nlohmann::json GetScalesWeight(const std::string& scales_name);
  // Members keep their order: the printer lays the document out by it.
  void PrintDocument(const nlohmann::ordered_json& document, const std::string& printer_name);

 private:
  void Log(const std::string& text, base::LogLevel level) const;
  void Wait(int ms) const;
  bool Cancelled() const;
  void ThrowIfCancelled() const;
  std::string DeviceToken() const;
  std::string FiscalToken() const;
  std::string FillTemplate(const std::string& url_template, const std::string& device_param,
                           const std::string& fn, const std::string& doc_id) const;
  // Base URL + the template with only the device name put in, or the fixed path when no template.
  std::string DeviceURL(const std::string& fragment, const std::string& method, const std::string& name,
                        const std::string& fixed_path) const;
  // GET with retries, then the reply object; raises on a non-2xx status.
  nlohmann::json GetObject(const std::string& url, const std::string& token);
  void RaiseOnHttpError(const net::THttpResponse& response) const;

  TKelvarnSettings settings_;
  TLogEvent log_;
  const TKelvarnStatus* status_ = nullptr;
  TGetTokenFunc get_token_;
  TGetTokenFunc get_rro_token_;
  TKelvarnTransport transport_;
  std::optional<std::vector<TApiEndpoint>> endpoints_;
  std::map<std::string, std::unique_ptr<TKelvarnClient>> redirect_clients_;
};

}  // namespace kelvarn

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// What an HTTP call gave back. The helpers below never raise: a transport failure is status 0 with
// the transport's error text, and any HTTP status comes back as it is.
struct THttpResponse {
  int StatusCode = 0;       // 0 when no HTTP status was received
  std::string Body;         // the body's bytes (UTF-8 text for the services we talk to)
  std::string ErrorString;  // transport or redirect error; empty otherwise
  bool Success = false;     // 200 <= StatusCode < 300

  static THttpResponse Create(int status_code, std::string body, std::string error_string);
};

// Extra header lines, each "Name:value" or "Name: value".
using THeaderLines = std::vector<std::string>;

constexpr int kMaxHttpRedirects = 5;
// Replies of the services we talk to are small: a larger one is refused, not held in memory.
constexpr std::size_t kMaxHttpReplyBytes = 32 << 20;
constexpr int kMultipartTimeoutMs = 30000;

// One request with "Accept: application/json" (and a JSON content type for POST and PUT). Redirects
// (301-308 but 304) within the request's origin are followed up to kMaxHttpRedirects times with the
// same method and headers; one to another origin, and one of a request with a body (but 303, which
// becomes a GET without it), comes back as it is with the reason in ErrorString. A reply body
// larger than `max_reply_bytes` is status 0. Only http and https are spoken; certificates are
// verified.
THttpResponse SendRestRequest(std::string_view method, const std::string& url, const std::string* body,
                              int timeout_ms, const THeaderLines& headers = {},
                              std::size_t max_reply_bytes = kMaxHttpReplyBytes);
THttpResponse SendGetRequest(const std::string& url, const THeaderLines& headers, int timeout_ms);
// The same with a body of another content type; an "Accept:" line of the caller replaces the JSON one.
THttpResponse SendTextRequest(std::string_view method, const std::string& url, const std::string* body,
                              std::string_view content_type, int timeout_ms,
                              const THeaderLines& headers = {});

struct TFormField {
  std::string name;
  std::string value;
};

// A multipart/form-data POST: the form fields in order, then the file part.
THttpResponse PostMultipartFile(const std::string& url, const std::vector<TFormField>& fields,
                                std::string_view file_field, const THeaderLines& headers,
                                std::string_view content_type, std::string_view file_bytes,
                                std::string_view file_name, int timeout_ms = kMultipartTimeoutMs);
// The body PostMultipartFile sends, for a given boundary.
std::string BuildMultipartBody(std::string_view boundary, const std::vector<TFormField>& fields,
                               std::string_view file_field, std::string_view content_type,
                               std::string_view file_bytes, std::string_view file_name);

// Base64 with "=" padding and a CR LF after every 76 output characters.
std::string BytesToBase64(const void* bytes, std::size_t size);

}  // namespace net

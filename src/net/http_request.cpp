/*
 * Sends HTTP requests through libcurl and turns each outcome into a THttpResponse. The public
 * senders all end in SendFollowingRedirects, which builds the header list, calls RequestOnce for
 * each hop and decides itself whether a redirect may be followed. RequestOnce makes a new handle
 * every time, so requests share neither connection nor options. AppendBody gathers the reply up to
 * a limit. The multipart helpers only prepare a body and its content type for the same path.
 */
#include "net/http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>

#include "base/crypto/base64.h"
#include "base/numbers/format.h"
#include "base/text/ascii_case.h"
#include "net/url_origin.h"

namespace net {
namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl's global set-up has to be finished before the first handle is made; call_once makes
// threads that arrive together wait for it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodySink {
  std::string body;
  std::size_t limit = kMaxHttpReplyBytes;
  bool too_large = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<BodySink*>(target);
  // The body never grows past the limit, so the subtraction cannot wrap. With a limit of 10 and 8
  // bytes held, a chunk of 2 still fits and one of 3 ends the transfer.
  if (size * count > sink->limit - sink->body.size()) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  sink->body.append(data, size * count);
  return size * count;
}

// 304 means "not modified" and is a final answer, so it reaches the caller as an ordinary reply,
// as does 300.
bool IsRedirect(long status) {
  return status >= 301 && status <= 308 && status != 304;
}

HeaderList MakeHeaderList(std::string_view method, const THeaderLines& headers,
                          const std::string& content_type) {
  curl_slist* list = nullptr;
  // curl_slist_append returns null when it fails and leaves the old list intact; the line is then
  // left out and the list is not lost.
  auto add = [&list](const std::string& line) {
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) {
      list = grown;
    }
  };
  for (const std::string& line : headers) {
    // curl drops a header given as "Name:" with nothing after it; "Name;" sends it empty.
    if (!line.empty() && line.back() == ':') {
      add(line.substr(0, line.size() - 1) + ";");
    } else {
      add(line);
    }
  }
  if (!content_type.empty()) {
    add("Content-Type: " + content_type);
  } else if (method == "POST" || method == "PUT") {
    add("Content-Type: application/json");
  }
  // The colon is part of the comparison, so "accept: text/plain" replaces the default while
  // "Accept-Encoding: gzip" does not.
  const bool own_accept = std::any_of(headers.begin(), headers.end(), [](const std::string& line) {
    return line.size() >= 7 && base::AsciiSameText(std::string_view(line).substr(0, 7), "Accept:");
  });
  if (!own_accept) {
    add("Accept: application/json");
  }
  // No "Expect: 100-continue" round trip for larger bodies.
  add("Expect:");
  return HeaderList(list);
}

struct OneReply {
  bool answered = false;
  long status = 0;
  std::string body;
  std::string location;
  std::string error;
};

OneReply RequestOnce(std::string_view method, const std::string& url, const std::string* body, int timeout_ms,
                     curl_slist* headers, std::size_t max_reply_bytes) {
  InitCurlOnce();
  OneReply reply;
  const CurlHandle curl(curl_easy_init());
  if (!curl) {
    reply.error = "The HTTP client could not be created.";
    return reply;
  }
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are handed back, not followed, so that SendFollowingRedirects can check each target
  // before the headers go there.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The limit covers one request as a whole; each redirect hop gets the full time again.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  BodySink sink;
  sink.limit = max_reply_bytes;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  const std::string method_text(method);
  if (method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    // NOBODY tells libcurl that no body will come; with HEAD as a mere custom request it would
    // wait for the bytes that Content-Length announces.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method_text.c_str());
  }
  if (body != nullptr) {
    // libcurl keeps only the pointer, so the body must outlive the transfer. The explicit size
    // lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  const CURLcode code = curl_easy_perform(c);
  // Checked before the result code, since stopping in AppendBody makes libcurl report a write
  // error whose text would hide the real reason.
  if (sink.too_large) {
    reply.error = base::Format("The reply is larger than %d bytes.", static_cast<long long>(max_reply_bytes));
    return reply;
  }
  if (code != CURLE_OK) {
    reply.error = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
    return reply;
  }
  reply.answered = true;
  reply.body = std::move(sink.body);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  // curl works out the absolute target of a relative Location even when it does not follow it.
  const char* location = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    // The string belongs to the handle, which is freed on return, so it is copied.
    reply.location = location;
  }
  return reply;
}

// Redirects stay within the origin of the request: its headers carry the services' keys, and a
// request over TLS never goes on in the clear. A request with a body is not sent again (a login
// posted once is posted once); only "see other" is followed, as a GET without it.
THttpResponse SendFollowingRedirects(std::string_view method, const std::string& url, const std::string* body,
                                     int timeout_ms, const THeaderLines& headers,
                                     const std::string& content_type, std::size_t max_reply_bytes) {
  HeaderList header_list = MakeHeaderList(method, headers, content_type);
  std::string target = url;
  for (int redirects = 0;; ++redirects) {
    OneReply reply = RequestOnce(method, target, body, timeout_ms, header_list.get(), max_reply_bytes);
    if (!reply.answered) {
      return THttpResponse::Create(0, "", reply.error);
    }
    const int status = static_cast<int>(reply.status);
    if (!IsRedirect(reply.status)) {
      return THttpResponse::Create(status, std::move(reply.body), "");
    }
    if (reply.location.empty()) {
      return THttpResponse::Create(status, "", "Redirect response received without a Location header.");
    }
    // Tested before following, so at most 1 + 5 = 6 requests go out; a redirect in the sixth reply
    // ends the call.
    if (redirects == kMaxHttpRedirects) {
      return THttpResponse::Create(0, "",
                                   base::Format("Exceeded maximum redirect limit of %d.", kMaxHttpRedirects));
    }
    // Compared with the latest target. Each target followed has passed this test, which keeps the
    // whole chain on the first origin.
    if (!SameUrlOrigin(target, reply.location)) {
      return THttpResponse::Create(status, "", "Redirect to another origin refused: " + reply.location);
    }
    if (body != nullptr) {
      if (status != 303) {
        return THttpResponse::Create(status, "",
                                     "Redirect of a request with a body refused: " + reply.location);
      }
      method = "GET";
      body = nullptr;
      // The new list leaves out the content type of the body that is no longer sent. The
      // assignment frees the old list, which RequestOnce has finished with.
      header_list = MakeHeaderList(method, headers, "");
    }
    target = reply.location;
  }
}

// Two values of eight hex digits each make a boundary of 32 characters. BuildMultipartBody does
// not look for it in the data, so the random digits are what keeps it distinct from the content.
std::string RandomBoundary() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> value(0, 0x7FFFFFFF);
  return base::Format("----FormBoundary%.8X%.8X", static_cast<int>(value(device)),
                      static_cast<int>(value(device)));
}

}  // namespace

THttpResponse THttpResponse::Create(int status_code, std::string body, std::string error_string) {
  THttpResponse response;
  response.StatusCode = status_code;
  response.Body = std::move(body);
  response.ErrorString = std::move(error_string);
  // Derived from the status alone: 204 is a success, while 304 and 0 are not.
  response.Success = status_code >= 200 && status_code < 300;
  return response;
}

THttpResponse SendRestRequest(std::string_view method, const std::string& url, const std::string* body,
                              int timeout_ms, const THeaderLines& headers, std::size_t max_reply_bytes) {
  // The empty content type leaves the choice to MakeHeaderList.
  return SendFollowingRedirects(method, url, body, timeout_ms, headers, "", max_reply_bytes);
}

THttpResponse SendTextRequest(std::string_view method, const std::string& url, const std::string* body,
                              std::string_view content_type, int timeout_ms, const THeaderLines& headers) {
  return SendFollowingRedirects(method, url, body, timeout_ms, headers, std::string(content_type),
                                kMaxHttpReplyBytes);
}

THttpResponse SendGetRequest(const std::string& url, const THeaderLines& headers, int timeout_ms) {
  return SendRestRequest("GET", url, nullptr, timeout_ms, headers);
}

// With boundary "B" each part opens with the line "--B" and the body closes with "--B--". An empty
// line separates a part's headers from its content.
std::string BuildMultipartBody(std::string_view boundary, const std::vector<TFormField>& fields,
                               std::string_view file_field, std::string_view content_type,
                               std::string_view file_bytes, std::string_view file_name) {
  std::string body;
  const std::string separator = "--" + std::string(boundary) + "\r\n";
  for (const TFormField& field : fields) {
    body += separator;
    body += "Content-Disposition: form-data; name=\"" + field.name + "\"\r\n\r\n";
    body += field.value + "\r\n";
  }
  body += separator;
  body += "Content-Disposition: form-data; name=\"" + std::string(file_field) + "\"; filename=\"" +
          std::string(file_name) + "\"\r\n";
  body += "Content-Type: " + std::string(content_type) + "\r\n\r\n";
  body += file_bytes;
  // The CR LF before the closing line belongs to the delimiter, so a reader does not count it
  // among the file's bytes.
  body += "\r\n--" + std::string(boundary) + "--\r\n";
  return body;
}

THttpResponse PostMultipartFile(const std::string& url, const std::vector<TFormField>& fields,
                                std::string_view file_field, const THeaderLines& headers,
                                std::string_view content_type, std::string_view file_bytes,
                                std::string_view file_name, int timeout_ms) {
  // The same boundary has to stand in the body and in the Content-Type header, or the server could
  // not find the parts.
  const std::string boundary = RandomBoundary();
  const std::string body =
      BuildMultipartBody(boundary, fields, file_field, content_type, file_bytes, file_name);
  return SendFollowingRedirects("POST", url, &body, timeout_ms, headers,
                                "multipart/form-data; boundary=" + boundary, kMaxHttpReplyBytes);
}

std::string BytesToBase64(const void* bytes, std::size_t size) {
  const std::string flat = base::Base64Encode(std::string_view(static_cast<const char*>(bytes), size));
  constexpr std::size_t kLine = 76;
  std::string wrapped;
  wrapped.reserve(flat.size() + flat.size() / kLine * 2);
  for (std::size_t at = 0; at < flat.size(); at += kLine) {
    wrapped.append(flat, at, kLine);
    // A full last line gets its line break too: 57 input bytes give 76 characters and CR LF, while
    // 60 bytes give 76, CR LF and 4 more.
    if (at + kLine <= flat.size()) {
      wrapped += "\r\n";
    }
  }
  return wrapped;
}

}  // namespace net

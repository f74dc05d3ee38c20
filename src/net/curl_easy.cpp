/*
 * Wraps libcurl's easy handles and string lists in owning objects, with small text helpers beside
 * them. New handles come from one function, which first sets the library up once per process. A
 * handle or list node that cannot be made becomes bad_alloc.
 */
#include "net/curl_easy.h"

#include "base/text/string_list.h"

#include <mutex>
#include <new>

namespace net {
namespace {

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* NewHandle() {
  InitOnce();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    throw std::bad_alloc();
  }
  return curl;
}

}  // namespace

CurlEasy::CurlEasy() : curl_(NewHandle()) {}

CurlEasy::~CurlEasy() {
  curl_easy_cleanup(curl_);
}

void CurlEasy::Renew() {
  // The new handle is made first: if that throws, curl_ still holds a valid one for the
  // destructor.
  CURL* fresh = NewHandle();
  curl_easy_cleanup(curl_);
  curl_ = fresh;
}

CurlList::CurlList(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    Append(line);
  }
}

CurlList::~CurlList() {
  curl_slist_free_all(list_);
}

void CurlList::Append(const std::string& line) {
  // A failed append returns null and leaves the old list intact, so list_ changes only on success.
  curl_slist* appended = curl_slist_append(list_, line.c_str());
  if (appended == nullptr) {
    throw std::bad_alloc();
  }
  list_ = appended;
}

bool IsLoopbackHost(std::string_view host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.starts_with("127.");
}

std::string CurlFailureText(CURLcode code, const char* error_buffer) {
  // The buffer may be empty even after a failure; the general text for the code then stands in.
  if (error_buffer != nullptr && error_buffer[0] != '\0') {
    return error_buffer;
  }
  return curl_easy_strerror(code);
}

std::vector<std::string> SplitLines(std::string_view text) {
  base::StringList list;
  list.SetText(text);
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    lines.push_back(list[i]);
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between lines only: "a" and "b" give a, CRLF, b with none at the end.
    if (i > 0) {
      text += "\r\n";
    }
    text += lines[i];
  }
  return text;
}

}  // namespace net

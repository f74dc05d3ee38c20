#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <vector>

namespace net {

// One libcurl handle. It keeps its connection between transfers, so a session's requests reuse it.
class CurlEasy {
 public:
  CurlEasy();
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  CURL* get() const { return curl_; }
  // Closes the connection (a protocol that has a goodbye, such as FTP's QUIT, says it) and starts
  // with a fresh handle.
  void Renew();

 private:
  CURL* curl_;
};

// A libcurl string list, e.g. of header lines or commands.
class CurlList {
 public:
  CurlList() = default;
  explicit CurlList(const std::vector<std::string>& lines);
  ~CurlList();
  CurlList(const CurlList&) = delete;
  CurlList& operator=(const CurlList&) = delete;

  void Append(const std::string& line);
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// True for this machine's own addresses, where a password may travel without TLS.
bool IsLoopbackHost(std::string_view host);

// libcurl's text for a failure: the error buffer when it holds one, else the code's text.
std::string CurlFailureText(CURLcode code, const char* error_buffer);

// Text split into lines at CR LF, LF or CR; a last empty line is dropped.
std::vector<std::string> SplitLines(std::string_view text);

// The lines joined with CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace net

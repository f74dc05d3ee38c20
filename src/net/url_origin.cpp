/*
 * Takes a URL apart with libcurl's URL API and compares two URLs by what it finds. UrlOrigin
 * parses the text, reads scheme, host and port through Part and normalises them; SameUrlOrigin
 * runs it on both URLs and compares the results.
 */
#include "net/url_origin.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace net {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl allocates the text, so it is copied and then released with curl_free.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
    return std::nullopt;
  }
  std::string value(text);
  curl_free(text);
  return value;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

}  // namespace

std::optional<TUrlOrigin> UrlOrigin(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::optional<std::string> scheme = Part(parsed.get(), CURLUPART_SCHEME);
  const std::optional<std::string> host = Part(parsed.get(), CURLUPART_HOST);
  const std::optional<std::string> port = Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty() || !port) {
    return std::nullopt;
  }
  TUrlOrigin origin{Lower(*scheme), Lower(*host), std::atoi(port->c_str())};
  // libcurl hands out an IPv6 host in its brackets: [::1] becomes ::1 here.
  if (origin.host.size() > 2 && origin.host.front() == '[' && origin.host.back() == ']') {
    origin.host = origin.host.substr(1, origin.host.size() - 2);
  }
  return origin;
}

bool SameUrlOrigin(const std::string& from, const std::string& to) {
  const std::optional<TUrlOrigin> a = UrlOrigin(from);
  const std::optional<TUrlOrigin> b = UrlOrigin(to);
  // Two texts that do not parse are not of one origin: both must hold a value.
  return a && b && *a == *b;
}

}  // namespace net

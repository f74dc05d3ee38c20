#pragma once

#include <optional>
#include <string>

namespace net {

// Where a URL leads: its scheme and host in lower case and its port, the scheme's own when the URL
// names none. Two URLs of the same origin reach the same server in the same way.
struct TUrlOrigin {
  std::string scheme;
  std::string host;  // an IPv6 address without its brackets
  int port = 0;

  bool operator==(const TUrlOrigin&) const = default;
};

// Nothing for text that is not a URL with a host; a URL without a scheme is read as the HTTP client
// reads it (http, unless its host name says otherwise).
std::optional<TUrlOrigin> UrlOrigin(const std::string& url);

// Whether both are URLs of one origin: where a redirect may lead a request that carries keys, and
// how a request over TLS never goes on in the clear.
bool SameUrlOrigin(const std::string& from, const std::string& to);

}  // namespace net

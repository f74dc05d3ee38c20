#pragma once

#include <string>
#include <string_view>

namespace net {

// Form encoding, byte by byte: letters, digits and "_" stay, a blank becomes "+", every other
// byte "%XX" with upper-case hex digits.
std::string UrlEncode(std::string_view text);

// A value put into one segment of a URL path: characters a segment does not allow are
// percent-encoded, so plain ASCII names stay as they are.
std::string EncodePathSegment(std::string_view text);

}  // namespace net

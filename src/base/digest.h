#pragma once

#include <string>
#include <string_view>

namespace base {

class TStream64;

// Lower-case hex digests of the bytes.
std::string Md5Hex(std::string_view bytes);
std::string Sha1Hex(std::string_view bytes);
// MD5 of the stream's bytes from its position to its end.
std::string Md5HexOfStream(TStream64& stream);

}  // namespace base

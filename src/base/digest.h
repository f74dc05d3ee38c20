#pragma once

#include <string>
#include <string_view>

namespace base {

// Lower-case hex digests of the bytes.
std::string Md5Hex(std::string_view bytes);
std::string Sha1Hex(std::string_view bytes);

}  // namespace base

#pragma once

#include <string>
#include <string_view>

namespace net {

// Raw Deflate data (no zlib or gzip header or trailer) at the best compression level.
std::string DeflateRaw(std::string_view bytes);
// The bytes of raw Deflate data; raises "Damaged compressed data" when the data is damaged or
// ends early, so that a part of a value is never taken for the whole.
std::string InflateRaw(std::string_view bytes);

}  // namespace net

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvs {

// The text whole up to limit bytes; longer text is cut at a character boundary and says how long it
// was, so that one huge statement cannot flood the console and the log.
std::string Excerpt(std::string_view text, std::size_t limit);

}  // namespace qvs

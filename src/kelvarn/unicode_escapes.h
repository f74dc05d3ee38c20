#pragma once

#include <string>
#include <string_view>

namespace kelvarn {

// Turns "\uXXXX" escapes left in a service's message into UTF-8 (surrogate pairs joined). An
// escape cut short at the end or with digits that are not hexadecimal is copied as it stands.
std::string DecodeUnicodeEscapes(std::string_view text);

}  // namespace kelvarn

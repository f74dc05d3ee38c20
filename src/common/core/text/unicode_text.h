#pragma once

#include <string>
#include <string_view>

namespace common {

// The text with its first character upper-cased.
std::string UpperFirst(std::string_view text);

}  // namespace common

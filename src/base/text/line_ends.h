#pragma once

#include <string>
#include <string_view>

namespace base {

// The text with every line break (CR LF, a lone CR, a lone LF) written as CR LF.
std::string WithCrLf(std::string_view text);

}  // namespace base

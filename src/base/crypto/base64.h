#pragma once

#include <string>
#include <string_view>

namespace base {

// Standard Base64 with "=" padding and no line breaks.
std::string Base64Encode(std::string_view bytes);
// Line breaks and blanks are skipped; any other stray character, a wrong length or misplaced
// padding raises ConvertError.
std::string Base64Decode(std::string_view text);

}  // namespace base

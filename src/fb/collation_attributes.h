#pragma once

#include <string>
#include <string_view>

namespace fb {

// RDB$COLLATION_ATTRIBUTES as CREATE COLLATION writes them: three CR LF separated lines for the
// pad (1), case (2) and accent (4) bits.
std::string CollationAttributesText(int bits);
// Of RDB$SPECIFIC_ATTRIBUTES ("KEY=value; ..."), only the pairs CREATE COLLATION accepts, joined by
// "; ".
std::string AcceptedSpecificAttributes(std::string_view text);

}  // namespace fb

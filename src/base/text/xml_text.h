#pragma once

#include <string>
#include <string_view>

namespace base {

// Text for XML and HTML character data and attribute values: & < > " ' as entities.
std::string XmlEscape(std::string_view text);

}  // namespace base

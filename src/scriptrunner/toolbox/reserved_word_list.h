#pragma once

#include <string>
#include <vector>

namespace qvs {

// The base reserved-word list, in its fixed order.
std::vector<std::string> FillReservedWords();

}  // namespace qvs

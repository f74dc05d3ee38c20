#pragma once

#include <string>
#include <vector>

namespace qvs {

// The engine's base keyword list, in its fixed order.
std::vector<std::string> FillReservedWords();

}  // namespace qvs

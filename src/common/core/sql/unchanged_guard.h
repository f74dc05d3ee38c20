#pragma once

#include <string>
#include <vector>

namespace common {

// " and paper_pos is not distinct from :OLD_PAPER_POS ..." for the columns a window writes, to end the
// WHERE of its update: a row another workstation changed since it was read is then not overwritten.
std::string UnchangedSinceRead(const std::vector<std::string>& columns);

}  // namespace common

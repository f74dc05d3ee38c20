/*
 * Builds the tail of an UPDATE's WHERE clause that compares each column with the value read
 * earlier, bound as :OLD_ plus the column's name in capitals.
 */
#include "common/core/sql/unchanged_guard.h"

#include <algorithm>
#include <cctype>

namespace common {

std::string UnchangedSinceRead(const std::vector<std::string>& columns) {
  std::string guard;
  for (const std::string& column : columns) {
    std::string upper = column;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string lower = column;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "is not distinct from" holds for two nulls, where "=" would give unknown and the row would
    // not match.
    guard += " and " + lower + " is not distinct from :OLD_" + upper;
  }
  return guard;
}

}  // namespace common

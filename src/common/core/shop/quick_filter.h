#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The quick filter of a window's grid: a goods-group path and a text that one field must contain
// (reversed: the field's text must occur in the filter text), both without regard to letter case.
struct TQuickFilter {
  std::string groups;    // FFilterGroups
  std::string field;     // FFilterField
  std::string text;      // FFilterText
  bool reverse = false;  // FFilterReverse

  // `group_path`: the record's GROUP_PATH, nothing when the dataset has no such field;
  // `field_text`: the text of `field` in the record.
  bool Accepts(const std::optional<std::string>& group_path, std::string_view field_text) const;
};

}  // namespace common

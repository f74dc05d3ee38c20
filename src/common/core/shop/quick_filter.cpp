/*
 * Tests one record against the group and the text condition; both must hold.
 */
#include "common/core/shop/quick_filter.h"

#include "base/text/utf8.h"

namespace common {

bool TQuickFilter::Accepts(const std::optional<std::string>& group_path, std::string_view field_text) const {
  // The tildes keep 12 from matching inside ~112~. A record without a path passes this test.
  if (!groups.empty() && group_path && group_path->find("~" + groups + "~") == std::string::npos) {
    return false;
  }
  if (field.empty()) {
    return true;
  }
  const std::string value = base::Utf8UpperCase(field_text);
  const std::string wanted = base::Utf8UpperCase(text);
  return reverse ? wanted.find(value) != std::string::npos : value.find(wanted) != std::string::npos;
}

}  // namespace common

/*
 * Shortens long text without splitting a UTF-8 character.
 */
#include "scriptrunner/driver/text_excerpt.h"

#include "base/text/utf8.h"

namespace qvs {

std::string Excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return std::string(text);
  }
  const std::size_t cut = base::Utf8BoundaryAtOrBefore(text, limit);
  // The note comes on top of limit and gives the uncut size.
  return std::string(text.substr(0, cut)) + "\n... (" + std::to_string(text.size()) + " bytes in all)";
}

}  // namespace qvs

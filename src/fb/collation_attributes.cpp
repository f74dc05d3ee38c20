/*
 * Turns stored collation data into attribute text: flag bits become fixed wording, and a list of
 * key=value pairs is filtered by key.
 */
#include "fb/collation_attributes.h"

#include <algorithm>

#include "base/text/ascii_case.h"

namespace fb {

// Bits above 4 are ignored. For example 3 gives PAD SPACE, CASE INSENSITIVE and ACCENT SENSITIVE,
// with no line end after the last.
std::string CollationAttributesText(int bits) {
  return std::string((bits & 1) != 0 ? "PAD SPACE" : "NO PAD") + "\r\n" +
         ((bits & 2) != 0 ? "CASE INSENSITIVE" : "CASE SENSITIVE") + "\r\n" +
         ((bits & 4) != 0 ? "ACCENT INSENSITIVE" : "ACCENT SENSITIVE");
}

std::string AcceptedSpecificAttributes(std::string_view text) {
  static constexpr std::string_view kAccepted[] = {
      "DISABLE-COMPRESSIONS", "DISABLE-EXPANSIONS", "ICU-VERSION", "LOCALE",
      "MULTI-LEVEL",          "SPECIALS-FIRST",     "NUMERIC-SORT"};
  std::string result;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string pair = base::Trim(text.substr(start, end - start));
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) {
      // The key is upper-cased just for the comparison; the pair keeps its own spelling.
      // "locale=de;X=1;NUMERIC-SORT=1" gives "locale=de; NUMERIC-SORT=1".
      const std::string key = base::AsciiUpper(base::Trim(pair.substr(0, equals)));
      for (const std::string_view accepted : kAccepted) {
        if (key == accepted) {
          result += (result.empty() ? "" : "; ") + pair;
          break;
        }
      }
    }
    start = end + 1;
  }
  return result;
}

}  // namespace fb

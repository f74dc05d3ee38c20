/*
 * Escapes markup characters in a single pass over the bytes, so the entities it writes are never
 * escaped again.
 */
#include "base/text/xml_text.h"

namespace base {

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      // Text already escaped is escaped once more: "&lt;" becomes "&amp;lt;".
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Bytes of multi-byte UTF-8 characters and control characters pass through unchanged.
        out += c;
    }
  }
  return out;
}

}  // namespace base

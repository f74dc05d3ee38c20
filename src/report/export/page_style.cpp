/*
 * Formats colours, picture types and lengths as the short strings the export writers put into
 * their markup.
 */
#include "report/export/page_style.h"

#include <charconv>
#include <cstdio>

namespace report {

std::string HexColor(std::uint32_t rgb) {
  char text[8];
  // The mask drops everything above 24 bits, so there are always six digits and the text with its
  // terminator fits the eight bytes: 0xFF8000 gives "#ff8000".
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFFu));
  return text;
}

std::string_view PictureMimeType(std::string_view data) {
  if (data.starts_with("\x89PNG"))
    return "image/png";
  if (data.starts_with("\xFF\xD8"))
    return "image/jpeg";
  if (data.starts_with("GIF8"))
    return "image/gif";
  if (data.starts_with("BM"))
    return "image/bmp";
  return "application/octet-stream";
}

std::string Decimal(double value, int digits) {
  // to_chars ignores the locale: the readers of these files expect a dot.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits).ptr;
  return std::string(text, end);
}

std::string Millimetres(double mm) {
  return Decimal(mm, 2) + "mm";
}

}  // namespace report

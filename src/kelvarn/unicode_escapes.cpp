/*
 * Decodes in one pass: at each position EscapeAt yields either a UTF-16 code unit or nothing, and
 * DecodeUnicodeEscapes then appends UTF-8 or copies a single byte.
 */
#include "kelvarn/unicode_escapes.h"

#include <optional>

#include "base/numbers/string_convert.h"
#include "base/text/utf8.h"

namespace kelvarn {
namespace {

// The code unit of an escape starting at `at`, when there is a complete one.
std::optional<char16_t> EscapeAt(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
    return std::nullopt;
  }
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = base::HexDigitValue(text[i]);
    if (digit < 0) {
      return std::nullopt;
    }
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(unit);
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string DecodeUnicodeEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<char16_t> unit = EscapeAt(text, at);
    if (!unit) {
      // Just one byte is copied, so a broken escape passes through piece by piece and a valid one
      // right behind it is still found.
      out.push_back(text[at++]);
      continue;
    }
    at += 6;
    char32_t code = *unit;
    if (IsHighSurrogate(*unit)) {
      if (const std::optional<char16_t> low = EscapeAt(text, at); low && IsLowSurrogate(*low)) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // A second escape that is no low half is left for the next round.
        code = 0x10000 + ((static_cast<char32_t>(*unit) - 0xD800) << 10) + (*low - 0xDC00);
        at += 6;
      }
    }
    // A surrogate left alone becomes U+FFFD.
    base::AppendUtf8(out, code);
  }
  return out;
}

}  // namespace kelvarn

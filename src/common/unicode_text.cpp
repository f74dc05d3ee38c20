/*
 * Converts between UTF-8 and code points and upper-cases single characters. UpperFirst ties these
 * together: decode, change the first character, encode. Bad input never fails; it turns into
 * U+FFFD on either way.
 */
#include "common/unicode_text.h"

namespace common {

namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 when `lead` cannot start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  // Continuation bytes 80..BF, the leads C0 and C1 (only overlong forms) and F5..FF.
  return 0;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = SequenceLength(lead);
    // A sequence cut off by the end of the text counts as malformed, which also keeps the loop
    // below inside the text.
    if (length == 0 || i + length > text.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: for D2 91 it is 0x1F, giving 0x12, and the next byte
    // makes it 0x491.
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest value that needs that many bytes, so overlong forms are
    // rejected.
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
      // Skips one byte only, so valid text after it survives: E2 82 41 gives two U+FFFD and then
      // A.
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates and values above U+10FFFF have no UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      c = U'\uFFFD';
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

char32_t UpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z')
    return c - 0x20;
  if (c >= U'\u0430' && c <= U'\u044F')
    return c - 0x20;  // а..я
  if (c >= U'\u0450' && c <= U'\u045F')
    return c - 0x50;  // ѐ..џ, with є, і, ї, ў
  if (c == U'\u0491')
    return U'\u0490';  // ґ
  return c;
}

std::string UpperFirst(std::string_view text) {
  std::u32string chars = DecodeUtf8(text);
  if (!chars.empty())
    chars.front() = UpperChar(chars.front());
  // The whole text was decoded, so malformed bytes after the first character are replaced too.
  return EncodeUtf8(chars);
}

}  // namespace common

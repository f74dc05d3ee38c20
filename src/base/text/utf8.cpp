/*
 * Converts between UTF-8 bytes and code points, measures text in characters and changes letter
 * case. Strict work goes through DecodeUtf8At, which answers 0 for malformed bytes; its callers
 * then step over one byte or give up. Counting and cutting look at the continuation bits alone, so
 * they accept malformed text without noticing it. Case mapping decodes a character, maps it
 * through ICU and encodes it again with AppendUtf8.
 */
#include "base/text/utf8.h"

#include <unicode/uchar.h>

namespace base {
namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8CharCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += IsContinuation(c) ? 0 : 1;
  }
  return count;
}

// Stops at the lead byte after the wanted characters, so the continuation bytes of the last one
// are included: for 61 C3 A9 62 and a count of 2 the result is 3.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsContinuation(text[i])) {
      if (seen == count) {
        return i;
      }
      ++seen;
    }
  }
  return text.size();
}

// The result is at least 1, so a loop that advances by it makes progress even on a stray byte. The
// run of continuation bytes is not capped at four.
std::size_t Utf8CharBytes(std::string_view text, std::size_t i) {
  std::size_t end = i + 1;
  while (end < text.size() && IsContinuation(text[end])) {
    ++end;
  }
  return end - i;
}

std::string_view Utf8CharAt(std::string_view text, std::size_t i) {
  if (i >= text.size()) {
    return {};
  }
  char32_t code = 0;
  const std::size_t length = DecodeUtf8At(text, i, code);
  return text.substr(i, length == 0 ? 1 : length);
}

std::size_t Utf8BoundaryAtOrBefore(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) {
    return text.size();
  }
  // The early return above keeps text[limit] in range. For C3 A9 a limit of 1 lands on A9 and
  // backs up to 0.
  while (limit > 0 && IsContinuation(text[limit])) {
    --limit;
  }
  return limit;
}

// The caller must pass i below text.size(). On a 0 result, code may hold a partial value and must
// not be used. E2 82 AC gives 0x02, then 0x82, then 0x20AC.
std::size_t DecodeUtf8At(std::string_view text, std::size_t i, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80 decodes
  // to 0, below 0x80, and is rejected as overlong.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

void AppendUtf8(std::string& out, char32_t code) {
  // Replacing the value before choosing a length keeps the output well-formed; a surrogate would
  // otherwise be written as three bytes.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    code = 0xFFFD;
  }
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8At(text, i, code);
    out += length == 0 ? U'\uFFFD' : code;
    // Stepping one byte on failure lets decoding resume at the next lead byte. A cut-off E2 82
    // yields two U+FFFD.
    i += length == 0 ? 1 : length;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t code : text) {
    AppendUtf8(out, code);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8At(text, i, code);
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

char32_t UpperChar(char32_t code) {
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(code)));
}

namespace {

// Maps every well-formed character; bytes that are not well-formed pass through untouched.
std::string MapUtf8(std::string_view text, char32_t (*map)(char32_t)) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8At(text, i, code);
    if (length == 0) {
      out += text[i++];
      continue;
    }
    // The mapped character may take a different number of bytes, which is why the result is built
    // separately: U+0131 has two bytes, its upper case U+0049 one.
    AppendUtf8(out, map(code));
    i += length;
  }
  return out;
}

}  // namespace

char32_t LowerChar(char32_t code) {
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(code)));
}

std::string Utf8UpperCase(std::string_view text) {
  return MapUtf8(text, UpperChar);
}

std::string Utf8LowerCase(std::string_view text) {
  return MapUtf8(text, LowerChar);
}

}  // namespace base

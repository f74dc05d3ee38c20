/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page. IsUTF8Str decides for AnyToWideStr
 * and EnsureUTF8 whether bytes are taken as they are or go through AnsiToUtf8 first. The functions
 * that decode UTF-8 share one rule: a byte that starts no well-formed sequence counts as one
 * character, so their loops keep moving.
 */
#include "sql/utf8_text.h"

#include "base/text/codepage.h"
#include "base/text/utf8.h"

namespace qvs {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code >= 0x10000) {
    // U+1F600 becomes 0xF600 here, which splits into 0x3D and 0x200 and so gives the pair D83D
    // DE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
}

// CP1251 leaves 0x98 unassigned; like the system conversion it maps to U+0098 instead of failing.
std::string AnsiToUtf8(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  // With <= the loop runs once more after a final 0x98, on an empty chunk that ends it; empty text
  // takes the same way.
  while (start <= text.size()) {
    const std::size_t gap = text.find('\x98', start);
    const std::string_view chunk = text.substr(start, gap == std::string_view::npos ? gap : gap - start);
    out += base::ToUtf8(chunk, base::kAnsiCodePage);
    if (gap == std::string_view::npos) {
      break;
    }
    out += "\xC2\x98";
    start = gap + 1;
  }
  return out;
}

}  // namespace

// The test looks at the bit patterns of lead and continuation bytes and at nothing else, so C0 80
// passes. Empty and plain ASCII input is UTF-8; a sequence cut off at the end is not.
bool IsUTF8Str(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        length = 2;
      } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
      } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
      } else {
        return false;
      }
      if (i + length > bytes.size()) {
        return false;
      }
      for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
          return false;
        }
      }
    }
    i += length;
  }
  return true;
}

std::u16string UTF8ToWideStr(std::string_view bytes, std::size_t max_chars) {
  std::u16string out;
  std::size_t chars = 0;
  // max_chars counts code points: a surrogate pair uses up one of them, so the result can hold
  // more UTF-16 units than max_chars.
  for (std::size_t i = 0; i < bytes.size() && (max_chars == 0 || chars < max_chars); ++chars) {
    char32_t code = 0;
    const std::size_t length = base::DecodeUtf8At(bytes, i, code);
    if (length == 0) {
      code = static_cast<unsigned char>(bytes[i]);
    }
    AppendUtf16(out, code);
    i += length == 0 ? 1 : length;
  }
  return out;
}

std::u16string AnyToWideStr(std::string_view bytes, std::size_t max_chars) {
  if (IsUTF8Str(bytes)) {
    return UTF8ToWideStr(bytes, max_chars);
  }
  return UTF8ToWideStr(AnsiToUtf8(bytes), max_chars);
}

std::string WideToUTF8Str(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives U+1F600, and the extra ++i skips the low half. A high half without its
      // partner takes the next branch, and the unit behind it is then read on its own.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    base::AppendUtf8(out, code);
  }
  return out;
}

std::string AnsiToUTF8Str(std::string_view text, bool is_utf8) {
  return is_utf8 ? std::string(text) : AnsiToUtf8(text);
}

std::string EnsureUTF8(std::string_view text) {
  return IsUTF8Str(text) ? std::string(text) : AnsiToUtf8(text);
}

// i must be below text.size(), since the fallback reads text[i].
std::size_t DecodeUTF8Char(std::string_view text, std::size_t i, char32_t& code) {
  const std::size_t length = base::DecodeUtf8At(text, i, code);
  if (length == 0) {
    code = static_cast<unsigned char>(text[i]);
    return 1;
  }
  return length;
}

std::size_t UTF8Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    char32_t code = 0;
    const std::size_t length = base::DecodeUtf8At(text, i, code);
    i += length == 0 ? 1 : length;
  }
  return count;
}

}  // namespace qvs

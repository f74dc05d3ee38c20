/*
 * Converts credentials to and from their stored text. Encoding goes from UTF-8 to UTF-16 units,
 * inverts them, writes them as UTF-8 again and wraps the Base64; decoding runs the same steps
 * backwards. The two UTF converters are deliberately looser than standard ones about surrogates,
 * because inversion can produce unpaired ones.
 */
#include "common/core/settings/credential_codec.h"

#include "base/crypto/base64.h"
#include "common/core/text/string_utils.h"

namespace common {
namespace {

constexpr std::size_t kLineLength = 76;

bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// UTF-8 with lone surrogates allowed as 3-byte sequences; anything else malformed is refused.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      throw CredentialCodecError("stored credential holds malformed text");
    }
    // The last byte of the sequence sits at i + extra, so with i = 3 and extra = 2 the text needs
    // at least 6 bytes. This check keeps the loop below inside the text.
    if (i + extra >= text.size()) {
      throw CredentialCodecError("stored credential holds malformed text");
    }
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        throw CredentialCodecError("stored credential holds malformed text");
      }
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by the count of continuation bytes: the smallest code that needs that length.
    // Overlong forms are refused, such as C0 80, which decodes to 0 but has a minimum of 0x80.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[extra] || code > 0x10FFFF) {
      throw CredentialCodecError("stored credential holds malformed text");
    }
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += extra + 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    // Only a high unit directly followed by a low one is joined. Any other surrogate goes through
    // AppendUtf8 alone as three bytes, which Utf8ToUtf16 accepts back.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace

std::string EncodeStoredCredential(std::string_view utf8) {
  // "A" is 0x0041, complemented 0xFFBE, in UTF-8 EF BE BE, and in Base64 "776+".
  const std::string flat = base::Base64Encode(Utf16ToUtf8(InvertChars(Utf8ToUtf16(utf8))));
  std::string out;
  for (std::size_t i = 0; i < flat.size(); i += kLineLength) {
    // The break goes between lines only: 100 characters become 76, CR LF and 24, and an empty text
    // stays empty.
    if (i > 0) {
      out += "\r\n";
    }
    out += flat.substr(i, kLineLength);
  }
  return out;
}

std::string DecodeStoredCredential(std::string_view stored) {
  std::string bytes;
  // Whatever the decoder throws becomes CredentialCodecError, so callers have one type to catch
  // for a bad stored value.
  try {
    bytes = base::Base64Decode(stored);
  } catch (const std::exception&) {
    throw CredentialCodecError("stored credential is not Base64");
  }
  // Complementing twice restores a unit, so decoding uses the same InvertChars as encoding.
  return Utf16ToUtf8(InvertChars(Utf8ToUtf16(bytes)));
}

}  // namespace common

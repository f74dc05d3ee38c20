/*
 * Turns a file's bytes into UTF-8 by the named character set, or reports the offset of the first
 * byte that does not fit. Pure ASCII, text not from a file and sets without a conversion name pass
 * through untouched.
 */
#include "scriptrunner/engine/reading/script_encoding.h"

#include <algorithm>

#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "fb/charsets.h"

namespace qvs {
namespace {

bool IsAscii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Offset of the first byte that starts no well-formed UTF-8 sequence; npos when there is none.
std::size_t FirstInvalidUtf8(std::string_view text) {
  char32_t code = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = base::DecodeUtf8At(text, i, code);
    // Length 0 marks a malformed sequence; for an "a" followed by byte FF the result is 1.
    if (length == 0) {
      return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::size_t> ScriptEncoding::Decode(std::string& text, std::string_view charset) const {
  if (!file_ || IsAscii(text)) {
    return std::nullopt;
  }
  const fb::CharsetInfo* info = fb::FindCharset(charset);
  if (info == nullptr || info->iconv_name.empty()) {
    return std::nullopt;
  }
  // Nothing to convert for this set, so the bytes are only checked.
  if (info->iconv_name == "UTF-8") {
    const std::size_t invalid = FirstInvalidUtf8(text);
    return invalid == std::string::npos ? std::nullopt : std::optional<std::size_t>(invalid);
  }
  try {
    // The assignment happens only once the whole conversion has succeeded, so a throw leaves text
    // unchanged.
    text = base::ToUtf8(text, info->iconv_name);
  } catch (const base::CodePageError& failure) {
    if (failure.offset() != std::string::npos) {
      return failure.offset();
    }
    // iconv lacks the set: the server judges the bytes
  }
  return std::nullopt;
}

}  // namespace qvs

/*
 * Converts between UTF-8 block text and ANSI bytes. Both readers decode a character's length first
 * and share AnsiByteOf for its byte. On malformed input AnsiCharCode keeps the raw byte, while
 * Utf8ToAnsiLossy writes a question mark.
 */
#include "scriptrunner/builtins/ansi_chars.h"

#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// The ANSI byte of one well-formed UTF-8 character, or "?".
char AnsiByteOf(std::string_view character) {
  if (character.size() == 1) {
    return character[0];
  }
  try {
    const std::string narrow = base::FromUtf8(character, base::kAnsiCodePage);
    return narrow.size() == 1 ? narrow[0] : '?';
  } catch (const base::CodePageError&) {
    return '?';
  }
}

}  // namespace

std::string AnsiCharText(unsigned char code) {
  return AnsiToUTF8Str(std::string(1, static_cast<char>(code)), false);
}

int AnsiCharCode(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  char32_t code = 0;
  const std::size_t length = base::DecodeUtf8At(text, 0, code);
  const char byte = length == 0 ? text[0] : AnsiByteOf(text.substr(0, length));
  // The cast keeps bytes from 128 up positive where char is signed: byte 0xE9 gives 233, not -23.
  return static_cast<unsigned char>(byte);
}

std::string Utf8ToAnsiLossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = base::DecodeUtf8At(text, i, code);
    out += length == 0 ? '?' : AnsiByteOf(text.substr(i, length));
    // Length 0 marks a malformed byte; stepping over it singly keeps the loop moving.
    i += length == 0 ? 1 : length;
  }
  return out;
}

}  // namespace qvs

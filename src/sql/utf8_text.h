#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvs {

// True when every byte above 127 starts a 2-, 3- or 4-byte sequence with the right continuation bytes.
bool IsUTF8Str(std::string_view bytes);
// Decodes UTF-8 to UTF-16, at most max_chars characters when max_chars is above 0. A byte that does not
// start a well-formed sequence becomes the character with that byte's value; it never fails.
std::u16string UTF8ToWideStr(std::string_view bytes, std::size_t max_chars = 0);
// UTF-8 when the bytes are UTF-8, else ANSI (CP1251) text.
std::u16string AnyToWideStr(std::string_view bytes, std::size_t max_chars = 0);
// Unpaired surrogates become U+FFFD.
std::string WideToUTF8Str(std::u16string_view text);
// ANSI (CP1251) to UTF-8; unchanged when is_utf8 says it already is.
std::string AnsiToUTF8Str(std::string_view text, bool is_utf8);
// Unchanged when UTF-8, else converted from ANSI.
std::string EnsureUTF8(std::string_view text);

// The character at byte i: its length in bytes (1 for a byte that starts no well-formed sequence, which
// then stands for itself) and its code point.
std::size_t DecodeUTF8Char(std::string_view text, std::size_t i, char32_t& code);

// Number of characters of UTF-8 text (ill-formed bytes count one each).
std::size_t UTF8Length(std::string_view text);

}  // namespace qvs

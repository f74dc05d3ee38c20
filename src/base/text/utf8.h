#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Length in bytes of the well-formed UTF-8 sequence at byte i, with its code point in code; 0 when the
// bytes there are not well-formed (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8At(std::string_view text, std::size_t i, char32_t& code);

// Appends the code point; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t code);

// Code points of UTF-8 text; a byte that starts no well-formed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

// Characters of UTF-8 text: every byte but a continuation byte starts one.
std::size_t Utf8CharCount(std::string_view text);
// Bytes of the first `count` characters; the whole text when it has fewer.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t count);
// Bytes of the character that starts at byte i: its lead byte and the continuation bytes after it.
std::size_t Utf8CharBytes(std::string_view text, std::size_t i);
// The character at byte i: its well-formed UTF-8 sequence, or the one byte there when it starts none
// (text in a single-byte code page). Empty past the end.
std::string_view Utf8CharAt(std::string_view text, std::size_t i);
// The last character boundary at or before byte `limit`, so that a cut there keeps whole characters.
std::size_t Utf8BoundaryAtOrBefore(std::string_view text, std::size_t limit);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Upper and lower case by the Unicode simple case mapping (locale-independent).
char32_t UpperChar(char32_t code);
char32_t LowerChar(char32_t code);
// Upper- or lower-cases UTF-8 text; bytes that are not well-formed pass through untouched.
std::string Utf8UpperCase(std::string_view text);
std::string Utf8LowerCase(std::string_view text);

}  // namespace base

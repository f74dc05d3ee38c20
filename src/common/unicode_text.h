#pragma once

#include <string>
#include <string_view>

namespace common {

// Code points of UTF-8 text; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

// Upper case of Latin and Cyrillic letters (the letters of the code page the programs use); every
// other character is returned as it is.
char32_t UpperChar(char32_t c);

// The text with its first character upper-cased.
std::string UpperFirst(std::string_view text);

}  // namespace common

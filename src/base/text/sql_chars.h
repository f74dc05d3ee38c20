#pragma once

#include <array>
#include <cstdint>

namespace base {

// The character classes of SQL and script text: one table for every scanner of it (the named
// parameters, the script tokenizer, the block lexer, the comment stripper and the parse analysis).
// Bytes above 127, UTF-8 included, belong to no class.
enum SqlCharClass : std::uint8_t {
  kSqlBlank = 1 << 0,      // a space or a control character, NUL included
  kSqlLetter = 1 << 1,     // an ASCII letter
  kSqlDigit = 1 << 2,      // 0 to 9
  kSqlHexLetter = 1 << 3,  // a to f, A to F
  kSqlNameChar = 1 << 4,   // a character of an unquoted name: letters, digits, "_" and "$"
};

inline constexpr std::array<std::uint8_t, 256> kSqlCharClasses = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c <= ' '; ++c) {
    table[c] |= kSqlBlank;
  }
  for (int c = 'A'; c <= 'Z'; ++c) {
    table[c] |= kSqlLetter | kSqlNameChar;
    table[c + ('a' - 'A')] |= kSqlLetter | kSqlNameChar;
  }
  for (int c = '0'; c <= '9'; ++c) {
    table[c] |= kSqlDigit | kSqlNameChar;
  }
  for (int c = 'A'; c <= 'F'; ++c) {
    table[c] |= kSqlHexLetter;
    table[c + ('a' - 'A')] |= kSqlHexLetter;
  }
  table['_'] |= kSqlNameChar;
  table['$'] |= kSqlNameChar;
  return table;
}();

// True when c is in any of the classes.
constexpr bool InSqlClass(char c, std::uint8_t classes) {
  return (kSqlCharClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
constexpr bool IsSqlNameChar(char c) {
  return InSqlClass(c, kSqlNameChar);
}
constexpr bool IsSqlHexDigit(char c) {
  return InSqlClass(c, kSqlDigit | kSqlHexLetter);
}

}  // namespace base

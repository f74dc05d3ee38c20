#pragma once

#include <string>
#include <string_view>

namespace base {

// ASCII-only helpers for SQL words, numbers and settings text, whose letters and digits are ASCII by
// definition; other bytes (UTF-8 included) pass through untouched and are never letters or digits.

// A blank as Trim sees it: a space or any control character.
constexpr bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// True when every byte is an ASCII digit (also for empty text).
constexpr bool AllAsciiDigits(std::string_view text) {
  for (const char c : text) {
    if (!IsAsciiDigit(c)) {
      return false;
    }
  }
  return true;
}

// The text without leading and trailing blanks.
constexpr std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}
inline std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}
inline std::string TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

inline char AsciiUpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char AsciiLowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = AsciiUpperChar(c);
  }
  return out;
}

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = AsciiLowerChar(c);
  }
  return out;
}

inline bool AsciiSameText(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) {
    return false;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (AsciiUpperChar(left[i]) != AsciiUpperChar(right[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace base

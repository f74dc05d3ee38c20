#pragma once

#include <string>
#include <string_view>

namespace base {

// ASCII-only case helpers for SQL words, whose letters are ASCII by definition; other bytes (UTF-8
// included) pass through untouched.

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

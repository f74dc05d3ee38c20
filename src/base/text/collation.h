#pragma once

#include <string_view>

namespace base {

// Locale-aware order of UTF-8 text, the same on every machine: the fixed root collator (Latin before
// Cyrillic, Ukrainian letters in alphabet order), never the process locale. Results are <0, 0 or >0.

// Case-sensitive: lower case sorts before upper case ("b" < "B" < "c"); only identical text is equal.
int AnsiCompareStr(std::string_view left, std::string_view right);

// Case-insensitive: "b" and "B" are equal; accents still count.
int AnsiCompareText(std::string_view left, std::string_view right);

inline bool AnsiSameText(std::string_view left, std::string_view right) {
  return AnsiCompareText(left, right) == 0;
}

}  // namespace base

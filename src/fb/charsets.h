#pragma once

#include <string_view>

namespace fb {

struct CharsetInfo {
  int id;
  std::string_view name;        // Firebird name
  std::string_view iconv_name;  // "" where no conversion applies (NONE, OCTETS)
  int bytes_per_char;
};

inline constexpr int kCharsetNone = 0;
inline constexpr int kCharsetOctets = 1;
inline constexpr int kCharsetUtf8 = 4;

// nullptr when unknown. Names match case-insensitively.
const CharsetInfo* FindCharset(int id);
const CharsetInfo* FindCharset(std::string_view name);

}  // namespace fb

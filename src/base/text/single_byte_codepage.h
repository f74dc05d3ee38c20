#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// A code page of one byte a character, read into UTF-8 from a table made once: the same text as
// ToUtf8, without a converter opened for every value (which costs more than the text itself when a
// report reads a hundred thousand rows).
class SingleByteCodePage {
 public:
  // The code page as iconv names it, for a code page of one byte a character; nullopt when iconv
  // does not know it.
  static std::optional<SingleByteCodePage> Load(std::string_view name);

  // Raises CodePageError, as ToUtf8 does, on a byte the code page does not map.
  std::string ToUtf8(std::string_view bytes) const;

 private:
  SingleByteCodePage() = default;

  struct Char {
    char utf8[3];
    std::uint8_t size;  // 0: no character
  };
  std::array<Char, 256> chars_{};
  std::string name_;
  bool ascii_low_half_ = true;  // bytes below 0x80 are themselves
};

}  // namespace base

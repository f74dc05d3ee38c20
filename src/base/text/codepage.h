#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

// Raised when text cannot be converted between code pages.
class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  CodePageError(const std::string& message, std::size_t offset)
      : std::runtime_error(message), offset_(offset) {}
  // The byte of the input that could not be converted; npos when the conversion never started.
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_ = std::string::npos;
};

// Converts text between two code pages named as iconv knows them ("UTF-8", "CP1251", "CP866", ...).
// Invalid or unmappable input raises CodePageError; nothing is dropped silently.
std::string ConvertText(std::string_view text, std::string_view from, std::string_view to);

inline std::string ToUtf8(std::string_view text, std::string_view from) {
  return ConvertText(text, from, "UTF-8");
}
inline std::string FromUtf8(std::string_view utf8, std::string_view to) {
  return ConvertText(utf8, "UTF-8", to);
}

// True for the names UTF-8 goes by in charset and encoding settings ("UTF-8", "utf8").
bool IsUtf8CodePageName(std::string_view name);

// "ANSI" text of the programs: CP1251.
inline constexpr std::string_view kAnsiCodePage = "CP1251";
// "OEM" (DOS) text: CP866. It has no Ukrainian і, so files in it are written with transliteration.
inline constexpr std::string_view kOemCodePage = "CP866";

}  // namespace base

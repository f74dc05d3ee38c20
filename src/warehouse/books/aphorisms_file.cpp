/*
 * Turns the bytes of a text file into a list of aphorisms: strip the byte order mark, settle the
 * encoding, then cut, trim and filter the lines by length. Limits count characters, so a two-byte
 * Cyrillic letter counts once.
 */
#include "warehouse/books/aphorisms_file.h"

#include "base/text/codepage.h"
#include "base/text/utf8.h"

namespace warehouse {
namespace {

constexpr std::size_t kShortest = 6;
constexpr std::size_t kLongest = 253;

// Without the cast, bytes from 0x80 up would be negative where char is signed, and Cyrillic
// letters would be trimmed away.
bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlankOrControl(line.front())) {
    line.remove_prefix(1);
  }
  while (!line.empty() && IsBlankOrControl(line.back())) {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

std::vector<std::string> AphorismsFromText(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) {
    bytes.remove_prefix(kBom.size());
  }
  const std::string text = base::IsValidUtf8(bytes) ? std::string(bytes) : base::ToUtf8(bytes, "CP1251");
  std::vector<std::string> aphorisms;
  std::string_view rest = text;
  while (!rest.empty()) {
    // CR LF yields an empty line between its two characters, which the lower limit drops.
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = Trimmed(rest.substr(0, end));
    const std::size_t length = base::Utf8CharCount(line);
    if (length >= kShortest && length <= kLongest) {
      aphorisms.emplace_back(line);
    }
    // Without this stop, end + 1 would wrap to 0 and the last line would be read forever.
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return aphorisms;
}

}  // namespace warehouse

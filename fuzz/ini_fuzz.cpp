// Reads arbitrary bytes as INI text; the written text must read back to the same file, and a value
// written through the API (taken from the input) must read back after a write-read round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings/ini_file.h"
#include "fuzz_check.h"

namespace {

void CheckSameContent(const base::IniFile& a, const base::IniFile& b) {
  FUZZ_CHECK(a.ReadSections() == b.ReadSections());
  FUZZ_CHECK(a.ReadSectionValues("") == b.ReadSectionValues(""));
  for (const std::string& section : a.ReadSections()) {
    FUZZ_CHECK(a.ReadSectionValues(section) == b.ReadSectionValues(section));
  }
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  base::IniFile file = base::IniFile::FromText(text);
  const std::string written = file.ToText();
  const base::IniFile reread = base::IniFile::FromText(written);
  FUZZ_CHECK(reread.ToText() == written);
  CheckSameContent(file, reread);

  // The input's last line, split at "|", names a section, a key and a value to write.
  const std::size_t line_start = text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1;
  const std::string_view last = text.substr(line_start);
  const std::size_t bar1 = last.find('|');
  const std::size_t bar2 = bar1 == std::string_view::npos ? bar1 : last.find('|', bar1 + 1);
  if (bar2 == std::string_view::npos) {
    return 0;
  }
  const std::string_view section = last.substr(0, bar1);
  const std::string_view key = last.substr(bar1 + 1, bar2 - bar1 - 1);
  const std::string_view value = last.substr(bar2 + 1);
  try {
    file.WriteString(section, key, value);
  } catch (const base::IniFileError&) {
    return 0;
  }
  const base::IniFile after = base::IniFile::FromText(file.ToText());
  FUZZ_CHECK(after.ReadString(section, TrimBlanks(key), "\x01missing") == TrimBlanks(value));
  FUZZ_CHECK(after.ToText() == file.ToText());
  return 0;
}

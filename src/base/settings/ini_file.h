#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers/format_settings.h"
#include "base/time/date_serial.h"

namespace base {

// Raised when an INI file cannot be read or written.
class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An INI file held in memory. Section and key names compare without regard to ASCII case; the
// file's lines (comments, blank lines, order, spelling of names) survive a read-write round trip.
// Values are trimmed of blanks around "=" as they are read. Changes reach the disk on UpdateFile().
class IniFile {
 public:
  // An empty file with no name; UpdateFile() needs a name.
  IniFile() = default;
  // Reads `path` when it exists (a missing file is an empty one). `code_page` is the file's
  // encoding; text inside the object is UTF-8.
  explicit IniFile(std::filesystem::path path, std::string code_page = "UTF-8");

  // Parses INI text (UTF-8) with no file behind it.
  static IniFile FromText(std::string_view text);

  const std::filesystem::path& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Decimal, or hexadecimal after "$" or "0x"; text that is not a number gives `fallback`.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  int64_t ReadInt64(std::string_view section, std::string_view key, int64_t fallback) const;
  // A number: 0 is false, any other number true; anything else gives `fallback`.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  // Numbers, dates and times in the settings' form; text that does not parse gives `fallback`.
  double ReadFloat(std::string_view section, std::string_view key, double fallback,
                   const FormatSettings& settings = DefaultFormatSettings()) const;
  TDateTime ReadDate(std::string_view section, std::string_view key, TDateTime fallback,
                     const FormatSettings& settings = DefaultFormatSettings()) const;
  TDateTime ReadTime(std::string_view section, std::string_view key, TDateTime fallback,
                     const FormatSettings& settings = DefaultFormatSettings()) const;
  TDateTime ReadDateTime(std::string_view section, std::string_view key, TDateTime fallback,
                         const FormatSettings& settings = DefaultFormatSettings()) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteFloat(std::string_view section, std::string_view key, double value,
                  const FormatSettings& settings = DefaultFormatSettings());
  void WriteDate(std::string_view section, std::string_view key, TDateTime value,
                 const FormatSettings& settings = DefaultFormatSettings());
  void WriteTime(std::string_view section, std::string_view key, TDateTime value,
                 const FormatSettings& settings = DefaultFormatSettings());
  void WriteDateTime(std::string_view section, std::string_view key, TDateTime value,
                     const FormatSettings& settings = DefaultFormatSettings());

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  // Key names of a section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // "key=value" lines of a section in file order.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  // The whole file as text, with the line ending it was read with (CR LF for a new file).
  std::string ToText() const;
  // Writes the file (through a temporary file and a rename, so a failure leaves the old one intact).
  void UpdateFile() const;

 private:
  struct Line {
    std::string text;  // the line as it stands in the file
    std::string key;   // key name for key lines, empty otherwise
    std::string value;
  };
  struct Section {
    std::string name;  // empty for the lines before the first header
    std::string header;
    std::vector<Line> lines;
  };

  void Parse(std::string_view text);
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  std::filesystem::path path_;
  std::string code_page_ = "UTF-8";
  std::string line_end_ = "\r\n";
  bool bom_ = false;
  std::vector<Section> sections_ = std::vector<Section>(1);  // [0] holds the lines before the first header
};

}  // namespace base

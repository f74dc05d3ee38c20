/*
 * Holds an INI file in memory as sections of lines, so that values can be read and changed while
 * comments, blank lines and order survive. Parse keeps each line's text and, for an assignment,
 * its key and value; the first section is unnamed and takes the lines before any header, so
 * searches by name start at index 1. Typed readers go through Find and typed writers through
 * WriteString, which changes text and value together. Changes stay in memory until UpdateFile
 * encodes the result of ToText and renames it over the old file.
 */
#include "base/settings/ini_file.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "base/numbers/format_float.h"
#include "base/numbers/string_convert.h"
#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "base/time/date_parse.h"
#include "base/time/format_datetime.h"

namespace base {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Returns a view into the caller's text, which must outlive it. Only spaces and tabs count as
// blanks.
std::string_view Trim(std::string_view text) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Section and key names match without regard to case in any alphabet ("[Налаштування]" is
// "[НАЛАШТУВАННЯ]"); bytes that are not well-formed UTF-8 compare as they are.
bool SameName(std::string_view a, std::string_view b) {
  // Equal bytes settle the common case without lower-casing either name.
  return a == b || Utf8LowerCase(a) == Utf8LowerCase(b);
}

bool IsComment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

}  // namespace

IniFile::IniFile(std::filesystem::path path, std::string code_page)
    : path_(std::move(path)), code_page_(std::move(code_page)) {
  std::error_code error;
  // A missing file is no error: the path is kept, and UpdateFile can create the file later.
  if (!std::filesystem::exists(path_, error)) {
    return;
  }
  // Asked before the open: opening a FIFO waits for a writer for good.
  if (!std::filesystem::is_regular_file(path_, error)) {
    throw IniFileError("cannot open " + path_.string());
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    throw IniFileError("cannot open " + path_.string());
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file sets the fail bit on `buffer`, not on `in`, and so passes as empty text.
  if (in.bad()) {
    throw IniFileError("cannot read " + path_.string());
  }
  std::string text = buffer.str();
  if (text.starts_with(kBom)) {
    // Remembered so that UpdateFile can put it back. Left in the text, it would become part of the
    // first line and hide a section header there.
    bom_ = true;
    text.erase(0, kBom.size());
  }
  Parse(ToUtf8(text, code_page_));
}

// The text goes to Parse as it is, without the constructor's byte order mark and code page steps.
IniFile IniFile::FromText(std::string_view text) {
  IniFile file;
  file.Parse(text);
  return file;
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  // The unnamed section; it also gives `sections_.back()` below something to refer to before the
  // first header.
  sections_.emplace_back();
  const size_t first_break = text.find('\n');
  if (first_break != std::string_view::npos) {
    // The first line break decides for the whole file, so mixed endings come out uniform when
    // written. Text without a break leaves `line_end_` as it was.
    line_end_ = (first_break > 0 && text[first_break - 1] == '\r') ? "\r\n" : "\n";
  }
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A final line break leaves nothing to read and adds no empty line: "a\nb\n" gives two lines.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // All of them: a stray CR left at the end would turn into a line break of its own on writing.
    while (!raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
    }
    const std::string_view trimmed = Trim(raw);
    // The header is kept as found beside its trimmed name: "[ Main ]" is found as "Main" but
    // written back with its blanks. A line such as "[a] ; note" does not end in "]" and stays an
    // ordinary line.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      sections_.push_back(
          Section{std::string(Trim(trimmed.substr(1, trimmed.size() - 2))), std::string(raw), {}});
      continue;
    }
    Line line{std::string(raw), {}, {}};
    const size_t equals = trimmed.find('=');
    // The first "=" splits the line, so "a=b=c" has the key "a" and the value "b=c". Comments,
    // blank lines and "=x" get no key; an empty key marks a line that is only carried along.
    if (!IsComment(trimmed) && equals != std::string_view::npos && equals > 0) {
      line.key = std::string(Trim(trimmed.substr(0, equals)));
      line.value = std::string(Trim(trimmed.substr(equals + 1)));
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

// The first match wins, so the keys of a later section with the same name are not seen by Find.
const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  name = Trim(name);  // section names are read without their surrounding blanks
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (SameName(sections_[i].name, name)) {
      return &sections_[i];
    }
  }
  return nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  // This object is not const, so taking the const off the result of the shared search is allowed.
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->lines) {
      // Skipping lines without a key keeps a search for an empty key from matching comments.
      if (!line.key.empty() && SameName(line.key, key)) {
        return line.value;
      }
    }
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  // The fallback is for a missing key only: "name=" gives an empty string.
  return Find(section, key).value_or(std::string(fallback));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const {
  const auto text = Find(section, key);
  return text ? StrToIntDef(*text, fallback) : fallback;
}

int64_t IniFile::ReadInt64(std::string_view section, std::string_view key, int64_t fallback) const {
  const auto text = Find(section, key);
  return text ? StrToInt64Def(*text, fallback) : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // Any integer but 0 is true. Words such as "true" are not integers and give the fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback,
                          const FormatSettings& settings) const {
  const auto text = Find(section, key);
  return text ? TryStrToFloat(*text, settings).value_or(fallback) : fallback;
}

TDateTime IniFile::ReadDate(std::string_view section, std::string_view key, TDateTime fallback,
                            const FormatSettings& settings) const {
  const auto text = Find(section, key);
  return text ? TryStrToDate(*text, settings).value_or(fallback) : fallback;
}

TDateTime IniFile::ReadTime(std::string_view section, std::string_view key, TDateTime fallback,
                            const FormatSettings& settings) const {
  const auto text = Find(section, key);
  return text ? TryStrToTime(*text, settings).value_or(fallback) : fallback;
}

TDateTime IniFile::ReadDateTime(std::string_view section, std::string_view key, TDateTime fallback,
                                const FormatSettings& settings) const {
  const auto text = Find(section, key);
  return text ? TryStrToDateTime(*text, settings).value_or(fallback) : fallback;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Only the key is barred from holding "=": Parse splits at the first one, so a value may contain
  // more.
  const std::string_view clean_key = Trim(key);
  // A key that starts like a comment or a section header would not read back as a key.
  if (clean_key.empty() || clean_key.find('=') != std::string_view::npos ||
      clean_key.find_first_of(";#[") == 0 || key.find_first_of("\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos ||
      section.find_first_of("]\r\n") != std::string_view::npos) {
    throw IniFileError("invalid INI key or value for [" + std::string(section) + "] " + std::string(key));
  }
  // Names and values are kept as a later read of the file gives them: without surrounding blanks.
  section = Trim(section);
  value = Trim(value);
  Section* target = FindSection(section);
  if (target == nullptr) {
    Section& last = sections_.back();
    // A blank line sets the new section apart unless the file is still empty or already ends in a
    // blank line.
    const bool needs_gap = !(sections_.size() == 1 && last.lines.empty()) &&
                           !(!last.lines.empty() && Trim(last.lines.back().text).empty());
    if (needs_gap) {
      last.lines.push_back(Line{});
    }
    // Adding a section may move the others in memory, so `last` is not used after this and
    // `target` is taken afresh.
    sections_.push_back(Section{std::string(section), "[" + std::string(section) + "]", {}});
    target = &sections_.back();
  }
  for (Line& line : target->lines) {
    if (!line.key.empty() && SameName(line.key, clean_key)) {
      // The key keeps the spelling it has in the file, but the blanks around "=" go: "Name = a"
      // becomes "Name=b". Text and value must change together, since ToText writes one and Find
      // returns the other.
      line.value = std::string(value);
      line.text = line.key + "=" + line.value;
      return;
    }
  }
  // After the last non-blank line, so the blank line before the next section stays in place.
  auto position = target->lines.end();
  // With the lines "a=1" and "" the position moves back from 2 to 1, between them. If all lines
  // are blank it reaches the start, right below the header.
  while (position != target->lines.begin() && Trim(std::prev(position)->text).empty()) {
    --position;
  }
  target->lines.insert(position, Line{std::string(clean_key) + "=" + std::string(value),
                                      std::string(clean_key), std::string(value)});
}

// A value beyond 32 bits must be read with ReadInt64; ReadInteger would return its fallback.
void IniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  // Digits, because ReadBool reads an integer.
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value,
                         const FormatSettings& settings) {
  // The text follows `settings`, so a reader needs the same decimal separator to get the number
  // back.
  WriteString(section, key, FloatToStr(value, settings));
}

void IniFile::WriteDate(std::string_view section, std::string_view key, TDateTime value,
                        const FormatSettings& settings) {
  WriteString(section, key, DateToStr(value, settings));
}

void IniFile::WriteTime(std::string_view section, std::string_view key, TDateTime value,
                        const FormatSettings& settings) {
  WriteString(section, key, TimeToStr(value, settings));
}

void IniFile::WriteDateTime(std::string_view section, std::string_view key, TDateTime value,
                            const FormatSettings& settings) {
  WriteString(section, key, DateTimeToStr(value, settings));
}

bool IniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

// Names come in file order, without the unnamed section; of names that differ only in case the
// first spelling is kept.
std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (size_t i = 1; i < sections_.size(); ++i) {
    bool seen = false;
    for (const std::string& name : names) {
      seen = seen || SameName(name, sections_[i].name);
    }
    if (!seen) {
      names.push_back(sections_[i].name);
    }
  }
  return names;
}

// Repeated keys are listed each time they occur. A missing section and one without keys both give
// an empty list; SectionExists tells them apart.
std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->lines) {
      if (!line.key.empty()) {
        keys.push_back(line.key);
      }
    }
  }
  return keys;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> pairs;
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->lines) {
      if (!line.key.empty()) {
        // Built from the trimmed parts, not the line's text, so "a = 1" is returned as "a=1".
        pairs.push_back(line.key + "=" + line.value);
      }
    }
  }
  return pairs;
}

void IniFile::EraseSection(std::string_view section) {
  // Going backwards, an erase moves only sections already checked. Every section of that name
  // goes, and stopping at 1 spares the unnamed one.
  for (size_t i = sections_.size() - 1; i >= 1; --i) {
    if (SameName(sections_[i].name, section)) {
      sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (Section* found = FindSection(section)) {
    // Removes all repeats of the key in this section; if only the first went, Find would start
    // returning the next one.
    std::erase_if(found->lines,
                  [&](const Line& line) { return !line.key.empty() && SameName(line.key, key); });
  }
}

std::string IniFile::ToText() const {
  std::string text;
  for (const Section& section : sections_) {
    // Compared by address: the unnamed section has no header to write.
    if (&section != &sections_.front()) {
      text += section.header + line_end_;
    }
    for (const Line& line : section.lines) {
      // Every line gets an ending, so a file whose last line had none gains one.
      text += line.text + line_end_;
    }
  }
  return text;
}

void IniFile::UpdateFile() const {
  if (path_.empty()) {
    throw IniFileError("INI file has no file name");
  }
  std::string bytes = FromUtf8(ToText(), code_page_);
  if (bom_) {
    // Added after the conversion, just as the constructor removes it before converting.
    bytes.insert(0, kBom);
  }
  std::filesystem::path temporary = path_;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so that the check below also covers those last
    // bytes.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw IniFileError("cannot write " + path_.string());
    }
  }
  std::error_code error;
  // The old file stays as it was until this succeeds; on failure the temporary one is removed.
  std::filesystem::rename(temporary, path_, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw IniFileError("cannot replace " + path_.string());
  }
}

}  // namespace base

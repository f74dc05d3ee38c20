/*
 * Keeps registry-style keys and typed values in an INI file, with one section per key path and one
 * line per value. Nothing is cached: each read or change loads the whole file into Sections, and a
 * change writes the whole of it back through a replacing file. Values pass through Encode on the
 * way out and Decode on the way in, so the two must agree on the type prefixes. Keys and names are
 * matched without regard to ASCII case, while their spelling is kept for the file.
 */
#include "scriptrunner/builtins/registry_store.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/files/private_dir.h"
#include "base/files/replacing_file.h"
#include "base/numbers/string_convert.h"
#include "base/settings/ini_file.h"
#include "base/text/ascii_case.h"

namespace qvs {
namespace {

// The default value of a key has an empty name, which an INI line cannot hold.
constexpr std::string_view kDefaultName = "@";

// Writing and reading must both go through this, or a default value would not be found again. A
// value named "@" is therefore the same as the default one.
std::string StoredName(std::string_view name) {
  return name.empty() ? std::string(kDefaultName) : std::string(name);
}

std::string Encode(const RegistryValue& value) {
  switch (value.type) {
    case RegistryValue::Type::kDword:
      return "dword:" + std::to_string(value.number);
    case RegistryValue::Type::kDouble: {
      char text[32];
      // Without a precision to_chars gives the shortest digits that read back as the same double,
      // whatever the locale; 0.1 becomes "double:0.1". That form fits well within 32 characters.
      const auto end = std::to_chars(text, text + sizeof text, value.real).ptr;
      return "double:" + std::string(text, end);
    }
    default:
      return "sz:" + value.text;
  }
}

// The offsets 3, 6 and 7 are the lengths of the prefixes. Text without a known prefix gives no
// value, so ReadValue treats such a line as if it were missing.
std::optional<RegistryValue> Decode(std::string_view text) {
  RegistryValue value;
  if (text.starts_with("sz:")) {
    value.text = text.substr(3);
  } else if (text.starts_with("dword:")) {
    value.type = RegistryValue::Type::kDword;
    value.number = base::StrToIntDef(text.substr(6), 0);
  } else if (text.starts_with("double:")) {
    value.type = RegistryValue::Type::kDouble;
    const std::string_view digits = text.substr(7);
    // On digits that cannot be read from_chars leaves its target as it was, so `real` keeps its
    // initial value.
    std::from_chars(digits.data(), digits.data() + digits.size(), value.real);
  } else {
    return std::nullopt;
  }
  return value;
}

// The store as sections of name=value lines, keyed by the upper-cased key path.
struct Sections {
  // Each entry pairs the key's own spelling with its values in file order. The map sorts by the
  // upper-cased path, and so do the sections in a saved file.
  std::map<std::string, std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> keys;
};

Sections Load(const std::filesystem::path& file) {
  Sections sections;
  const base::IniFile ini(file);
  for (const std::string& section : ini.ReadSections()) {
    // Sections whose names differ only in case fall into one entry, which takes the spelling of
    // the last one.
    auto& entry = sections.keys[base::AsciiUpper(section)];
    entry.first = section;
    for (const std::string& name : ini.ReadSection(section)) {
      entry.second.emplace_back(name, ini.ReadString(section, name, ""));
    }
  }
  return sections;
}

void Save(const std::filesystem::path& file, const Sections& sections) {
  std::error_code error;
  // Creates only the levels above the store's own directory, which the next call handles. An error
  // is ignored at this point; if the path cannot be used, the write below fails and throws.
  std::filesystem::create_directories(file.parent_path().parent_path(), error);
  base::EnsurePrivateDir(file.parent_path());  // other users must not read or plant settings
  std::string text;
  for (const auto& [upper, entry] : sections.keys) {
    text += "[" + entry.first + "]\r\n";
    for (const auto& [name, value] : entry.second) {
      text += name + "=" + value + "\r\n";
    }
  }
  base::ReplacingFile replacing(file);
  {
    // The inner block closes the stream before Commit puts the temporary file in place. A failed
    // write throws before that, so the existing store file stays as it was.
    std::ofstream out(replacing.TemporaryPath(), std::ios::binary);
    out << text;
    if (!out.flush()) {
      throw std::runtime_error("Cannot write " + file.string());
    }
  }
  replacing.Commit();
}

// Trailing backslashes are dropped so that "A\B\" and "A\B" name the same key.
std::string NormalKey(std::string_view key) {
  std::string out(key);
  while (!out.empty() && out.back() == '\\') {
    out.pop_back();
  }
  return out;
}

}  // namespace

// An empty XDG_CONFIG_HOME counts as unset. Then .config under HOME is used, or under the current
// directory when HOME is missing too.
std::filesystem::path TRegistryStore::DefaultFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path base = (config != nullptr && *config != '\0')
                                         ? std::filesystem::path(config)
                                         : std::filesystem::path(home != nullptr ? home : ".") / ".config";
  return base / "tornel" / "registry.ini";
}

// Looks for a section of exactly this key: if only "A\B" is stored, "A" does not exist.
bool TRegistryStore::KeyExists(std::string_view key) const {
  return Load(file_).keys.contains(base::AsciiUpper(NormalKey(key)));
}

void TRegistryStore::CreateKey(std::string_view key) {
  Sections sections = Load(file_);
  auto& entry = sections.keys[base::AsciiUpper(NormalKey(key))];
  // An empty spelling marks an entry that operator[] has just made. A key already present is left
  // alone and the file is not rewritten.
  if (entry.first.empty()) {
    entry.first = NormalKey(key);
    Save(file_, sections);
  }
}

bool TRegistryStore::DeleteKey(std::string_view key) {
  Sections sections = Load(file_);
  const std::string upper = base::AsciiUpper(NormalKey(key));
  // Removes the key and all keys below it. The added backslash keeps neighbours apart: deleting
  // "A\B" takes "A\B\C" along but not "A\BC".
  const std::size_t removed = std::erase_if(sections.keys, [&upper](const auto& entry) {
    return entry.first == upper || entry.first.starts_with(upper + "\\");
  });
  if (removed > 0) {
    Save(file_, sections);
  }
  return removed > 0;
}

// Creates the key when it is missing. A value already there is replaced in its place and keeps the
// spelling of its name, even if its type changes.
void TRegistryStore::WriteValue(std::string_view key, std::string_view name, const RegistryValue& value) {
  Sections sections = Load(file_);
  auto& entry = sections.keys[base::AsciiUpper(NormalKey(key))];
  if (entry.first.empty()) {
    entry.first = NormalKey(key);
  }
  const std::string stored = StoredName(name);
  auto& values = entry.second;
  const auto it = std::find_if(values.begin(), values.end(), [&stored](const auto& item) {
    return base::AsciiSameText(item.first, stored);
  });
  if (it != values.end()) {
    it->second = Encode(value);
  } else {
    values.emplace_back(stored, Encode(value));
  }
  Save(file_, sections);
}

// No value comes back for a missing key, a missing name or a text Decode does not know; the caller
// cannot tell these apart.
std::optional<RegistryValue> TRegistryStore::ReadValue(std::string_view key, std::string_view name) const {
  const Sections sections = Load(file_);
  const auto entry = sections.keys.find(base::AsciiUpper(NormalKey(key)));
  if (entry == sections.keys.end()) {
    return std::nullopt;
  }
  const std::string stored = StoredName(name);
  for (const auto& [item_name, text] : entry->second.second) {
    if (base::AsciiSameText(item_name, stored)) {
      return Decode(text);
    }
  }
  return std::nullopt;
}

}  // namespace qvs

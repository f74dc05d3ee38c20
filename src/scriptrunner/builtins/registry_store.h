#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qvs {

// A value of the registry store: text, a 32-bit number or an 8-byte binary double.
struct RegistryValue {
  enum class Type { kString, kDword, kDouble };
  Type type = Type::kString;
  std::string text;
  std::int32_t number = 0;
  double real = 0;
};

// The registry of the block language on a system without one: keys and typed values kept in an
// INI file, one section per key path ("HKEY_CURRENT_USER\Software\..."), names and paths without
// regard to ASCII case. Every call reads the file and every change writes it back at once, as a
// registry would; the file goes through a temporary file and a rename.
class TRegistryStore {
 public:
  explicit TRegistryStore(std::filesystem::path file) : file_(std::move(file)) {}
  // registry.ini in the user's configuration folder for the programs.
  static std::filesystem::path DefaultFile();

  bool KeyExists(std::string_view key) const;
  void CreateKey(std::string_view key);
  // Removes the key and every key below it; false when it does not exist.
  bool DeleteKey(std::string_view key);
  // Creates the key when missing.
  void WriteValue(std::string_view key, std::string_view name, const RegistryValue& value);
  std::optional<RegistryValue> ReadValue(std::string_view key, std::string_view name) const;

 private:
  std::filesystem::path file_;
};

}  // namespace qvs

#pragma once

#include <optional>
#include <string_view>

namespace dbc {

struct TCharsetData {
  int id = 0;
  std::string_view name;
  int bytes_per_char = 1;
};

// The Firebird character sets by name, any letter case; nullopt for an unknown name.
std::optional<TCharsetData> FindCharset(std::string_view name);

}  // namespace dbc

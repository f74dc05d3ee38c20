#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvs {

// Replaces every %NAME% of a set variable by its value; unknown names and a lone "%" stay as written.
bool ExpandEnvironmentStr(std::string& text);
// False and an empty value when the variable is not set; expand applies ExpandEnvironmentStr.
bool GetEnvironmentVar(std::string_view name, std::string& value, bool expand);
// The absolute, normalised form of a path (links are not resolved); empty for an empty name.
std::string GetFullPath(std::string_view name);
// The temporary folder with a trailing "/".
std::string GetTempDir();
std::uint64_t GetTickCountMs();

}  // namespace qvs

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The database settings (S_SETTINGS) whose values the programs read as a date, a time or a number.
// What is wrong with `value` for the key, in Ukrainian, or nothing when it reads (any value of a key
// without a type is free text).
std::optional<std::string> SettingValueProblem(std::string_view key, std::string_view value);

}  // namespace common

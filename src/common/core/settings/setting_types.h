#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The database settings (S_SETTINGS) whose values the programs read as a date, a time or a number.
// What is wrong with `value` for the key, in Ukrainian, or nothing when it reads (any value of a key
// without a type is free text).
std::optional<std::string> SettingValueProblem(std::string_view key, std::string_view value);

// "Кінець робочого періоду (01.02.2024) раніше за його початок (01.03.2024)" for a working period
// (STARTWORKDATE and STOPWORKDATE, both yyyy-mm-dd) that ends before it starts, else nothing.
std::optional<std::string> WorkPeriodOrderProblem(std::string_view start, std::string_view stop);

}  // namespace common

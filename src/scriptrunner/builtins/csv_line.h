#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// The fields of one CSV line. The quote (one character, or none when empty) switches the quoted
// state and a field whose trimmed text opens with it is dequoted; outside quotes any character of
// `delimiters` ends a field. Quote and delimiters are whole characters, so that letters of any
// alphabet stay whole. A delimiter at the very end adds one more field; a blank last field is not a
// field. With `empty_as_null` a blank field is none.
std::vector<std::optional<std::string>> SplitCsvLine(std::string_view line, std::string_view quote,
                                                     std::string_view delimiters, bool empty_as_null);

}  // namespace qvs

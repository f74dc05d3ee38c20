#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// The fields of one CSV line. Quotes switch the quoted state and a field whose trimmed text opens
// with the quote is dequoted; outside quotes any character of `delimiters` ends a field. A
// delimiter at the very end adds one more field; a blank last field is not a field. With
// `empty_as_null` a blank field is none.
std::vector<std::optional<std::string>> SplitCsvLine(std::string_view line, std::optional<char> quote,
                                                     std::string_view delimiters, bool empty_as_null);

}  // namespace qvs

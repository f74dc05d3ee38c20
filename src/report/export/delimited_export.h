#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "report/prepared.h"

namespace report {

// The report's sheet (ReadAsSheet) as delimited text: one line per row, CR LF line ends, a field
// quoted only when it holds a character of the separator, a quote or a line break. Text goes out in
// `code_page`; a character the code page lacks fails the export instead of turning into something else.
std::string DelimitedText(const PreparedReport& report, std::string_view separator,
                          std::string_view code_page);

void WriteDelimited(const PreparedReport& report, const std::filesystem::path& file,
                    std::string_view separator, std::string_view code_page);

}  // namespace report

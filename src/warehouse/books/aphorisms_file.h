#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace warehouse {

// The aphorisms of a text file: every line trimmed of blanks and control characters at both ends,
// kept when it then has 6 to 253 characters. The file is UTF-8 when it reads as such, else CP1251 (the
// form older files were written in).
std::vector<std::string> AphorismsFromText(std::string_view bytes);

}  // namespace warehouse

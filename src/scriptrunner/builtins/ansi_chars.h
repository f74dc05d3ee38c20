#pragma once

#include <string>
#include <string_view>

namespace qvs {

// Block text is UTF-8; character codes 0..255 are those of the ANSI code page.
// The character of an ANSI code, as UTF-8.
std::string AnsiCharText(unsigned char code);
// The ANSI code of the first character of UTF-8 text: 0 for empty text, "?" for a character
// without an ANSI form, the byte itself when the text does not start with well-formed UTF-8.
int AnsiCharCode(std::string_view text);
// UTF-8 text in the ANSI code page; characters without an ANSI form and bytes that are not
// well-formed become "?".
std::string Utf8ToAnsiLossy(std::string_view text);

}  // namespace qvs

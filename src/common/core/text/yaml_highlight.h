#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The colouring of one line of YAML text, as the import settings editor shows it. Positions are
// byte offsets in the UTF-8 line.
enum class TYamlTokenKind {
  kComment,
  kKey,
  kValue,
  kString,
  kNumber,
  kBoolNull,
  kAnchor,
  kDirective,
  kSymbol,
  kSpace,
  kNull,
  kUnknown,
};

struct TYamlToken {
  TYamlTokenKind kind;
  std::size_t start;
  std::size_t length;
  bool operator==(const TYamlToken&) const = default;
};

// The colon that ends the line's key: the first one outside quotes followed by the end of the line,
// a blank, TAB, CR or LF, before any comment; npos when the line has none.
std::size_t YamlKeyColon(std::string_view line);

// The tokens of the line, end to end (the line's end itself is no token).
std::vector<TYamlToken> YamlLineTokens(std::string_view line);

// The key of the line when the caret stands after its ": " (a sequence item's dash dropped), else "".
// The caret column counts bytes from the line's start.
std::string YamlCaretKey(std::string_view line, std::size_t caret_column);

// The line with everything after its first ": " replaced by `value`; a line without ": " unchanged.
std::string ReplaceYamlValue(std::string_view line, std::string_view value);

// A colour written as six hexadecimal digits RRGGBB after the line's first ": ".
struct TRgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};
std::optional<TRgb> YamlLineColour(std::string_view line);
// "RRGGBB" in upper-case hexadecimal.
std::string HexColour(const TRgb& colour);

// Decodes the escapes of a configuration text: \" \\ \n \r \t, \u and four hexadecimal digits (a
// UTF-16 unit; a surrogate pair makes one character), \U and eight (a code point). Anything else,
// a lone backslash at the end included, stays as it is. A text without a backslash is returned as it is.
std::string DecodeConfigEscapes(std::string_view text);

}  // namespace common

/*
 * Splits a single YAML line into tokens for colouring, and reads or changes parts of such a line:
 * the key at the caret, the value, a colour, escapes. YamlLineTokens first looks for the colon
 * that ends the key, then calls NextToken repeatedly, which uses that position to tell keys from
 * values. The tokens cover the line without gaps. No state passes from one line to the next, so
 * each line is judged by itself.
 */
#include "common/core/text/yaml_highlight.h"

#include <array>
#include <cstdio>

#include "base/numbers/string_convert.h"
#include "base/text/utf8.h"

namespace common {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The end of the line counts as a break, so callers may ask about a position past it without a
// check of their own.
bool IsBreakOrBlank(std::string_view line, std::size_t at) {
  return at >= line.size() || line[at] == ' ' || line[at] == '\t' || line[at] == '\r' || line[at] == '\n';
}

bool IsControlOrBlank(char c) {
  // Without the cast, bytes of non-ASCII characters could be negative and pass for control
  // characters.
  return static_cast<unsigned char>(c) <= ' ';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c) {
  // Bytes from 0x80 up belong to non-ASCII characters and count as letters, so that Cyrillic words
  // are not cut.
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The value of `count` hexadecimal digits at `at`, or nothing when the text is too short or one is not.
std::optional<unsigned long> HexDigits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) {
    return std::nullopt;
  }
  unsigned long value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const int digit = base::HexDigitValue(text[i]);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return value;
}

// Past the quoted part that starts at `at` (the quote itself), or the line's end when it is not closed.
std::size_t PastQuoted(std::string_view line, std::size_t at) {
  const char quote = line[at];
  std::size_t i = at + 1;
  while (i < line.size()) {
    // A backslash escapes only inside double quotes. The step of two may pass the end of the line;
    // the loop then stops and the line's length is returned.
    if (quote == '"' && line[i] == '\\') {
      i += 2;
      continue;
    }
    if (line[i] == quote) {
      // Two single quotes are one quote inside single quotes.
      if (quote == '\'' && i + 1 < line.size() && line[i + 1] == '\'') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return line.size();
}

// End of a plain value: the next "#", blank or control character, or the line's end.
std::size_t ValueEnd(std::string_view line, std::size_t at) {
  while (at < line.size() && line[at] != '#' && !IsControlOrBlank(line[at])) {
    ++at;
  }
  return at;
}

// A loose test of single characters: "2024-01-02" and "1.2.3" are coloured as numbers too.
bool IsNumberChar(char c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e' || c == '_';
}

constexpr std::array<std::string_view, 15> kBoolNullWords = {"true",  "True", "TRUE", "false", "False",
                                                             "FALSE", "null", "Null", "NULL",  "yes",
                                                             "Yes",   "YES",  "no",   "No",    "NO"};

// A reserved word at `at` not followed by a letter, digit or "_": its length, else 0.
std::size_t BoolNullLength(std::string_view line, std::size_t at) {
  for (const std::string_view word : kBoolNullWords) {
    if (line.substr(at, word.size()) == word) {
      const std::size_t end = at + word.size();
      // The check of the next character keeps "no" from matching at the start of "north".
      if (end >= line.size() || !(IsLetterOrDigit(line[end]) || line[end] == '_')) {
        return word.size();
      }
    }
  }
  return 0;
}

// The rule for anything else: the key up to its colon, a reserved word, or a plain value.
TYamlToken KeyOrValue(std::string_view line, std::size_t at, std::size_t colon) {
  // Everything up to the colon is one key, inner blanks included: "paper size: 4" has the key
  // "paper size".
  if (colon != kNone && at < colon) {
    return {TYamlTokenKind::kKey, at, colon - at};
  }
  if (const std::size_t word = BoolNullLength(line, at); word > 0) {
    return {TYamlTokenKind::kBoolNull, at, word};
  }
  const std::size_t end = ValueEnd(line, at);
  return {TYamlTokenKind::kValue, at, end > at ? end - at : 1};
}

// `at` must lie inside the line. `colon` is the result of YamlKeyColon for the same line, kNone if
// it has no key.
TYamlToken NextToken(std::string_view line, std::size_t at, std::size_t colon) {
  const char c = line[at];
  if (c == '\r') {
    return {TYamlTokenKind::kSpace, at, at + 1 < line.size() && line[at + 1] == '\n' ? 2u : 1u};
  }
  if (c == '\n') {
    return {TYamlTokenKind::kSpace, at, 1};
  }
  if (IsControlOrBlank(c)) {
    std::size_t end = at;
    // Stops before a line break, which becomes a token of its own, with CR LF taken together.
    while (end < line.size() && IsControlOrBlank(line[end]) && line[end] != '\r' && line[end] != '\n') {
      ++end;
    }
    return {TYamlTokenKind::kSpace, at, end - at};
  }
  switch (c) {
    case '#':
      // A comment runs to the end of the line. A "#" inside quotes does not get here, since
      // PastQuoted steps over it.
      return {TYamlTokenKind::kComment, at, line.size() - at};
    case '"':
    case '\'':
      return {TYamlTokenKind::kString, at, PastQuoted(line, at) - at};
    case '&':
    case '*': {
      std::size_t end = at + 1;
      while (end < line.size() &&
             (IsLetterOrDigit(line[end]) || line[end] == '_' || line[end] == '-' || line[end] == '.')) {
        ++end;
      }
      return {TYamlTokenKind::kAnchor, at, end - at};
    }
    case ',':
    case '>':
    case '[':
    case ']':
    case '{':
    case '|':
    case '}':
    case ':':
      return {TYamlTokenKind::kSymbol, at, 1};
    case '-':
      // Tested before the single dash, which would otherwise split the marker. "---x" is no
      // marker.
      if (line.substr(at, 3) == "---" && IsBreakOrBlank(line, at + 3)) {
        return {TYamlTokenKind::kDirective, at, 3};
      }
      if (IsBreakOrBlank(line, at + 1)) {
        return {TYamlTokenKind::kSymbol, at, 1};  // a sequence item
      }
      // A dash directly before the key's text belongs to the key, as in "-x: 1". After the colon
      // it is a symbol by itself, so "-5" gives a symbol and a number.
      if (colon != kNone && at < colon) {
        return KeyOrValue(line, at, colon);
      }
      return {TYamlTokenKind::kSymbol, at, 1};
    case '.':
      if (line.substr(at, 3) == "...") {
        return {TYamlTokenKind::kDirective, at, 3};
      }
      return {TYamlTokenKind::kSymbol, at, 1};
    default:
      break;
  }
  // A digit before the colon starts a key, as in "10: a". After it, one unsuitable character makes
  // the whole text a plain value, as in "12px".
  if (IsDigit(c) && !(colon != kNone && at < colon)) {
    const std::size_t end = ValueEnd(line, at);
    bool number = true;
    for (std::size_t i = at; i < end; ++i) {
      number = number && IsNumberChar(line[i]);
    }
    if (number) {
      return {TYamlTokenKind::kNumber, at, end - at};
    }
  }
  return KeyOrValue(line, at, colon);
}

}  // namespace

// Only a colon followed by a blank or the line's end closes a key, so "10:30" has none. Quoted
// parts are stepped over, and a "#" ends the search.
std::size_t YamlKeyColon(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"' || c == '\'') {
      i = PastQuoted(line, i);
      continue;
    }
    if (c == '#') {
      return kNone;
    }
    if (c == ':' && IsBreakOrBlank(line, i + 1)) {
      return i;
    }
    ++i;
  }
  return kNone;
}

// "size: 10 # x" gives the key "size", the symbol ":", a space, the number "10", a space and the
// comment "# x".
std::vector<TYamlToken> YamlLineTokens(std::string_view line) {
  std::vector<TYamlToken> tokens;
  const std::size_t colon = YamlKeyColon(line);
  std::size_t at = 0;
  while (at < line.size()) {
    TYamlToken token = NextToken(line, at, colon);
    // Each round has to move on by at least one byte, or the loop would not end.
    if (token.length == 0) {
      token.length = 1;
    }
    tokens.push_back(token);
    at += token.length;
  }
  return tokens;
}

std::string YamlCaretKey(std::string_view line, std::size_t caret_column) {
  // The key's colon is followed by the end of the line, a TAB or a blank only.
  std::size_t colon = kNone;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '"' || c == '\'') {
      i = PastQuoted(line, i);
      continue;
    }
    if (c == '#') {
      break;
    }
    if (c == ':' && (i + 1 == line.size() || line[i + 1] == '\t' || line[i + 1] == ' ')) {
      colon = i;
      break;
    }
    ++i;
  }
  // The caret counts as in the value from two places after the colon: in "size: 10" the colon is
  // at 4, so columns from 6 on give "size". The column is compared with a byte position.
  if (colon == kNone || caret_column < colon + 2) {
    return {};
  }
  const auto trim = [](std::string_view text) {
    while (!text.empty() && IsControlOrBlank(text.front())) {
      text.remove_prefix(1);
    }
    while (!text.empty() && IsControlOrBlank(text.back())) {
      text.remove_suffix(1);
    }
    return text;
  };
  std::string_view key = trim(line.substr(0, colon));
  // The dash of a sequence item is not part of the key: "- name: x" gives "name". A key that is
  // only "-" stays.
  if (key.size() > 1 && key.front() == '-') {
    key = trim(key.substr(1));
  }
  return std::string(key);
}

// Everything after the first ": " is replaced, a trailing comment included. A line without ": "
// comes back unchanged.
std::string ReplaceYamlValue(std::string_view line, std::string_view value) {
  const std::size_t at = line.find(": ");
  if (at == kNone) {
    return std::string(line);
  }
  return std::string(line.substr(0, at + 2)) + std::string(value);
}

std::optional<TRgb> YamlLineColour(std::string_view line) {
  const std::size_t at = line.find(": ");
  if (at == kNone) {
    return std::nullopt;
  }
  std::string_view value = line.substr(at + 2);
  while (!value.empty() && IsControlOrBlank(value.front())) {
    value.remove_prefix(1);
  }
  while (!value.empty() && IsControlOrBlank(value.back())) {
    value.remove_suffix(1);
  }
  // Exactly six hexadecimal digits pass, so the three conversions below always have a value:
  // "FF8000" gives 255, 128, 0.
  if (value.size() != 6 || !HexDigits(value, 0, 6)) {
    return std::nullopt;
  }
  return TRgb{static_cast<int>(*HexDigits(value, 0, 2)), static_cast<int>(*HexDigits(value, 2, 2)),
              static_cast<int>(*HexDigits(value, 4, 2))};
}

std::string HexColour(const TRgb& colour) {
  // The masks limit each part to two digits, so six digits and the final zero fit.
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red & 0xFF, colour.green & 0xFF,
                colour.blue & 0xFF);
  return text;
}

// Turns backslash escapes into the characters they stand for. An unknown or incomplete escape is
// kept as written: its backslash is copied and the rest follows as ordinary text.
std::string DecodeConfigEscapes(std::string_view text) {
  if (text.find('\\') == kNone) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A backslash at the very end has nothing to escape and is copied.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    const char next = text[i + 1];
    switch (next) {
      case '"':
        out += '"';
        i += 2;
        // Goes on with the while loop, past the fallback below that would copy the backslash.
        continue;
      case '\\':
        out += '\\';
        i += 2;
        continue;
      case 'n':
        out += '\n';
        i += 2;
        continue;
      case 'r':
        out += '\r';
        i += 2;
        continue;
      case 't':
        out += '\t';
        i += 2;
        continue;
      default:
        break;
    }
    if (next == 'u') {
      if (const auto unit = HexDigits(text, i + 2, 4)) {
        char32_t code = static_cast<char32_t>(*unit);
        // Backslash, "u" and four digits. Since these digits were found, i + 6 is at most the
        // text's length and the substr below cannot throw.
        std::size_t used = 6;
        // A high surrogate followed by an escaped low one is one character.
        if (code >= 0xD800 && code <= 0xDBFF && text.substr(i + 6, 2) == "\\u") {
          if (const auto low = HexDigits(text, i + 8, 4); low && *low >= 0xDC00 && *low <= 0xDFFF) {
            // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. Both escapes, twelve characters, are then used up.
            code = 0x10000 + ((code - 0xD800) << 10) + static_cast<char32_t>(*low - 0xDC00);
            used = 12;
          }
        }
        base::AppendUtf8(out, code);
        i += used;
        continue;
      }
    } else if (next == 'U') {
      // The capital form has eight digits and names the code point directly, without surrogate
      // pairs.
      if (const auto point = HexDigits(text, i + 2, 8)) {
        base::AppendUtf8(out, static_cast<char32_t>(*point));
        i += 10;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace common

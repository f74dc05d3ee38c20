/*
 * Cuts one line into fields in a single pass over whole UTF-8 characters. SplitCsvLine tracks the
 * quoted state and finds where each field ends, FieldValue decides whether a piece becomes null,
 * dequoted text or the text as it stands, and Dequoted undoes doubled quotes.
 */
#include "scriptrunner/builtins/csv_line.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"

namespace qvs {
namespace {

std::vector<std::string_view> CharactersOf(std::string_view text) {
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size();) {
    characters.push_back(base::Utf8CharAt(text, i));
    i += characters.back().size();
  }
  return characters;
}

// The text after the opening quote up to the closing one; a doubled quote stands for one.
std::string Dequoted(std::string_view text, std::string_view quote) {
  std::string out;
  for (std::size_t i = quote.size(); i < text.size();) {
    if (text.substr(i, quote.size()) == quote) {
      // The field "a""b" x gives a"b: the doubled quote adds one quote, the single one ends the
      // value, and the rest is dropped.
      if (text.substr(i + quote.size(), quote.size()) != quote) {
        break;
      }
      out += quote;
      i += 2 * quote.size();
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::optional<std::string> FieldValue(std::string_view field, std::string_view quote, bool empty_as_null) {
  const std::string_view trimmed = base::TrimView(field);
  if (!quote.empty() && trimmed.starts_with(quote)) {
    return Dequoted(trimmed, quote);
  }
  if (trimmed.empty() && empty_as_null) {
    return std::nullopt;
  }
  // Blanks around an unquoted field are kept; the trimmed text only serves the tests above.
  return std::string(field);
}

}  // namespace

std::vector<std::optional<std::string>> SplitCsvLine(std::string_view line, std::string_view quote,
                                                     std::string_view delimiters, bool empty_as_null) {
  const std::vector<std::string_view> delimiter_chars = CharactersOf(delimiters);
  std::vector<std::optional<std::string>> fields;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    const std::string_view c = base::Utf8CharAt(line, i);
    i += c.size();
    if (!quote.empty() && c == quote) {
      // A doubled quote flips the state twice, so a delimiter after it still counts as quoted
      // text.
      quoted = !quoted;  // the quote stays in the field; dequoting takes it off
      continue;
    }
    if (quoted || std::find(delimiter_chars.begin(), delimiter_chars.end(), c) == delimiter_chars.end()) {
      continue;
    }
    // `i` is already past the delimiter: for "a;b" it is 2 here, so the field is the 2 - 1 - 0 = 1
    // character "a" and the next one starts at 2.
    fields.push_back(FieldValue(line.substr(start, i - c.size() - start), quote, empty_as_null));
    start = i;
    if (start == line.size()) {
      fields.push_back(empty_as_null ? std::nullopt : std::optional<std::string>(""));
    }
  }
  // The remaining text is not blank here, so the flag for empty fields makes no difference.
  if (start < line.size() && !base::TrimView(line.substr(start)).empty()) {
    fields.push_back(FieldValue(line.substr(start), quote, false));
  }
  return fields;
}

}  // namespace qvs

/*
 * Writes strings and names in quoted form for SQL, doubling inner quotes, and decides whether a
 * name needs quotes at all.
 */
#include "sql/format/sql_quoting.h"

#include <algorithm>

#include "base/text/ascii_case.h"

namespace qvs {
namespace {

std::string Quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (const char c : text) {
    out += c;
    if (c == quote) {
      out += quote;
    }
  }
  out += quote;
  return out;
}

bool IsPlainNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '%';
}

// The name must not be empty, since its first character is read right away; FormatIdentifier
// returns early for that case. Lower-case letters are not plain characters, so Orders gets quotes
// while ORDERS does not, unless it is a keyword.
bool NeedsQuotes(std::string_view name, const std::vector<std::string>& keywords) {
  const char first = name.front();
  if (first == '$' || first == '%' || first == '_' || (first >= '0' && first <= '9')) {
    return true;
  }
  if (!std::all_of(name.begin(), name.end(), IsPlainNameChar)) {
    return true;
  }
  return std::any_of(keywords.begin(), keywords.end(),
                     [&](const std::string& word) { return base::AsciiSameText(word, name); });
}

}  // namespace

std::string QuoteSQLString(std::string_view text) {
  return Quoted(text, '\'');
}

std::string QuoteIdentifier(std::string_view name) {
  return Quoted(name, '"');
}

std::string FormatIdentifier(std::string_view name, std::optional<int> connected_dialect,
                             const std::vector<std::string>& keywords, bool always_quote) {
  if (name.empty()) {
    return {};
  }
  // Tested before the dialect, so always_quote wins even for a database of dialect 1. Without a
  // known dialect the name is treated as in dialect 3.
  if (always_quote) {
    return QuoteIdentifier(name);
  }
  if (connected_dialect && *connected_dialect < 3) {
    return std::string(name);
  }
  return NeedsQuotes(name, keywords) ? QuoteIdentifier(name) : std::string(name);
}

}  // namespace qvs

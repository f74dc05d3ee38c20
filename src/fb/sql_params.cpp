/*
 * Turns SQL with named markers into text with plain "?" markers, plus the tables that link each
 * marker to its parameter. ParseNamedParams uses the leading words to choose how much of the
 * statement to search, then walks the text once, copying everything but markers unchanged. For "a
 * = :x OR b = :X OR c = ?" the names are "x" and "" and the slots are 0, 0, 1.
 */
#include "fb/sql_params.h"

#include <algorithm>
#include <cctype>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"

namespace fb {
namespace {

using base::AsciiSameText;
using base::IsSqlNameChar;
using base::SkipSqlInert;

bool IsIdentStart(char c) {
  return base::IsAsciiLetter(c) || c == '_';
}
// The first two words outside comments.
std::pair<std::string_view, std::string_view> LeadingWords(std::string_view sql) {
  std::string_view words[2];
  size_t i = 0;
  for (auto& word : words) {
    while (i < sql.size()) {
      const size_t skipped = SkipSqlInert(sql, i);
      // A quote ends the skipping here, since SkipSqlInert steps over literals and quoted names as
      // well as comments.
      if (skipped != i && sql[i] != '\'' && sql[i] != '"') {
        i = skipped;
      } else if (std::isspace(static_cast<unsigned char>(sql[i]))) {
        ++i;
      } else {
        break;
      }
    }
    size_t end = i;
    while (end < sql.size() && IsSqlNameChar(sql[end])) {
      ++end;
    }
    word = sql.substr(i, end - i);
    i = end;
  }
  return {words[0], words[1]};
}

}  // namespace

ParsedSql ParseNamedParams(std::string_view sql) {
  ParsedSql out;
  const auto [first, second] = LeadingWords(sql);
  if (AsciiSameText(first, "CREATE") || AsciiSameText(first, "ALTER") || AsciiSameText(first, "RECREATE")) {
    out.sql = std::string(sql);
    return out;
  }
  const bool block_header_only = AsciiSameText(first, "EXECUTE") && AsciiSameText(second, "BLOCK");

  out.sql.reserve(sql.size());
  int depth = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const size_t inert_end = SkipSqlInert(sql, i);
    if (inert_end != i) {
      out.sql.append(sql.substr(i, inert_end - i));
      i = inert_end;
      continue;
    }
    const char c = sql[i];
    if (IsIdentStart(c)) {
      size_t end = i;
      while (end < sql.size() && IsSqlNameChar(sql[end])) {
        ++end;
      }
      const std::string_view word = sql.substr(i, end - i);
      out.sql.append(word);
      i = end;
      // The depth test keeps the AS of a CAST(... AS ...) inside parentheses from ending the
      // header. From the AS that does end it, the text is copied unsearched.
      if (block_header_only && depth == 0 && AsciiSameText(word, "AS")) {
        out.sql.append(sql.substr(i));
        break;
      }
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
    const bool marker = c == '?' || (c == ':' && i + 1 < sql.size() && IsSqlNameChar(sql[i + 1]));
    if (!marker) {
      out.sql.push_back(c);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < sql.size() && IsSqlNameChar(sql[end])) {
      ++end;
    }
    const std::string_view name = sql.substr(i + 1, end - i - 1);
    // A slot equal to names.size() means a new parameter. A plain "?" has no name to look up, so
    // it gets a slot of its own each time.
    size_t slot = out.names.size();
    if (!name.empty()) {
      const auto it = std::find_if(out.names.begin(), out.names.end(),
                                   [name](const std::string& known) { return AsciiSameText(known, name); });
      if (it != out.names.end()) {
        slot = static_cast<size_t>(it - out.names.begin());
      }
    }
    if (slot == out.names.size()) {
      out.names.emplace_back(name);
    }
    out.slots.push_back(slot);
    out.sql.push_back('?');
    i = end;
  }
  return out;
}

}  // namespace fb

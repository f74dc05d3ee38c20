#include "fb/sql_params.h"

#include <algorithm>
#include <cctype>

namespace fb {
namespace {

bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// End (exclusive) of a literal, quoted identifier or comment starting at i, or i when there is none.
size_t SkipInert(std::string_view sql, size_t i) {
  const char c = sql[i];
  const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
  if (c == '-' && next == '-') {
    const size_t end = sql.find('\n', i);
    return end == std::string_view::npos ? sql.size() : end;
  }
  if (c == '/' && next == '*') {
    const size_t end = sql.find("*/", i + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < sql.size() && (i == 0 || !IsIdentChar(sql[i - 1]))) {
    // q'<x>...<y>' with brackets paired.
    const char open = sql[i + 2];
    const char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
    for (size_t j = i + 3; j + 1 < sql.size(); ++j) {
      if (sql[j] == close && sql[j + 1] == '\'') {
        return j + 2;
      }
    }
    return sql.size();
  }
  if (c == '\'' || c == '"') {
    // A doubled quote stays inside.
    size_t j = i + 1;
    while (j < sql.size()) {
      if (sql[j] == c) {
        if (j + 1 < sql.size() && sql[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return sql.size();
  }
  return i;
}

// The first two words outside comments.
std::pair<std::string_view, std::string_view> LeadingWords(std::string_view sql) {
  std::string_view words[2];
  size_t i = 0;
  for (auto& word : words) {
    while (i < sql.size()) {
      const size_t skipped = SkipInert(sql, i);
      if (skipped != i && sql[i] != '\'' && sql[i] != '"') {
        i = skipped;
      } else if (std::isspace(static_cast<unsigned char>(sql[i]))) {
        ++i;
      } else {
        break;
      }
    }
    size_t end = i;
    while (end < sql.size() && IsIdentChar(sql[end])) {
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
  if (SameWord(first, "CREATE") || SameWord(first, "ALTER") || SameWord(first, "RECREATE")) {
    out.sql = std::string(sql);
    return out;
  }
  const bool block_header_only = SameWord(first, "EXECUTE") && SameWord(second, "BLOCK");

  out.sql.reserve(sql.size());
  int depth = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const size_t inert_end = SkipInert(sql, i);
    if (inert_end != i) {
      out.sql.append(sql.substr(i, inert_end - i));
      i = inert_end;
      continue;
    }
    const char c = sql[i];
    if (IsIdentStart(c)) {
      size_t end = i;
      while (end < sql.size() && IsIdentChar(sql[end])) {
        ++end;
      }
      const std::string_view word = sql.substr(i, end - i);
      out.sql.append(word);
      i = end;
      if (block_header_only && depth == 0 && SameWord(word, "AS")) {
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
    const bool marker = c == '?' || (c == ':' && i + 1 < sql.size() && IsIdentChar(sql[i + 1]));
    if (!marker) {
      out.sql.push_back(c);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < sql.size() && IsIdentChar(sql[end])) {
      ++end;
    }
    const std::string_view name = sql.substr(i + 1, end - i - 1);
    size_t slot = out.names.size();
    if (!name.empty()) {
      const auto it = std::find_if(out.names.begin(), out.names.end(),
                                   [name](const std::string& known) { return SameWord(known, name); });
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

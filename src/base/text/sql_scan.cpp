/*
 * Steps over the parts of SQL text whose content must not be read as SQL. SkipSqlInert recognises
 * what starts at a byte and hands quoted forms to the two helpers; the line comment functions
 * build on it, so a "--" inside a literal does not mislead them.
 */
#include "base/text/sql_scan.h"

#include "base/text/ascii_case.h"

namespace base {
namespace {

// q'<x>...<y>' with brackets paired; starts only where no name goes on.
std::size_t SkipQLiteral(std::string_view sql, std::size_t i) {
  // The caller has checked that i + 2 is inside the text. In q'[it's]' the inner quote does not
  // follow "]", so the scan goes on to the final pair and returns 9.
  const char open = sql[i + 2];
  const char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
  for (std::size_t j = i + 3; j + 1 < sql.size(); ++j) {
    if (sql[j] == close && sql[j + 1] == '\'') {
      return j + 2;
    }
  }
  return sql.size();
}

std::size_t SkipQuoted(std::string_view sql, std::size_t i) {
  const char quote = sql[i];
  std::size_t j = i + 1;
  while (j < sql.size()) {
    if (sql[j] == quote) {
      if (j + 1 < sql.size() && sql[j + 1] == quote) {
        j += 2;  // a doubled quote stays inside
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return sql.size();
}

}  // namespace

std::size_t SkipSqlInert(std::string_view sql, std::size_t i) {
  if (i >= sql.size()) {
    return i;
  }
  const char c = sql[i];
  const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
  if (c == '-' && next == '-') {
    const std::size_t end = sql.find('\n', i);
    return end == std::string_view::npos ? sql.size() : end;
  }
  if (c == '/' && next == '*') {
    const std::size_t end = sql.find("*/", i + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  // After a name character the q belongs to that name, and the quote behind it opens an ordinary
  // literal.
  if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < sql.size() &&
      (i == 0 || !IsSqlNameChar(sql[i - 1]))) {
    return SkipQLiteral(sql, i);
  }
  if (c == '\'' || c == '"') {
    return SkipQuoted(sql, i);
  }
  return i;
}

bool EndsInLineComment(std::string_view sql) {
  for (std::size_t i = 0; i < sql.size();) {
    const std::size_t end = SkipSqlInert(sql, i);
    if (end == i) {
      ++i;
    } else if (end == sql.size()) {
      // Block comments and literals may also reach the end of the text, so the opening characters
      // decide. A comment closed by a line feed ends before it and never gets here.
      return sql.substr(i, 2) == "--";
    } else {
      i = end;
    }
  }
  return false;
}

std::string CloseLineComment(std::string_view sql) {
  std::string text(sql);
  if (EndsInLineComment(sql)) {
    text += "\r\n";
  }
  return text;
}

}  // namespace base

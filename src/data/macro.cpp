/*
 * Finds {{NAME|default}} macros in SQL text and builds the conditions that can take their place.
 * One scanner walks the statement, passes over literals and comments, and hands each macro with
 * its start and end to a callback. Listing collects these references; expansion copies the SQL
 * between them and fills each gap with a value or the default. Malformed macros, column names and
 * integer lists raise Error.
 */
#include "data/macro.h"

#include <cctype>

#include "base/text/sql_scan.h"
#include "data/data_error.h"
#include "data/value_compare.h"

namespace data {
namespace {

bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// A plain column reference, optionally qualified: "CTYPE", "c.CTYPE".
std::string CheckColumn(std::string_view column) {
  std::size_t i = 0;
  // Two parts at most. "c.CTYPE" stops at the dot in the first part, steps over it and ends in the
  // second. "a.b.c" breaks at its second dot and "c." finds nothing after its dot, so both reach
  // the throw.
  for (int part = 0; part < 2; ++part) {
    if (i >= column.size() || !IsIdentStart(column[i])) {
      break;
    }
    while (i < column.size() && IsIdentChar(column[i])) {
      ++i;
    }
    if (i == column.size()) {
      return std::string(column);
    }
    if (column[i] != '.' || part == 1) {
      break;
    }
    ++i;
  }
  throw Error("not a column name for a macro: '" + std::string(column) + "'");
}

// Calls on_macro(start, end, ref) for each macro outside literals and comments.
template <typename F>
void ScanMacros(std::string_view sql, F on_macro) {
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    // An unchanged position means nothing inert starts here. This test comes before the brace test
    // so that {{ inside a quoted string is skipped with the string.
    if (const std::size_t inert_end = base::SkipSqlInert(sql, i); inert_end != i) {
      i = inert_end;
    } else if (c == '{' && i + 1 < sql.size() && sql[i + 1] == '{') {
      // The first }} closes the macro, even inside quotes, so a default text cannot contain }}.
      const auto end = sql.find("}}", i + 2);
      if (end == std::string_view::npos) {
        throw Error("macro without closing }} in SQL");
      }
      const std::string_view body = sql.substr(i + 2, end - i - 2);
      // Only the first bar separates: {{F|a || b}} has the default "a || b". With no bar the
      // default is empty and an unmatched macro simply disappears.
      const auto bar = body.find('|');
      MacroRef ref{UpperText(body.substr(0, bar)),
                   bar == std::string_view::npos ? "" : std::string(body.substr(bar + 1))};
      if (ref.name.empty() || !IsIdentStart(ref.name[0])) {
        throw Error("bad macro name in SQL: '" + std::string(body) + "'");
      }
      on_macro(i, end + 2, std::move(ref));
      i = end + 2;
    } else {
      ++i;
    }
  }
}

}  // namespace

MacroValue MacroValue::InIntList(std::string_view column, std::span<const std::int64_t> values) {
  const std::string name = CheckColumn(column);
  // SQL has no empty "in ()" list, hence the constant condition. The column was checked before
  // this, so a bad name raises even when there are no values.
  if (values.empty()) {
    return MacroValue("1=0");
  }
  std::string text = name + " in (";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
  }
  return MacroValue(text + ")");
}

MacroValue MacroValue::IntEquals(std::string_view column, std::int64_t value) {
  return MacroValue(CheckColumn(column) + " = " + std::to_string(value));
}

std::vector<std::int64_t> ParseIntList(std::string_view text) {
  std::vector<std::int64_t> values;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == ',' || c == ';' || c == '\t') {
      ++i;
      continue;
    }
    std::size_t end = i;
    if (text[end] == '-' || text[end] == '+') {
      ++end;
    }
    const std::size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
      ++end;
    }
    // A lone sign leaves no digits, and "1-2" has no separator after the 1; both raise. The limit
    // of 18 digits keeps std::stoll within 64 bits, since some 19-digit numbers overflow.
    if (end == digits || end - digits > 18 ||
        (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != ';' &&
         text[end] != '\t')) {
      throw Error("not a list of integers: '" + std::string(text) + "'");
    }
    values.push_back(std::stoll(std::string(text.substr(i, end - i))));
    i = end;
  }
  return values;
}

std::vector<MacroRef> FindMacros(std::string_view sql) {
  std::vector<MacroRef> refs;
  ScanMacros(sql, [&refs](std::size_t, std::size_t, MacroRef ref) { refs.push_back(std::move(ref)); });
  return refs;
}

// `copied` is the end of the last macro handled. For "a {{F|1=1}} b" without a value for F, the
// macro spans 2 to 11: "a " is copied, "1=1" added, and " b" follows as the tail. Inserted text is
// not scanned again, so a macro inside a value or default stays as it is.
std::string ExpandMacros(std::string_view sql, const std::map<std::string, MacroValue>& values) {
  std::string out;
  std::size_t copied = 0;
  ScanMacros(sql, [&](std::size_t start, std::size_t end, const MacroRef& ref) {
    out.append(sql.substr(copied, start - copied));
    const auto it = values.find(ref.name);
    out += it != values.end() ? it->second.text() : ref.default_text;
    copied = end;
  });
  out.append(sql.substr(copied));
  return out;
}

}  // namespace data

#include "scriptrunner/builtins/csv_line.h"

#include "base/ascii_case.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

std::optional<std::string> FieldValue(std::string_view field, std::optional<char> quote, bool empty_as_null) {
  const std::string_view trimmed = base::TrimView(field);
  if (quote && !trimmed.empty() && trimmed.front() == *quote) {
    return DequotedStr(trimmed, *quote);
  }
  if (trimmed.empty() && empty_as_null) {
    return std::nullopt;
  }
  return std::string(field);
}

}  // namespace

std::vector<std::optional<std::string>> SplitCsvLine(std::string_view line, std::optional<char> quote,
                                                     std::string_view delimiters, bool empty_as_null) {
  std::vector<std::optional<std::string>> fields;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote && c == *quote) {
      quoted = !quoted;  // the quote stays in the field; dequoting takes it off
      continue;
    }
    if (quoted || delimiters.find(c) == std::string_view::npos) {
      continue;
    }
    fields.push_back(FieldValue(line.substr(start, i - start), quote, empty_as_null));
    start = i + 1;
    if (start == line.size()) {
      fields.push_back(empty_as_null ? std::nullopt : std::optional<std::string>(""));
    }
  }
  if (start < line.size() && !base::TrimView(line.substr(start)).empty()) {
    fields.push_back(FieldValue(line.substr(start), quote, false));
  }
  return fields;
}

}  // namespace qvs

#include <regex>

#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/sql_quoting.h"

namespace qvs {

std::string MakeStringLiteral(std::string_view text, bool controls_to_spaces, bool trim_trailing) {
  std::string clean(text);
  for (char& c : clean) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || (controls_to_spaces && byte < 32)) {
      c = ' ';
    }
  }
  if (trim_trailing) {
    while (!clean.empty() && clean.back() == ' ') {
      clean.pop_back();
    }
  }
  return QuoteSQLString(clean);
}

std::string ExpandTabs(std::string_view text, int tab_width) {
  // A tab inside a literal is data: expanding it would change what the routine does.
  std::string out;
  char quote = 0;
  for (const char c : text) {
    if (quote != 0) {
      quote = c == quote ? 0 : quote;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '\t') {
      out.append(static_cast<std::size_t>(std::max(tab_width, 0)), ' ');
      continue;
    }
    out += c;
  }
  return out;
}

int BlobLiteralLimit(ServerCode version) {
  switch (version) {
    case ServerCode::kFB25:
      return 32765;
    case ServerCode::kFB30:
    case ServerCode::kFB40:
      return 65535;
    default:
      return 0;
  }
}

std::string BuildInList(const std::vector<std::string>& names, const std::string& column) {
  std::string result = "(" + column + " in (";
  std::string piece;
  for (std::size_t i = 0; i < names.size(); ++i) {
    piece += QuoteSQLString(names[i]);
    const bool last = i + 1 == names.size();
    if (i > 0 && i % 200 == 0 && !last) {
      piece += ")) or (" + column + " in (";
    } else if (!last) {
      piece += ",";
    }
    if (piece.size() > 100) {
      result += piece + "\r\n";
      piece.clear();
    }
  }
  return "(" + result + piece + "))" + ")";
}

bool IsSystemIndexName(std::string_view name) {
  static const std::regex kPattern("^INTEG_[0-9]+", std::regex::icase);
  return std::regex_search(name.begin(), name.end(), kPattern);
}

int IndexOfExact(const std::vector<std::string>& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace qvs

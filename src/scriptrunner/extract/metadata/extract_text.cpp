#include <cctype>
#include <regex>

#include "base/text/ascii_case.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "sql/format/sql_quoting.h"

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

namespace {

// The closing character of a q-string opened with q'<open>.
char QStringClose(char open) {
  switch (open) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    case '<':
      return '>';
    default:
      return open;
  }
}

// The end of the literal or quoted name that starts at i (past its closing quote); i when none
// starts there. A doubled quote inside reads as the end of one and the start of the next.
std::size_t QuotedEnd(std::string_view text, std::size_t i) {
  const char c = text[i];
  if ((c == 'q' || c == 'Q') && i + 2 < text.size() && text[i + 1] == '\'' &&
      (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_' ||
                   text[i - 1] == '$'))) {
    const char close[] = {QStringClose(text[i + 2]), '\'', '\0'};
    const std::size_t end = text.find(close, i + 3);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  if (c != '\'' && c != '"') {
    return i;
  }
  const std::size_t end = text.find(c, i + 1);
  return end == std::string_view::npos ? text.size() : end + 1;
}

}  // namespace

std::string WithoutLeadingBlankLines(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
    if (!base::Trim(text.substr(start, end - start)).empty()) {
      break;
    }
    start = end + 1;
  }
  if (base::Trim(text.substr(start)).empty()) {
    return {};
  }
  return std::string(text.substr(start));
}

std::string ExpandTabs(std::string_view text, int tab_width) {
  // A tab inside a literal or a quoted name is data: expanding it would change what the routine
  // does. Comments are read through, so that a quote inside one opens nothing.
  const std::string blanks(static_cast<std::size_t>(std::max(tab_width, 0)), ' ');
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t end = QuotedEnd(text, i); end != i) {
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    // A comment as a whole, else one character.
    std::size_t plain_end = i + 1;
    if (text.substr(i, 2) == "--") {
      plain_end = std::min(text.find('\n', i), text.size());
    } else if (text.substr(i, 2) == "/*") {
      const std::size_t close = text.find("*/", i + 2);
      plain_end = close == std::string_view::npos ? text.size() : close + 2;
    }
    for (; i < plain_end; ++i) {
      if (text[i] == '\t') {
        out += blanks;
      } else {
        out += text[i];
      }
    }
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

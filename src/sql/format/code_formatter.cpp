/*
 * Turns SQL source into tokens and lays it out again by the options. FormatCode cuts Text into
 * script pieces, sends each one but the directives through FormatPiece, and joins the results with
 * CRLF breaks. FormatPiece replaces tokens_, the list the token accessors read, so after
 * formatting they see the last piece formatted, and Tokenize has to run again before they describe
 * Text. SetKeywords must come before FormatCode, because the engine gets keyword_set_ as it
 * stands.
 */
#include "sql/format/code_formatter.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "sql/format/format_engine.h"
#include "sql/format/script_pieces.h"

namespace qvs {
namespace {

// Blanks and line breaks around a formatted piece; the script puts its own between pieces.
std::string TrimLineEnds(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

void TQVSCodeFormatter::SetKeywords(const std::vector<std::string>& words) {
  keywords_.clear();
  for (const std::string& word : words) {
    keywords_.push_back(base::AsciiUpper(word));
  }
  std::sort(keywords_.begin(), keywords_.end());
  keyword_set_ = KeywordSet(keywords_.begin(), keywords_.end());
}

void TQVSCodeFormatter::Tokenize() {
  tokens_ = TokenizeSql(Text);
}

std::string TQVSCodeFormatter::GetToken(int index) const {
  // The range test runs on the signed index, before the cast; -1 as size_t would be a huge
  // subscript.
  return index < 0 || index >= TokenCount() ? std::string() : tokens_[static_cast<std::size_t>(index)].text;
}

SqlTokenKind TQVSCodeFormatter::GetTokenKind(int index) const {
  return index < 0 || index >= TokenCount() ? SqlTokenKind::kEnd
                                            : tokens_[static_cast<std::size_t>(index)].kind;
}

SqlTokenKind TQVSCodeFormatter::GetTokenAndKind(int index, std::string& text) const {
  if (index < 0 || index >= TokenCount()) {
    text.clear();
    return SqlTokenKind::kOther;
  }
  text = tokens_[static_cast<std::size_t>(index)].text;
  return tokens_[static_cast<std::size_t>(index)].kind;
}

std::string TQVSCodeFormatter::ConcatTokens(int first, int last) const {
  std::string out;
  // Both ends are clamped: with 5 tokens, -2..9 joins tokens 0 to 4. An empty list makes last -1,
  // and the loop never runs.
  first = std::max(first, 0);
  last = std::min(last, TokenCount() - 1);
  for (int i = first; i <= last; ++i) {
    out += tokens_[static_cast<std::size_t>(i)].text;
  }
  return out;
}

void TQVSCodeFormatter::ClearText() {
  Text.clear();
  tokens_.clear();
}

std::string TQVSCodeFormatter::FormatPiece(std::string_view text) {
  const TokenizeMode mode{true, Options.General.KeepEmptyLines, Options.General.EmptyLinesNumber};
  tokens_ = TokenizeSql(text, mode);
  return FormatEngine(tokens_, Options, keyword_set_, BaseIndent).Run();
}

std::string TQVSCodeFormatter::FormatCode() {
  const std::vector<ScriptPiece> pieces = CutScript(Text);
  // A text that is a single code piece returns the engine's result as it is, without the trimming
  // and the closing line break of the joined path below.
  if (pieces.size() == 1 && pieces.front().kind == ScriptPiece::Kind::kCode) {
    return FormatPiece(Text);
  }
  std::string out;
  for (const ScriptPiece& piece : pieces) {
    // The break goes before a piece, and only once something is written, so leading pieces that
    // format to nothing leave no empty lines at the top.
    if (!out.empty()) {
      out += piece.blank_line_before ? "\r\n\r\n" : "\r\n";
    }
    switch (piece.kind) {
      case ScriptPiece::Kind::kCode:
        out += TrimLineEnds(FormatPiece(piece.text));
        break;
      case ScriptPiece::Kind::kDirective:
        out += base::Trim(piece.text);
        break;
      case ScriptPiece::Kind::kTerminated:
        // After a line comment the terminator would be part of the comment.
        out += TrimLineEnds(FormatPiece(piece.text)) + (piece.ends_in_line_comment ? "\r\n" : "") +
               piece.terminator;
        break;
    }
  }
  return out + "\r\n";
}

}  // namespace qvs

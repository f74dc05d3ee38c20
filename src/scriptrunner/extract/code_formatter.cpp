/*
 * Keeps an SQL text with its tokens and formats it by handing tokens, options and keywords to
 * FormatEngine. The index-based readers work on the tokens of the last Tokenize or FormatCode, so
 * a changed Text is not seen until one of them runs again.
 */
#include "scriptrunner/extract/code_formatter.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "scriptrunner/extract/format_engine.h"

namespace qvs {

// Replaces the whole list, upper-cased and sorted; duplicates are kept.
void TQVSCodeFormatter::SetKeywords(const std::vector<std::string>& words) {
  keywords_.clear();
  for (const std::string& word : words) {
    keywords_.push_back(base::AsciiUpper(word));
  }
  std::sort(keywords_.begin(), keywords_.end());
}

void TQVSCodeFormatter::Tokenize() {
  tokens_ = TokenizeSql(Text);
}

std::string TQVSCodeFormatter::GetToken(int index) const {
  return index < 0 || index >= TokenCount() ? std::string() : tokens_[static_cast<std::size_t>(index)].text;
}

SqlTokenKind TQVSCodeFormatter::GetTokenKind(int index) const {
  return index < 0 || index >= TokenCount() ? SqlTokenKind::kEnd
                                            : tokens_[static_cast<std::size_t>(index)].kind;
}

SqlTokenKind TQVSCodeFormatter::GetTokenAndKind(int index, std::string& text) const {
  if (index < 0 || index >= TokenCount()) {
    text.clear();
    // Out of range gives kOther here but kEnd in GetTokenKind, so a loop waiting for kEnd needs
    // the latter.
    return SqlTokenKind::kOther;
  }
  text = tokens_[static_cast<std::size_t>(index)].text;
  return tokens_[static_cast<std::size_t>(index)].kind;
}

std::string TQVSCodeFormatter::ConcatTokens(int first, int last) const {
  std::string out;
  // Both ends are inclusive and clamped: -2 to 1 joins tokens 0 and 1, and a reversed range gives
  // "".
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

std::string TQVSCodeFormatter::FormatCode() {
  // Tokenizes afresh under another mode than Tokenize, so indexes taken earlier may no longer fit.
  const TokenizeMode mode{true, Options.General.KeepEmptyLines, Options.General.EmptyLinesNumber};
  tokens_ = TokenizeSql(Text, mode);
  return FormatEngine(tokens_, Options, keywords_, BaseIndent).Run();
}

}  // namespace qvs

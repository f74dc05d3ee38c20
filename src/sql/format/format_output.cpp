// The output buffer of the formatter: writing text and tokens, line breaks and inserting
// right-margin breaks.
#include "sql/format/format_output.h"

#include <algorithm>

#include "sql/format/sql_tokens.h"

namespace qvs {
namespace {

// Whether two tokens written side by side would read back as something else.
bool WouldMerge(const SqlToken& left, const SqlToken& right) {
  static constexpr std::string_view kAlone = "(),;";
  if (static_cast<unsigned char>(left.text.back()) <= 32 ||
      kAlone.find(right.text.front()) != std::string_view::npos ||
      kAlone.find(left.text.back()) != std::string_view::npos) {
    return false;
  }
  // A block comment may carry a line break of its own, so the right side may read as two tokens.
  const SqlTokens joined = TokenizeSql(left.text + right.text);
  const SqlTokens alone = TokenizeSql(right.text);
  if (joined.size() != alone.size() + 1 || joined[0].text != left.text) {
    return true;
  }
  for (std::size_t k = 0; k < alone.size(); ++k) {
    if (joined[k + 1].text != alone[k].text) {
      return true;
    }
  }
  return false;
}

}  // namespace

void FormatOutput::Emit(std::string_view text, int indent) {
  if (indent > 0) {
    out_.append(static_cast<std::size_t>(indent), ' ');
    column_ += indent;
  }
  if (!text.empty() && text.front() == '\r') {
    // Trailing blanks go, but never into the text of a token (a line comment may end in blanks).
    while (out_.size() > protected_end_ && (out_.back() == ' ' || out_.back() == '\t')) {
      out_.pop_back();
    }
  }
  const std::size_t start = out_.size();
  out_.append(text);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r' || c == '\n') {
      column_ = 0;
      if (c == '\n') {
        ++lines_;
        line_start_ = start + k + 1;
      }
      line_open_ = false;
    } else {
      ++column_;
    }
  }
}

void FormatOutput::EmitToken(const FormatTokenView& tokens, int i, bool line_comments_at_first_column) {
  const SqlToken& token = tokens.Token(i);
  if (token.kind == SqlTokenKind::kBlank) {
    Emit(token.text);
    return;
  }
  if (token.kind == SqlTokenKind::kBlankLines) {
    // A marker holds the whole run of line breaks after the last token; a break already written
    // counts as its first one.
    Emit(OnEmptyLine() && !out_.empty() ? std::string_view(token.text).substr(2)
                                        : std::string_view(token.text));
    return;
  }
  // The token stream must read back the same: nothing may follow a line comment or an open quoted
  // name on its line, and two tokens written side by side must not merge into one.
  if (line_open_) {
    Emit("\r\n");
  } else if (last_token_ >= 0 && out_.size() == protected_end_ && !out_.empty() &&
             WouldMerge(tokens.Token(last_token_), token)) {
    Emit(" ");
  }
  if (token.kind == SqlTokenKind::kLineComment) {
    if (line_comments_at_first_column && column_ > 0 &&
        out_.find_first_not_of(' ', out_.size() - static_cast<std::size_t>(column_)) == std::string::npos) {
      out_.resize(out_.size() - static_cast<std::size_t>(column_));
      column_ = 0;
    } else if (!out_.empty() && static_cast<unsigned char>(LastChar()) > 32) {
      Emit(" ");
    }
  }
  Emit(token.text);
  protected_end_ = out_.size();
  last_token_ = i;
  line_open_ = token.kind == SqlTokenKind::kLineComment || IsOpenQuoted(token);
}

bool FormatOutput::OnEmptyLine() const {
  if (out_.empty()) {
    return true;
  }
  // Looks at the current line only, so that long lines cost nothing here.
  return line_start_ > 0 && out_.find_first_not_of(' ', line_start_) == std::string::npos;
}

// Every forced break is a no-op on an empty line: a break there would add an empty line that the
// next run reads as a blank-line marker, and formatting would not be stable.
void FormatOutput::LineBreak() {
  if (!OnEmptyLine()) {
    Emit("\r\n");
  }
}

void FormatOutput::InsertAt(std::string_view text, std::size_t position) {
  const std::string tail = out_.substr(position);
  const std::size_t old_protected = protected_end_;
  const bool line_open = line_open_;  // the tail keeps its end of line
  out_.resize(position);
  // A wrap point follows a list comma and the spaces written after it; those spaces may go.
  const std::size_t last_text = out_.find_last_not_of(' ');
  protected_end_ = last_text == std::string::npos ? 0 : last_text + 1;
  Emit(text);
  const std::size_t tail_start = out_.size();
  out_ += tail;
  line_open_ = line_open;
  if (old_protected >= position) {
    protected_end_ = tail_start + (old_protected - position);
  }
  const std::size_t lf = out_.find_last_of("\r\n");
  column_ = static_cast<int>(lf == std::string::npos ? out_.size() : out_.size() - lf - 1);
  const std::size_t last_lf = out_.find_last_of('\n');
  line_start_ = last_lf == std::string::npos ? 0 : last_lf + 1;
}

void FormatOutput::TakeWrapPoint(WrapPoint& point) const {
  point = {true, out_.size(), lines_};
}

void FormatOutput::WrapCheck(WrapPoint& point, int indent, int margin) {
  // Breaking at a point on an earlier line, or at the start of this one, would not shorten the
  // line and would only add an empty one.
  if (margin <= 0 || column_ < margin || !point.set || point.line != lines_ ||
      point.position <= line_start_ || out_.find_first_not_of(' ', line_start_) >= point.position) {
    return;
  }
  InsertAt("\r\n" + std::string(static_cast<std::size_t>(std::max(indent, 0)), ' '), point.position);
  lines_ += 1;
  point.set = false;
}

std::string FormatOutput::Finish(const FormatTokenView& tokens, bool end_with_break) {
  // Spaces written after the last token lead nowhere.
  while (out_.size() > protected_end_ && out_.back() == ' ') {
    out_.pop_back();
  }
  std::string result = std::move(out_);
  if (end_with_break && !result.empty() && result.back() != '\n' &&
      !(last_token_ >= 0 && IsOpenQuoted(tokens.Token(last_token_)) && protected_end_ == result.size())) {
    result += "\r\n";
  }
  return result;
}

}  // namespace qvs

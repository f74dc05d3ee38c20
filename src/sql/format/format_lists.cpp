// Comma lists: right-margin wrapping, comments behind list commas, INTO variable lists and IN
// value lists.
#include "sql/format/format_engine.h"

namespace qvs {

void FormatEngine::TakeWrapPoint(WrapPoint& point) const {
  point = {true, out_.size(), lines_};
}

void FormatEngine::WrapCheck(WrapPoint& point, int indent) {
  const int margin = o_.General.RightMargin;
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

// A comment right after a list comma moves up behind it, so the break after the comma comes after
// the comment.
void FormatEngine::MoveCommentBehindComma() {
  int j = i_ + 1;
  if (Kind(j) == SqlTokenKind::kBlank) {
    ++j;
  }
  // A block comment from the next line moves only when code follows it on that line; one that
  // already stands behind the comma stays there, whatever follows it.
  const bool movable = Kind(j) == SqlTokenKind::kLineComment ||
                       (Kind(j) == SqlTokenKind::kBlockComment && (j == i_ + 1 || Text(j).back() != '\n'));
  if (!movable) {
    return;
  }
  if (j != i_ + 1) {
    tokens_[static_cast<std::size_t>(i_ + 1)].text.clear();
  }
  if (LastChar() != ' ') {
    Emit(" ");
  }
  EmitToken(j);
  i_ = j;
}

void FormatEngine::FormatIntoList(const IntoList& into) {
  if (into.crlf_before) {
    NewLine();
  }
  IndentLine(into.keyword_indent);
  EmitToken(i_);
  if (into.crlf_after) {
    LineBreak();
  } else {
    SpaceAfter(i_);
  }
  ++i_;
  const int items = into.keyword_indent + (into.crlf_after ? into.items_indent : 5);
  WrapPoint wrap;
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    const bool belongs = kind == SqlTokenKind::kWord || kind == SqlTokenKind::kQuotedIdent ||
                         kind == SqlTokenKind::kColon || kind == SqlTokenKind::kDot || IsKw(i_, "NEW") ||
                         IsKw(i_, "OLD") || IsComment(kind);
    if (kind == SqlTokenKind::kComma) {
      if (into.one_item_in_line && into.crlf_before_comma) {
        NewLine();
        WriteToken(items - 2);
      } else if (into.one_item_in_line) {
        IndentLine(items);
        EmitToken(i_);
        MoveCommentBehindComma();
        LineBreak();
        ++i_;
      } else {
        WrapCheck(wrap, base_ + level_ + extra_ + items);
        WriteToken(items);
        TakeWrapPoint(wrap);
      }
      continue;
    }
    if (!belongs) {
      WrapCheck(wrap, base_ + level_ + extra_ + items);
      return;
    }
    WriteToken(items);
  }
}

void FormatEngine::FormatInList() {
  const TcfInOptions& opt = o_.In;
  int depth = 0;
  int commas = 0;
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket && depth == 0) {
      if (opt.CRLFBeforeOpenBracket) {
        NewLine();
      }
      depth = 1;
      WriteToken(AtLineStart() ? opt.IndentBeforeOpenBracket : 0, opt.CRLFAfterOpenBracket);
      continue;
    }
    if (kind == SqlTokenKind::kCloseBracket) {
      if (depth == 0) {
        return;
      }
      if (--depth == 0) {
        if (opt.CRLFBeforeCloseBracket) {
          NewLine();
        }
        WriteToken(AtLineStart() ? opt.IndentBeforeCloseBracket : 0, opt.CRLFAfterCloseBracket);
        return;
      }
      WriteToken(opt.IndentBeforeValuesLine);
      continue;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      ++depth;
    }
    if (kind == SqlTokenKind::kComma && depth == 1) {
      ++commas;
      WriteToken(opt.IndentBeforeValuesLine, opt.ItemsInLine > 0 && commas % opt.ItemsInLine == 0);
      continue;
    }
    if (IsKeyword(i_) && !IsKw(i_, "IN")) {
      IndentLine(opt.IndentBeforeValuesLine);
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteToken(opt.IndentBeforeValuesLine);
    if (depth == 0 && start != 0 && !IsKw(start, "IN")) {
      return;
    }
  }
}

}  // namespace qvs

// Comma lists: right-margin wrapping, comments behind list commas, INTO variable lists and IN
// value lists.
#include "sql/format/format_engine.h"

namespace qvs {

// Unlike the x of WriteToken, indent is the full column: callers add base, level and extra
// themselves.
void FormatEngine::WrapCheck(FormatOutput::WrapPoint& point, int indent) {
  output_.WrapCheck(point, indent, o_.General.RightMargin);
}

// A comment right after a list comma moves up behind it, so the break after the comma comes after
// the comment.
void FormatEngine::MoveCommentBehindComma() {
  int j = cursor_.Pos() + 1;
  if (cursor_.Kind(j) == SqlTokenKind::kBlank) {
    ++j;
  }
  // A block comment from the next line moves only when code follows it on that line; one that
  // already stands behind the comma stays there, whatever follows it.
  const bool movable = cursor_.Kind(j) == SqlTokenKind::kLineComment ||
                       (cursor_.Kind(j) == SqlTokenKind::kBlockComment &&
                        (j == cursor_.Pos() + 1 || cursor_.Text(j).back() != '\n'));
  if (!movable) {
    return;
  }
  // The blank is emptied, not erased, so later token positions stay valid.
  if (j != cursor_.Pos() + 1) {
    cursor_.Tokens()[static_cast<std::size_t>(cursor_.Pos() + 1)].text.clear();
  }
  if (output_.LastChar() != ' ') {
    output_.Emit(" ");
  }
  EmitToken(j);
  // The cursor rests on the comment just written, so the caller's Advance steps past comma and
  // comment together.
  cursor_.MoveTo(j);
}

// Starts on the keyword and returns on the first token that cannot be part of a variable list,
// leaving it unwritten.
void FormatEngine::FormatIntoList(const IntoList& into) {
  if (into.crlf_before) {
    NewLine();
  }
  IndentLine(into.keyword_indent);
  EmitToken(cursor_.Pos());
  if (into.crlf_after) {
    output_.LineBreak();
  } else {
    SpaceAfter(cursor_.Pos());
  }
  cursor_.Advance();
  // Without a break after the keyword, items line up behind "INTO ", five characters wide: a
  // keyword indent of 2 gives 7. With a break and an items indent of 4 it gives 6.
  const int items = into.keyword_indent + (into.crlf_after ? into.items_indent : 5);
  FormatOutput::WrapPoint wrap;
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    if (PassBlank()) {
      continue;
    }
    const bool belongs = kind == SqlTokenKind::kWord || kind == SqlTokenKind::kQuotedIdent ||
                         kind == SqlTokenKind::kColon || kind == SqlTokenKind::kDot || cursor_.IsKw("NEW") ||
                         cursor_.IsKw("OLD") || IsComment(kind);
    if (kind == SqlTokenKind::kComma) {
      if (into.one_item_in_line && into.crlf_before_comma) {
        NewLine();
        // The comma hangs two columns left, so with a space after it the item still starts at the
        // items column: for 7, comma at 5, item at 7.
        WriteToken(items - 2);
      } else if (into.one_item_in_line) {
        IndentLine(items);
        EmitToken(cursor_.Pos());
        MoveCommentBehindComma();
        output_.LineBreak();
        cursor_.Advance();
      } else {
        WrapCheck(wrap, indent_.base + indent_.level + indent_.extra + items);
        WriteToken(items);
        output_.TakeWrapPoint(wrap);
      }
      continue;
    }
    if (!belongs) {
      // No comma follows the last item, so its margin check happens here.
      WrapCheck(wrap, indent_.base + indent_.level + indent_.extra + items);
      return;
    }
    WriteToken(items);
  }
}

void FormatEngine::FormatInList() {
  const TcfInOptions& opt = o_.In;
  // 0 outside the list's brackets, 1 among its values, higher inside nested brackets.
  int depth = 0;
  int commas = 0;
  WriteToken(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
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
      WriteToken(output_.AtLineStart() ? opt.IndentBeforeOpenBracket : 0, opt.CRLFAfterOpenBracket);
      continue;
    }
    if (kind == SqlTokenKind::kCloseBracket) {
      // This bracket closes one opened by the caller, who has to write it.
      if (depth == 0) {
        return;
      }
      if (--depth == 0) {
        if (opt.CRLFBeforeCloseBracket) {
          NewLine();
        }
        WriteToken(output_.AtLineStart() ? opt.IndentBeforeCloseBracket : 0, opt.CRLFAfterCloseBracket);
        return;
      }
      WriteToken(opt.IndentBeforeValuesLine);
      continue;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      ++depth;
    }
    // Commas in nested brackets don't count, so f(a, b) is one value. With ItemsInLine 3 the line
    // breaks after commas 3 and 6; 0 turns this off.
    if (kind == SqlTokenKind::kComma && depth == 1) {
      ++commas;
      WriteToken(opt.IndentBeforeValuesLine, opt.ItemsInLine > 0 && commas % opt.ItemsInLine == 0);
      continue;
    }
    if (cursor_.IsKeyword() && !cursor_.IsKw("IN")) {
      // The indent must be written first, because FormatSubConstruct aligns a nested CASE or
      // SELECT to the current output column.
      IndentLine(opt.IndentBeforeValuesLine);
      if (FormatSubConstruct() && cursor_.Pos() != start) {
        continue;
      }
    }
    WriteToken(opt.IndentBeforeValuesLine);
    // With no bracket after IN, one token is written and the rest of the operand is left to the
    // caller.
    if (depth == 0 && start != 0 && !cursor_.IsKw(start, "IN")) {
      return;
    }
  }
}

}  // namespace qvs

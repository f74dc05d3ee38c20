/*
 * Reads tokens by index and searches from one token to the next for the layout rules. Kind, Text
 * and Up check the index and the searches build on them, so callers may look past either end. Up
 * and IsKw need SetUpper to have supplied one text per token.
 */
#include "sql/format/format_token_view.h"

namespace qvs {

SqlTokenKind FormatTokenView::Kind(int i) const {
  return Inside(i) ? tokens_[static_cast<std::size_t>(i)].kind : SqlTokenKind::kEnd;
}

const std::string& FormatTokenView::Text(int i) const {
  static const std::string kNone;
  return Inside(i) ? tokens_[static_cast<std::size_t>(i)].text : kNone;
}

const std::string& FormatTokenView::Up(int i) const {
  static const std::string kNone;
  return Inside(i) ? upper_[static_cast<std::size_t>(i)] : kNone;
}

bool FormatTokenView::IsKw(int i, std::string_view word) const {
  return IsKeyword(i) && Up(i) == word;
}

bool FormatTokenView::IsWordOrQuoted(int i) const {
  return Kind(i) == SqlTokenKind::kWord || Kind(i) == SqlTokenKind::kQuotedIdent;
}

int FormatTokenView::NextSig(int i) const {
  int j = i + 1;
  while (j < Count() && IsInsignificant(Kind(j))) {
    ++j;
  }
  return j;
}

int FormatTokenView::PrevSig(int i) const {
  int j = i - 1;
  while (j >= 0 && IsInsignificant(Kind(j))) {
    --j;
  }
  return j;
}

bool FormatTokenView::CommentFollowsOnSameLine(int i) const {
  int j = i;
  // Only blanks without a line break are passed, so a comment on the next line does not count.
  while (Kind(j) == SqlTokenKind::kBlank && Text(j).find('\r') == std::string::npos &&
         Text(j).find('\n') == std::string::npos) {
    ++j;
  }
  return IsComment(Kind(j));
}

int FormatTokenView::NthKeywordAfter(int i, int n) const {
  for (int j = i + 1; j < Count(); ++j) {
    // Only keywords lower n: 2 finds the second one after i.
    if (IsKeyword(j) && --n == 0) {
      return j;
    }
  }
  return Count();
}

}  // namespace qvs

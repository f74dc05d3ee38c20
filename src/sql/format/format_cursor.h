#pragma once

#include <string>
#include <string_view>

#include "sql/format/format_token_view.h"

namespace qvs {

// The formatter's place in its token list: the token the next rule reads and writes. The calls
// without an index read the current token.
class FormatCursor : public FormatTokenView {
 public:
  using FormatTokenView::FormatTokenView;
  using FormatTokenView::IsKeyword;
  using FormatTokenView::IsKw;
  using FormatTokenView::Kind;
  using FormatTokenView::NextSig;
  using FormatTokenView::Up;

  int Pos() const { return pos_; }
  bool AtToken() const { return Inside(pos_); }
  void MoveTo(int i) { pos_ = i; }
  void Advance() { ++pos_; }
  // The current token, stepping past it.
  int Take() { return pos_++; }

  SqlTokenKind Kind() const { return Kind(pos_); }
  const std::string& Up() const { return Up(pos_); }
  bool IsKeyword() const { return IsKeyword(pos_); }
  bool IsKw(std::string_view word) const { return IsKw(pos_, word); }
  int NextSig() const { return NextSig(pos_); }

 private:
  int pos_ = 0;
};

}  // namespace qvs

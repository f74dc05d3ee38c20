#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/format/sql_tokens.h"

namespace qvs {

// Read access to the formatter's token list by index; an index outside the list reads as kEnd with
// an empty text.
class FormatTokenView {
 public:
  explicit FormatTokenView(SqlTokens& tokens) : tokens_(tokens) {}

  int Count() const { return static_cast<int>(tokens_.size()); }
  bool Inside(int i) const { return i >= 0 && i < Count(); }
  SqlTokenKind Kind(int i) const;
  const std::string& Text(int i) const;
  const std::string& Up(int i) const;  // upper-cased text
  bool IsKeyword(int i) const { return Kind(i) == SqlTokenKind::kKeyword; }
  bool IsKw(int i, std::string_view word) const;
  bool IsWordOrQuoted(int i) const;
  int NextSig(int i) const;  // next significant index after i, or Count()
  int PrevSig(int i) const;  // -1 when none
  bool NextIsKw(int i, std::string_view word) const { return IsKw(NextSig(i), word); }
  bool CommentFollowsOnSameLine(int i) const;
  int NthKeywordAfter(int i, int n) const;
  // Token i itself; i must be inside the list.
  const SqlToken& Token(int i) const { return tokens_[static_cast<std::size_t>(i)]; }

  // The list itself, for the steps that prepare it and for breaks a rule takes over.
  SqlTokens& Tokens() { return tokens_; }
  // The upper-cased texts, once the token list is final.
  void SetUpper(std::vector<std::string> upper) { upper_ = std::move(upper); }

 private:
  SqlTokens& tokens_;
  std::vector<std::string> upper_;  // filled once the token list is final
};

}  // namespace qvs

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/format/formatter_options.h"
#include "sql/format/sql_tokens.h"

namespace qvs {

// The SQL and PSQL code formatter: cuts a text into tokens, lays SQL out again by its options, and
// comments routine bodies out and back in. One instance serves one caller at a time.
class TQVSCodeFormatter {
 public:
  TcfOptions Options;
  int BaseIndent = 0;  // columns added to every indented line
  std::string Text;    // the source; the body routines also leave their result here

  // Words that FormatCode treats as keywords (compared without regard to case).
  void SetKeywords(const std::vector<std::string>& words);

  // Plain mode: every character of Text becomes part of exactly one token.
  void Tokenize();
  int TokenCount() const { return static_cast<int>(tokens_.size()); }
  const SqlTokens& Tokens() const { return tokens_; }
  // Empty outside the list.
  std::string GetToken(int index) const;
  // kEnd outside the list.
  SqlTokenKind GetTokenKind(int index) const;
  // kOther and an empty text outside the list.
  SqlTokenKind GetTokenAndKind(int index, std::string& text) const;
  // Texts of tokens first..last joined; empty when last < first.
  std::string ConcatTokens(int first, int last) const;
  void ClearText();

  // Lays Text out by the options. Never fails: unbalanced or unknown input only changes the layout.
  // Directives pass through as written; statements under another terminator keep it.
  std::string FormatCode();

  // Puts the body (and any DECLARE section) of the routine in Text inside marker comments and adds
  // a statement that compiles in its place. A text without BEGIN or END, or whose body is that
  // statement already, stays as it is.
  void CommentBody(bool is_trigger, bool is_function);
  // The inverse of CommentBody.
  void UnCommentBody(bool is_trigger, bool is_function);
  // The commented form of tokens first..last; `pairs` is the number of marker pairs in it.
  std::string CommentTokenRange(int first, int last, int& pairs) const;

  struct RoutineParts {
    std::string Params;
    std::string Returns;
    std::string Declarations;
    std::string Body;
  };
  // Cuts a routine definition at its first BEGIN, AS, RETURNS and "("; blanks stay in the parts.
  RoutineParts SplitRoutine();

 private:
  std::string FormatPiece(std::string_view text);

  SqlTokens tokens_;
  std::vector<std::string> keywords_;  // upper case, sorted
  KeywordSet keyword_set_;             // the same words, for the lookup of every word
};

// One-shot forms of the body routines. The Comment routines return their result trimmed.
std::string CommentProcedureBody(std::string_view text);
std::string CommentFunctionBody(std::string_view text);
std::string CommentTriggerBody(std::string_view text);
std::string UnCommentProcedureBody(std::string_view text);
std::string UnCommentTriggerBody(std::string_view text);
TQVSCodeFormatter::RoutineParts SplitRoutineDefinition(std::string_view text);

}  // namespace qvs

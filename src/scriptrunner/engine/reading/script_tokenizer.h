#pragma once

#include <string>

#include "scriptrunner/engine/reading/script_chars.h"

namespace qvs {

enum class ScriptTokenKind {
  kNone = 0,
  kEnd = 1,            // end of input (empty text)
  kString = 2,         // 'text' or a Q-string
  kQuotedIdent = 3,    // "identifier"
  kTerminator = 4,     // the current statement terminator
  kWord = 5,           // word, number, ":" or a run of other characters
  kDirective = 10,     // {$...}
  kLineComment = 11,   // -- to the end of the line
  kBlockComment = 12,  // /* ... */
  kBlanks = 13,        // run of blanks and control characters
  kBracket = 14,       // "(", ")", a single "/" or a single "{"
};

// Cuts the script's characters into tokens and builds the text of the statement being read.
// Comments and blanks never reach the caller; they only join the statement text while
// keep_comments is set.
class ScriptTokenizer {
 public:
  explicit ScriptTokenizer(ScriptChars& chars) : chars_(chars) {}

  ScriptTokenKind NextToken();
  // Takes the characters as they stand, comments and quotes included, up to the terminator or the
  // end; the current token is then the terminator or the end. A terminator inside the shell's quotes
  // belongs to the text.
  ScriptTokenKind ReadRawToTerminator();

  ScriptTokenKind Kind() const { return kind_; }
  const std::string& Text() const { return text_; }

  const std::string& Terminator() const { return terminator_; }
  void SetTerminator(std::string terminator) { terminator_ = std::move(terminator); }

  std::string& StatementText() { return statement_text_; }
  bool keep_comments = false;
  bool keep_terminators = false;
  bool has_parameters = false;
  // Line of the first NUL byte read since it was last cleared; 0 for none. A NUL would end the text
  // where the server reads it, so it never passes for a blank.
  int nul_line = 0;
  // The last directive token ended with its "}" (not at the end of the input).
  bool directive_closed = true;
  // The last quoted text or name ended with its closing quote (not at the end of the input).
  bool quote_closed = true;
  // Line of a "/*" between statements that the end of the input closed; 0 for none.
  int unclosed_comment_line = 0;
  int begin_depth = 0;
  int as_count = 0;

  // Line and column of the first character of the last token.
  int TokenStartLine() const { return token_start_line_; }
  int TokenStartColumn() const { return token_start_column_; }
  int TokenEndLine() const { return token_end_line_; }
  int TokenEndColumn() const { return token_end_column_; }
  ScriptChars& Chars() { return chars_; }

 private:
  ScriptTokenKind ReadRawToken();
  void Take();  // appends the current character to the token and steps on
  void ReadQuoted(char quote);
  void TakeShellQuoted();
  void ReadQString();
  void ReadWord();
  void ReadLineComment();
  void ReadBlockComment();
  void ReadDirective();
  ScriptTokenKind ReadTerminatorOrRun();
  void ReadRun();
  bool IsRunStop(unsigned char c) const;
  // A terminator such as GO: it ends a statement only as a whole word, never inside a name.
  bool IsWordTerminator() const;

  ScriptChars& chars_;
  ScriptTokenKind kind_ = ScriptTokenKind::kNone;
  std::string text_;
  std::string terminator_ = ";";
  std::string statement_text_;
  int token_start_line_ = 0;
  int token_start_column_ = 0;
  int token_end_line_ = 0;
  int token_end_column_ = 0;
};

}  // namespace qvs

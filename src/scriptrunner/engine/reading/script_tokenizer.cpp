/*
 * Cuts the script into tokens while building the text of the statement they belong to. NextToken
 * repeats ReadRawToken, which chooses a reader by the first character, until something other than
 * blanks or a comment turns up; ReadRawToTerminator ignores those token rules and takes a shell
 * command as it stands. Both stop at the terminator, which may be punctuation or a whole word such
 * as GO. The statement text, has_parameters, begin_depth, as_count and nul_line run on from token
 * to token, and nothing here clears them between statements.
 */
#include "scriptrunner/engine/reading/script_tokenizer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"
#include "scriptrunner/block/syntax/literals.h"

namespace qvs {
namespace {

// Script words also hold "@".
bool IsWordChar(char c) {
  return base::IsSqlNameChar(c) || c == '@';
}
using base::IsBlank;

bool SameWord(const std::string& text, const char* word) {
  return strcasecmp(text.c_str(), word) == 0;
}

}  // namespace

// Has no end check of its own, so callers make sure a character is there. nul_line keeps the line
// of the first NUL only.
void ScriptTokenizer::Take() {
  if (chars_.Current() == '\0' && nul_line == 0) {
    nul_line = chars_.Line();
  }
  text_ += chars_.Current();
  chars_.NextChar();
}

// The end position moves on for every token but the terminator: in "COMMIT ;" it still marks the
// end of COMMIT when the terminator is current.
ScriptTokenKind ScriptTokenizer::NextToken() {
  for (;;) {
    kind_ = ReadRawToken();
    switch (kind_) {
      case ScriptTokenKind::kLineComment:
      case ScriptTokenKind::kBlockComment:
      case ScriptTokenKind::kBlanks:
        // With keep_comments off the blanks vanish too, and DROP TABLE T builds the text
        // DROPTABLET; the flag must be set before the first blank that has to stay.
        if (keep_comments) {
          statement_text_ += text_;
        }
        continue;
      case ScriptTokenKind::kTerminator:
        if (keep_terminators) {
          statement_text_ += text_;
        }
        return kind_;
      default:
        statement_text_ += text_;
        token_end_line_ = chars_.Line();
        token_end_column_ = chars_.Column();
        return kind_;
    }
  }
}

ScriptTokenKind ScriptTokenizer::ReadRawToTerminator() {
  for (;;) {
    text_.clear();
    token_start_line_ = chars_.Line();
    token_start_column_ = chars_.Column();
    if (chars_.AtEnd()) {
      kind_ = ScriptTokenKind::kEnd;
      return kind_;
    }
    // A word terminator is compared with whole words: with GO, the word CARGO is taken in one
    // piece and joins the text, while a GO standing alone ends the command.
    const bool word_terminator = IsWordTerminator();
    if (word_terminator && IsWordChar(chars_.Current())) {
      while (!chars_.AtEnd() && IsWordChar(chars_.Current())) {
        Take();
      }
      if (SameWord(text_, terminator_.c_str())) {
        kind_ = ScriptTokenKind::kTerminator;
        if (keep_terminators) {
          statement_text_ += text_;
        }
        return kind_;
      }
    } else if (!word_terminator && !terminator_.empty() && chars_.Current() == terminator_[0]) {
      kind_ = ReadTerminatorOrRun();
      if (kind_ == ScriptTokenKind::kTerminator) {
        if (keep_terminators) {
          statement_text_ += text_;
        }
        return kind_;
      }
    } else {
      TakeShellQuoted();
    }
    statement_text_ += text_;
    token_end_line_ = chars_.Line();
    token_end_column_ = chars_.Column();
  }
}

// The shell's quotes: '...' takes everything to the next quote, "..." and a backslash outside
// quotes escape one character with a backslash. What they hold never ends the command.
void ScriptTokenizer::TakeShellQuoted() {
  const char c = chars_.Current();
  Take();
  if (c == '\\') {
    if (!chars_.AtEnd()) {
      Take();
    }
    return;
  }
  if (c != '\'' && c != '"') {
    return;
  }
  while (!chars_.AtEnd()) {
    const char inner = chars_.Current();
    Take();
    if (inner == c) {
      return;
    }
    if (c == '"' && inner == '\\' && !chars_.AtEnd()) {
      Take();
    }
  }
}

ScriptTokenKind ScriptTokenizer::ReadRawToken() {
  text_.clear();
  token_start_line_ = chars_.Line();
  token_start_column_ = chars_.Column();
  if (chars_.AtEnd()) {
    return ScriptTokenKind::kEnd;
  }
  const unsigned char c = static_cast<unsigned char>(chars_.Current());
  const char next = chars_.HasNext() ? chars_.Next() : '\0';
  if (IsBlank(static_cast<char>(c))) {
    // A NUL byte inside the input is not the end; the reader refuses it (nul_line).
    while (!chars_.AtEnd() && IsBlank(chars_.Current())) {
      Take();
    }
    return ScriptTokenKind::kBlanks;
  }
  if (c == '"') {
    ReadQuoted('"');
    return ScriptTokenKind::kQuotedIdent;
  }
  if (c == '\'') {
    ReadQuoted('\'');
    return ScriptTokenKind::kString;
  }
  // Must come before the word test, since Q is a word character too: read as a word and a string,
  // q'[it's]' would end at the quote in it's.
  if ((c == 'Q' || c == 'q') && next == '\'') {
    ReadQString();
    return ScriptTokenKind::kString;
  }
  if (IsWordChar(static_cast<char>(c))) {
    ReadWord();
    return IsWordTerminator() && SameWord(text_, terminator_.c_str()) ? ScriptTokenKind::kTerminator
                                                                      : ScriptTokenKind::kWord;
  }
  if (c == '(' || c == ')') {
    Take();
    return ScriptTokenKind::kBracket;
  }
  if (c == '-') {
    if (next == '-') {
      ReadLineComment();
      return ScriptTokenKind::kLineComment;
    }
    Take();
    return ScriptTokenKind::kWord;
  }
  if (c == '/') {
    if (next == '*') {
      ReadBlockComment();
      return ScriptTokenKind::kBlockComment;
    }
    Take();
    return ScriptTokenKind::kBracket;
  }
  // A colon inside a string, a quoted name or a comment is used up by that token's reader, so
  // has_parameters tells of a bare one.
  if (c == ':') {
    Take();
    has_parameters = true;
    return ScriptTokenKind::kWord;
  }
  if (c == ';') {
    Take();
    // Under another terminator, such as ^, a semicolon is part of the statement; this keeps the
    // inner statements of a procedure body together.
    return terminator_ == ";" ? ScriptTokenKind::kTerminator : ScriptTokenKind::kWord;
  }
  if (c == '{') {
    if (next == '$') {
      ReadDirective();
      return ScriptTokenKind::kDirective;
    }
    Take();
    return ScriptTokenKind::kBracket;
  }
  if (!terminator_.empty() && static_cast<char>(c) == terminator_[0]) {
    return ReadTerminatorOrRun();
  }
  ReadRun();
  return ScriptTokenKind::kWord;
}

void ScriptTokenizer::ReadQuoted(char quote) {
  Take();
  quote_closed = false;
  while (!chars_.AtEnd()) {
    if (chars_.Current() == quote) {
      // Both quotes of a doubled pair are taken and reading goes on, so 'it''s' stays one token of
      // seven characters, quotes included.
      const bool doubled = chars_.HasNext() && chars_.Next() == quote;
      Take();
      if (!doubled) {
        quote_closed = true;
        return;
      }
      Take();
    } else {
      Take();
    }
  }
}

void ScriptTokenizer::ReadQString() {
  Take();  // Q
  Take();  // '
  quote_closed = false;
  if (chars_.AtEnd()) {
    return;
  }
  const char closing = QLiteralCloser(chars_.Current());
  Take();
  while (!chars_.AtEnd()) {
    // Only the closer directly followed by a quote ends the literal; either of them alone is
    // content.
    const bool closes = chars_.Current() == closing && chars_.HasNext() && chars_.Next() == '\'';
    Take();
    if (closes) {
      Take();
      quote_closed = true;
      return;
    }
  }
}

void ScriptTokenizer::ReadWord() {
  while (!chars_.AtEnd() && IsWordChar(chars_.Current())) {
    Take();
  }
  // Strings, quoted names and comments never get here, so BEGIN, END and AS count only as bare
  // words. begin_depth is a plain balance: from 0, an END with no BEGIN before it gives -1.
  if (SameWord(text_, "BEGIN")) {
    ++begin_depth;
  } else if (SameWord(text_, "END")) {
    --begin_depth;
  } else if (SameWord(text_, "AS")) {
    ++as_count;
  }
}

void ScriptTokenizer::ReadLineComment() {
  // The line break stays behind for the next blanks token, so a kept comment can't swallow the
  // line after it.
  while (!chars_.AtEnd() && chars_.Current() != '\r' && chars_.Current() != '\n') {
    Take();
  }
}

void ScriptTokenizer::ReadBlockComment() {
  Take();  // /
  Take();  // *
  while (!chars_.AtEnd()) {
    if (chars_.Current() == '*' && chars_.HasNext() && chars_.Next() == '/') {
      chars_.NextChar();
      chars_.NextChar();
      text_ += "*/";
      return;
    }
    Take();
  }
  text_ += "*/";  // the input ended inside the comment
  if (!keep_comments) {
    unclosed_comment_line = token_start_line_;  // inside a statement, the statement is cut off
  }
}

void ScriptTokenizer::ReadDirective() {
  directive_closed = false;
  while (!chars_.AtEnd()) {
    const char c = chars_.Current();
    if (c == '\'' || c == '"') {
      ReadQuoted(c);
      continue;
    }
    Take();
    if (c == '}') {
      directive_closed = true;
      return;
    }
  }
}

ScriptTokenKind ScriptTokenizer::ReadTerminatorOrRun() {
  std::size_t matched = 0;
  // Characters matched so far are not put back on a failure. Callers make sure the terminator
  // isn't empty, as zero matches of zero would count as a terminator.
  while (matched < terminator_.size() && !chars_.AtEnd() && chars_.Current() == terminator_[matched]) {
    Take();
    ++matched;
  }
  return matched == terminator_.size() ? ScriptTokenKind::kTerminator : ScriptTokenKind::kWord;
}

bool ScriptTokenizer::IsWordTerminator() const {
  return !terminator_.empty() &&
         std::all_of(terminator_.begin(), terminator_.end(), [](char c) { return IsWordChar(c); });
}

bool ScriptTokenizer::IsRunStop(unsigned char c) const {
  if (IsBlank(static_cast<char>(c)) || IsWordChar(static_cast<char>(c))) {
    return true;
  }
  switch (c) {
    case '"':
    case '\'':
    case '-':
    case '/':
    case ':':
    case ';':
    case '{':
      return true;
    default:
      // A terminator glued to punctuation ("*^") still ends the statement.
      return !terminator_.empty() && static_cast<char>(c) == terminator_[0];
  }
}

void ScriptTokenizer::ReadRun() {
  // The first character is taken untested, so a run always moves the reader forward. Stopping at a
  // colon matters: in =:ID the run is = and the colon becomes its own token, which sets
  // has_parameters.
  Take();
  while (!chars_.AtEnd() && !IsRunStop(static_cast<unsigned char>(chars_.Current()))) {
    Take();
  }
}

}  // namespace qvs

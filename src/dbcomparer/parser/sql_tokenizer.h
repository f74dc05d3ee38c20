#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dbcomparer/options/option_types.h"
#include "dbcomparer/options/server_version.h"
#include "dbcomparer/parser/token_kinds.h"

namespace dbc {

// The token under the cursor. Offsets are 0-based into the normalised source.
struct SqlToken {
  int Kind = tok::kEnd;
  std::size_t Start = 0;
  std::size_t End = 0;
  std::string Text;     // identifiers upper-cased unless quoted; words as written
  std::string Raw;      // as read
  std::string Literal;  // string value, or the text of a number
  bool Quoted = false;  // a name written in double quotes
  char QuoteChar = 0;
  std::int64_t IntValue = 0;
  double FloatValue = 0;
};

// Scanner state, copied whole to read a stretch of text twice.
struct SqlScanState {
  std::size_t Pos = 0;  // index of the next character to read
  int Line = 1;
  int Column = 0;
  int TokenLine = 1;  // where the current token starts
  int TokenColumn = 0;
  SqlToken Token;
};

// Reads Firebird script text token by token with one token of look-ahead on the characters.
class SqlTokenizer {
 public:
  // Errors the scanner meets (an invalid character); the owner records them.
  std::function<void(const std::string&)> OnError;
  // Each line the cursor enters, with its number.
  std::function<void(int line)> OnNewLine;
  TDatabaseType DatabaseType = TDatabaseType::dbInterBase;
  TIBSQLServerVersionType ServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  int Dialect = 1;

  // Line breaks become CR LF; the cursor goes to the start.
  void SetSource(std::string_view text);
  const std::string& Source() const { return source_; }
  int LineCount() const { return line_count_; }

  void SetTerminator(std::string text) { terminator_ = std::move(text); }
  const std::string& Terminator() const { return terminator_; }

  // Reads the next token; at the end of the text the kind is tok::kEnd.
  void Next();
  const SqlToken& Token() const { return state_.Token; }
  int Kind() const { return state_.Token.Kind; }
  bool AtEnd() const { return state_.Token.Kind == tok::kEnd && state_.Pos >= source_.size(); }

  // An unquoted identifier or word with this upper-case text.
  bool IsWord(std::string_view upper_word) const;
  // A quoted or unquoted identifier with this text (any case).
  bool IsIdentWord(std::string_view upper_word) const;
  bool IsName() const { return Kind() == tok::kIdent; }

  int Line() const { return state_.Line; }
  int Column() const { return state_.Column; }
  std::size_t Position() const { return state_.Pos; }
  // Source from offset start up to the current token, trimmed.
  std::string SourceFrom(std::size_t start) const;
  std::string SourceBetween(std::size_t start, std::size_t end) const;

  SqlScanState SaveState() const { return state_; }
  void RestoreState(const SqlScanState& state) { state_ = state; }

  // From the current character (not the current token): the new terminator as SET TERM reads it.
  std::string ReadTerminatorText();
  // The balanced parenthesised text that starts at the current token "(", inclusive; the cursor
  // moves past it and the next token is read.
  std::string ReadParenthesizedFromToken();
  // Reads the current token again (after the terminator changed).
  void Reread();
  // Moves the character cursor to offset pos (the next Next() reads from there).
  void SeekTo(std::size_t pos);

 private:
  char Current() const { return state_.Pos < source_.size() ? source_[state_.Pos] : '\0'; }
  char Peek(std::size_t ahead = 1) const {
    return state_.Pos + ahead < source_.size() ? source_[state_.Pos + ahead] : '\0';
  }
  void Advance();
  bool SkipBlanksAndComments();
  void ReadToken();
  bool ReadFirebirdSpecial();
  bool CheckTerminator();
  void ReadOperator();
  void ReadIdentifier();
  void ReadNumber();
  void ReadString(char quote);
  void ReadQLiteral();
  void ReadHexString();
  void ReadHexNumber();
  int LookupWord(const std::string& upper) const;
  void Single(int kind);

  std::string source_;
  std::string terminator_ = ";";
  int line_count_ = 0;
  SqlScanState state_;
};

// Identifier characters after the first: letters, digits, "$" and "_".
bool IsSqlIdentChar(char c);

}  // namespace dbc

/*
 * Splits SQL text into tokens on demand, holding one current token together with its place in the
 * text. Each step skips blanks and comments, notes where the token starts, and then picks a reader
 * by the first characters. The order of those tests decides what a character means, and the
 * terminator, dialect, database type and server version all change the outcome. Such a setting
 * affects only tokens not yet read, unless the current one is read again. Scanning moves through a
 * single stepping routine, which keeps line and column right, and callers can also cut out raw
 * pieces of the text by position.
 */
#include "dbcomparer/parser/sql_tokenizer.h"

#include <cmath>
#include <cstdlib>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/options/reserved_words.h"

namespace dbc {
namespace {

// Ctrl+Z, which DOS used as an end-of-file mark, counts as a blank and so separates tokens without
// being reported.
constexpr char kCtrlZ = 26;

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == kCtrlZ;
}

bool IsOperatorStart(char c) {
  return c == '<' || c == '=' || c == '>' || c == '!';
}

// Words that Firebird 3 made reserved although the older lists do not hold them; each has a kind
// of its own so that it can never pass for another word.
int Firebird3ExtraKind(std::string_view upper) {
  constexpr std::string_view kExtras[] = {"DETERMINISTIC", "OFFSET", "ONLY", "RETURN", "OVER"};
  for (int i = 0; i < static_cast<int>(std::size(kExtras)); ++i) {
    if (kExtras[i] == upper) {
      // The kind follows from the position in the list, 240 for DETERMINISTIC up to 244 for OVER,
      // so reordering the list changes the kinds. Zero is kept for words not found, which
      // LookupWord tests.
      return 240 + i;
    }
  }
  return 0;
}

}  // namespace

// ASCII only, so a name with other letters has to be quoted. The dollar sign lets system names
// such as RDB$DATABASE be read as one word.
bool IsSqlIdentChar(char c) {
  return base::IsAsciiLetter(c) || base::IsAsciiDigit(c) || c == '$' || c == '_';
}

// Every line end becomes CR LF, so positions refer to this copy and not to the text passed in:
// "a\nb" grows from 3 to 4 characters. The line count is one more than the number of breaks. The
// scan state starts afresh, while the terminator and the other settings stay.
void SqlTokenizer::SetSource(std::string_view text) {
  source_.clear();
  source_.reserve(text.size() + text.size() / 16);
  line_count_ = text.empty() ? 0 : 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A CR LF pair is one break; without this step it would be written and counted twice.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
      source_ += "\r\n";
      ++line_count_;
    } else {
      source_ += c;
    }
  }
  state_ = SqlScanState{};
  state_.Column = 1;
}

// Moves forward only and leaves the current token as it is. It goes character by character, since
// a plain jump would lose the line count and the OnNewLine calls.
void SqlTokenizer::SeekTo(std::size_t pos) {
  while (state_.Pos < pos && state_.Pos < source_.size()) {
    Advance();
  }
}

// Goes back to the start of the current token and scans it anew, which gives another result only
// if a setting changed in between. Line and column must be restored along with the position.
void SqlTokenizer::Reread() {
  state_.Pos = state_.Token.Start;
  state_.Line = state_.TokenLine;
  state_.Column = state_.TokenColumn;
  Next();
}

// At the end of the text this does nothing, so callers may step over a two-character closing mark
// without testing for it. The line changes on leaving the LF; Column is set to 0 there because the
// common increment below makes it 1.
void SqlTokenizer::Advance() {
  if (state_.Pos >= source_.size()) {
    return;
  }
  if (source_[state_.Pos] == '\n') {
    ++state_.Line;
    state_.Column = 0;
    if (OnNewLine) {
      OnNewLine(state_.Line);
    }
  }
  ++state_.Pos;
  ++state_.Column;
}

// Compares the spelling in Raw, so it works for reserved and plain words alike. The word passed in
// must be in upper case. A quoted name does not match: "INDEX" in dialect 3 is a name, not the
// keyword.
bool SqlTokenizer::IsWord(std::string_view upper_word) const {
  const SqlToken& token = state_.Token;
  if (token.Quoted || token.Raw.empty() || !base::IsAsciiLetter(token.Raw.front())) {
    return false;
  }
  // The literals X'..' and Q'..' also begin with a letter, so the first test does not rule them
  // out.
  return token.Kind != tok::kString && token.Kind != tok::kIntroducer &&
         base::AsciiUpper(token.Raw) == upper_word;
}

// Unlike IsWord this takes names only, quoted ones included, and ignores their case beyond ASCII
// too.
bool SqlTokenizer::IsIdentWord(std::string_view upper_word) const {
  return state_.Token.Kind == tok::kIdent && base::Utf8UpperCase(state_.Token.Text) == upper_word;
}

// The range leaves out end itself, is cut at the end of the text and is trimmed. An empty or
// reversed range gives an empty string.
std::string SqlTokenizer::SourceBetween(std::size_t start, std::size_t end) const {
  if (start >= source_.size() || end <= start) {
    return {};
  }
  return base::Trim(std::string_view(source_).substr(start, std::min(end, source_.size()) - start));
}

// Gives the text up to the current token without including it, so a caller saves a start, reads
// on, and calls this on the token that ends its piece.
std::string SqlTokenizer::SourceFrom(std::size_t start) const {
  const std::size_t end = Kind() == tok::kEnd ? source_.size() : state_.Token.Start;
  return SourceBetween(start, end);
}

bool SqlTokenizer::SkipBlanksAndComments() {
  bool skipped = false;
  for (;;) {
    const char c = Current();
    if (state_.Pos >= source_.size()) {
      return skipped;
    }
    if (IsBlankChar(c)) {
      Advance();
    } else if (c == '-' && Peek() == '-') {
      // Stops in front of the line break, which the next round skips as a blank.
      while (state_.Pos < source_.size() && Current() != '\r' && Current() != '\n') {
        Advance();
      }
    } else if (c == '/' && Peek() == '*') {
      Advance();
      Advance();
      while (state_.Pos < source_.size() && !(Current() == '*' && Peek() == '/')) {
        Advance();
      }
      Advance();
      Advance();  // an unterminated comment simply ends the text
    } else {
      return skipped;
    }
    skipped = true;
  }
}

// Start and End enclose the token without the blanks before it. The line and column are noted
// after those blanks are skipped, so they point at the token itself. At the end of the text an
// empty token is left, with both positions at the end.
void SqlTokenizer::Next() {
  SqlToken& token = state_.Token;
  token = SqlToken{};
  SkipBlanksAndComments();
  token.Start = state_.Pos;
  state_.TokenLine = state_.Line;
  state_.TokenColumn = state_.Column;
  if (state_.Pos >= source_.size()) {
    token.End = state_.Pos;
    return;
  }
  const std::size_t before = state_.Pos;
  ReadToken();
  if (state_.Pos == before) {
    Advance();  // scanning always moves on
  }
  token.End = state_.Pos;
}

void SqlTokenizer::Single(int kind) {
  state_.Token.Kind = kind;
  state_.Token.Raw = std::string(1, Current());
  state_.Token.Text = state_.Token.Raw;
  Advance();
}

bool SqlTokenizer::CheckTerminator() {
  // Near the end of the text compare sees fewer characters than the terminator has, and so reports
  // a difference. A terminator of several characters is matched as a whole.
  if (terminator_.empty() || source_.compare(state_.Pos, terminator_.size(), terminator_) != 0) {
    return false;
  }
  state_.Token.Kind = tok::kTerminator;
  state_.Token.Raw = terminator_;
  state_.Token.Text = terminator_;
  for (std::size_t i = 0; i < terminator_.size(); ++i) {
    Advance();
  }
  return true;
}

void SqlTokenizer::ReadToken() {
  // These forms go first because the later tests would split them: X'41' would become a name and a
  // string, and 0x1F the number 0 and a name.
  if (DatabaseType == TDatabaseType::dbInterBase && ReadFirebirdSpecial()) {
    return;
  }
  // Tested ahead of the ordinary characters, so a semicolon is a kTerminator while it is the one
  // in force and a plain kSemicolon once SET TERM has chosen another.
  if (CheckTerminator()) {
    return;
  }
  SqlToken& token = state_.Token;
  const char c = Current();
  if (c == '|' && Peek() == '|') {
    token.Kind = tok::kConcat;
    token.Raw = token.Text = "||";
    Advance();
    Advance();
    return;
  }
  if (c == '"' || c == '\'' || c == '`') {
    ReadString(c);
    // In dialect 3 a double-quoted text is a name with its case kept.
    if (c == '"' && Dialect == 3 && !token.Literal.empty()) {
      // Text keeps "MyTable" as written, where ReadIdentifier would give MYTABLE. Quoted tells the
      // two apart and stops IsWord from taking the name for a keyword. Empty quotes stay a string.
      token.Kind = tok::kIdent;
      token.Text = token.Literal;
      token.Quoted = true;
    }
    return;
  }
  // A point starts a number only if a digit follows: .5 is one token, while T.ID is a name, a dot
  // and a name.
  if (base::IsAsciiDigit(c) || (c == '.' && base::IsAsciiDigit(Peek()))) {
    ReadNumber();
    return;
  }
  if (base::IsAsciiLetter(c)) {
    ReadIdentifier();
    return;
  }
  if (IsOperatorStart(c) || c == ':') {
    ReadOperator();
    return;
  }
  switch (c) {
    case '.':
      return Single(tok::kDot);
    case '(':
      return Single(tok::kOpenParen);
    case ')':
      return Single(tok::kCloseParen);
    case ',':
      return Single(tok::kComma);
    case '-':
      return Single(tok::kMinus);
    case '+':
      return Single(tok::kPlus);
    case '*':
      return Single(tok::kStar);
    case '/':
      return Single(tok::kSlash);
    case ';':
      return Single(tok::kSemicolon);
    case '@':
      return Single(tok::kAt);
    case '[':
      return Single(tok::kOpenBracket);
    case ']':
      return Single(tok::kCloseBracket);
    case '\\':
      return Single(tok::kBackslash);
    case '%':
      return Single(tok::kPercent);
    case '&':
      return Single(tok::kAmpersand);
    default:
      break;
  }
  if (OnError) {
    OnError(std::string("Invalid char in source text: \"") + c + "\".");
  }
  Advance();
}

// Returns true only after taking a whole token. On false the position has not moved, so ReadToken
// can go on with its own tests.
bool SqlTokenizer::ReadFirebirdSpecial() {
  SqlToken& token = state_.Token;
  const char c = Current();
  // A character set introducer such as _UTF8. A lone underscore does not qualify.
  if (c == '_' && IsSqlIdentChar(Peek())) {
    const std::size_t start = state_.Pos;
    do {
      Advance();
    } while (IsSqlIdentChar(Current()));
    token.Kind = tok::kIntroducer;
    token.Text = token.Raw = source_.substr(start, state_.Pos - start);
    return true;
  }
  if ((c == 'x' || c == 'X') && Peek() == '\'') {
    ReadHexString();
    return true;
  }
  if (c == '0' && (Peek() == 'x' || Peek() == 'X')) {
    ReadHexNumber();
    return true;
  }
  // The character after the quote is the delimiter, so there must be one.
  if ((c == 'q' || c == 'Q') && Peek() == '\'' && Peek(2) != '\0') {
    ReadQLiteral();
    return true;
  }
  return false;
}

// Literal and Raw get the prefix back in upper case, while Text keeps the bare digits: x'4142'
// gives X'4142' and 4142.
void SqlTokenizer::ReadHexString() {
  Advance();  // X
  ReadString('\'');
  state_.Token.Literal = "X'" + state_.Token.Literal + "'";
  state_.Token.Raw = state_.Token.Literal;
}

void SqlTokenizer::ReadHexNumber() {
  const std::size_t start = state_.Pos;
  Advance();  // 0
  // Takes the whole run of name characters, so 0x1G is one token and not a number followed by a
  // name. The digits are checked afterwards.
  while (IsSqlIdentChar(Current())) {
    Advance();
  }
  SqlToken& token = state_.Token;
  token.Kind = tok::kInteger;
  token.Literal = token.Raw = token.Text = source_.substr(start, state_.Pos - start);
  const std::string digits = token.Literal.substr(2);
  char* end = nullptr;
  // strtoull stops at the first character that is no hex digit, so end must reach the closing zero
  // for the whole run to count. As a result 0x7FFFFFFF gives 2147483647 and 0x80000000 gives
  // -2147483648.
  const unsigned long long value = std::strtoull(digits.c_str(), &end, 16);
  const bool valid = !digits.empty() && end != nullptr && *end == '\0' && value <= 0xFFFFFFFFull;
  // Read as a 32-bit number and extended with its sign, as the server reads short hex literals.
  token.IntValue = valid ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value)) : -1;
}

void SqlTokenizer::ReadQLiteral() {
  Advance();  // Q
  Advance();  // '
  const char open = Current();
  // An opening bracket is closed by its partner; any other delimiter closes itself, as in
  // Q'!text!'.
  const char close = open == '(' ? ')' : open == '<' ? '>' : open == '[' ? ']' : open == '{' ? '}' : open;
  Advance();
  const std::size_t start = state_.Pos;
  // Only the closing delimiter directly followed by a quote ends the literal, so in q'{it's}' the
  // inner quote is content. The text is taken as it stands, with no doubling of quotes.
  while (state_.Pos < source_.size() && !(Current() == close && Peek() == '\'')) {
    Advance();
  }
  const std::string content = source_.substr(start, state_.Pos - start);
  Advance();
  Advance();
  SqlToken& token = state_.Token;
  token.Kind = tok::kString;
  token.QuoteChar = '\'';
  token.Literal = token.Raw = std::string("Q'") + open + content + close + "'";
  token.Text = token.Literal;
}

void SqlTokenizer::ReadOperator() {
  SqlToken& token = state_.Token;
  const char c = Current();
  const std::size_t start = state_.Pos;
  Advance();
  // Some dialects allow blanks inside two-character operators.
  if (DatabaseType == TDatabaseType::dbMSSQL || DatabaseType == TDatabaseType::dbSybaseASE) {
    // Looks ahead without moving. The blanks are skipped only if = or > comes after them, so "< ="
    // reads as one operator while "< 5" ends right after the sign. Raw and Text then include the
    // blanks.
    std::size_t look = state_.Pos;
    while (look < source_.size() && IsBlankChar(source_[look]) && source_[look] != kCtrlZ) {
      ++look;
    }
    if (look < source_.size() && (source_[look] == '=' || source_[look] == '>') && c != ':') {
      SeekTo(look);
    }
  }
  const char next = Current();
  int kind = tok::kEnd;
  // Assumed true until a branch finds no second character and clears it in the comma expression.
  // For <= it stays true and the = is stepped over below; for <5 it turns false and the digit is
  // left for the next token. Both <> and != give kNotEqual.
  bool pair = true;
  switch (c) {
    case ':':
      kind = next == '=' ? tok::kAssign : (pair = false, tok::kColon);
      break;
    case '<':
      kind = next == '=' ? tok::kLessEqual : next == '>' ? tok::kNotEqual : (pair = false, tok::kLess);
      break;
    case '=':
      kind = next == '=' ? tok::kDoubleEqual : (pair = false, tok::kEquals);
      break;
    case '>':
      kind = next == '=' ? tok::kGreaterEqual : (pair = false, tok::kGreater);
      break;
    default:
      kind = next == '=' ? tok::kNotEqual : (pair = false, tok::kEnd);
      break;  // "!"
  }
  if (pair) {
    Advance();
  }
  token.Kind = kind;
  token.Raw = token.Text = source_.substr(start, state_.Pos - start);
}

void SqlTokenizer::ReadIdentifier() {
  SqlToken& token = state_.Token;
  const std::size_t start = state_.Pos;
  while (IsSqlIdentChar(Current())) {
    Advance();
  }
  token.Raw = source_.substr(start, state_.Pos - start);
  const std::string upper = base::AsciiUpper(token.Raw);
  token.Kind = LookupWord(upper);
  // Plain names are folded to upper case, as unquoted SQL names are, so order_no gives ORDER_NO.
  // Reserved words keep their spelling in Text, and Raw does in both cases.
  token.Text = token.Kind == tok::kIdent ? upper : token.Raw;
}

int SqlTokenizer::LookupWord(const std::string& upper) const {
  if (IsFirebird3Up(ServerVersion)) {
    if (const int extra = Firebird3ExtraKind(upper)) {
      return extra;
    }
  }
  // A word missing from the list is a plain name whatever the server. One that is listed still
  // depends on the version, which the last line settles.
  if (!FirebirdWordKind(upper)) {
    return tok::kIdent;
  }
  // InterBase 7.5 has no set of its own: every word of the list is reserved there.
  if (ServerVersion == TIBSQLServerVersionType::st_InterBase_75) {
    return *FirebirdWordKind(upper);
  }
  return IsReservedWord(upper, ServerVersion);
}

// The flags say what may come next. An exponent letter rules out a later point and a second
// exponent, and allows one sign. So 1E-5 is a single number, while 1-2 ends after the 1 because no
// sign is allowed there.
void SqlTokenizer::ReadNumber() {
  SqlToken& token = state_.Token;
  const std::size_t start = state_.Pos;
  bool dot_allowed = true;
  bool exponent_allowed = true;
  bool sign_allowed = false;
  bool has_dot = false;
  for (;;) {
    const char c = Current();
    if (c == '.' && dot_allowed) {
      dot_allowed = false;
      has_dot = true;
    } else if ((c == 'e' || c == 'E') && exponent_allowed && state_.Pos > start) {
      exponent_allowed = false;
      dot_allowed = false;
      sign_allowed = true;
    } else if ((c == '+' || c == '-') && sign_allowed && base::IsAsciiDigit(Peek())) {
      sign_allowed = false;
    } else if (base::IsAsciiDigit(c)) {
      // Once the exponent has a digit a sign no longer belongs to it: 1E5-3 ends after 1E5.
      if (!exponent_allowed) {
        sign_allowed = false;
      }
    } else {
      break;
    }
    Advance();
  }
  token.Literal = token.Raw = token.Text = source_.substr(start, state_.Pos - start);
  if (has_dot) {
    token.Kind = tok::kFloat;
    token.FloatValue = std::strtod(token.Literal.c_str(), nullptr);
  } else {
    token.Kind = tok::kInteger;
    // An exponent without a point still reads as an integer, its value rounded.
    if (token.Literal.find_first_of("eE") != std::string::npos) {
      const double value = std::strtod(token.Literal.c_str(), nullptr);
      // The limit lies just under the largest 64-bit integer, about 9.22e18, so llround cannot
      // overflow; a larger value gives 0. 1E3 becomes 1000.
      token.IntValue = std::fabs(value) < 9.2e18 ? static_cast<std::int64_t>(std::llround(value)) : 0;
    } else {
      // Too many digits do not wrap round: strtoll stops at the largest 64-bit value.
      token.IntValue = std::strtoll(token.Literal.c_str(), nullptr, 10);
    }
  }
}

// Literal and Text hold the value without quotes, Raw the source with them: 'it''s' gives it's in
// the first two. If the closing quote is missing, the string runs to the end of the text and is
// still returned.
void SqlTokenizer::ReadString(char quote) {
  SqlToken& token = state_.Token;
  const std::size_t start = state_.Pos;
  Advance();
  std::string value;
  const bool backslash_escapes = DatabaseType == TDatabaseType::dbMySQL;
  while (state_.Pos < source_.size()) {
    const char c = Current();
    if (c == quote) {
      if (Peek() == quote) {
        value += quote;
        Advance();
        Advance();
        continue;
      }
      Advance();
      break;
    }
    // Only MySQL treats the backslash as an escape; elsewhere 'a\' is a complete string. As the
    // last character of the text it has nothing to escape and is taken literally.
    if (backslash_escapes && c == '\\' && state_.Pos + 1 < source_.size()) {
      Advance();
      const char escaped = Current();
      switch (escaped) {
        case 'r':
          value += '\r';
          break;
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        case 'b':
          value += '\b';
          break;
        case 'z':
          value += kCtrlZ;
          break;
        case '0':
          value += '\0';
          break;
        default:
          // Other characters stand for themselves, which includes the quote: \' adds a quote and
          // does not end the string.
          value += escaped;
          break;
      }
      Advance();
      continue;
    }
    value += c;
    Advance();
  }
  token.Kind = tok::kString;
  token.QuoteChar = quote;
  token.Literal = value;
  token.Text = value;
  token.Raw = source_.substr(start, state_.Pos - start);
}

// Reads from the scanning position, just past the current token, and leaves that token unchanged.
// It stops at a blank or at the start of the terminator in force, so with ^ set, the text ;^ gives
// a semicolon.
std::string SqlTokenizer::ReadTerminatorText() {
  SkipBlanksAndComments();
  const char first_of_current = terminator_.empty() ? '\0' : terminator_.front();
  const std::size_t start = state_.Pos;
  // The first character is exempt from the terminator test, so choosing the terminator already in
  // force gives its text and not an empty string.
  while (state_.Pos < source_.size() && !IsBlankChar(Current()) &&
         (state_.Pos == start || Current() != first_of_current)) {
    Advance();
  }
  return source_.substr(start, state_.Pos - start);
}

std::string SqlTokenizer::ReadParenthesizedFromToken() {
  const std::size_t start = state_.Token.Start;
  // Away from a parenthesis it takes just the current token's text. In both cases the token after
  // the piece is the current one on return.
  if (Kind() != tok::kOpenParen) {
    Next();
    return SourceBetween(start, state_.Token.Start);
  }
  int depth = 1;
  // Strings and comments inside may hold parentheses; the tokens say where they are.
  while (depth > 0) {
    Next();
    if (Kind() == tok::kEnd) {
      // With the closing parenthesis missing, everything from the opening one on is returned.
      return base::Trim(std::string_view(source_).substr(start));
    }
    if (Kind() == tok::kOpenParen) {
      ++depth;
    } else if (Kind() == tok::kCloseParen) {
      --depth;
    }
  }
  // Saved before Next, which overwrites the token.
  const std::size_t end = state_.Token.End;
  Next();
  return source_.substr(start, end - start);
}

}  // namespace dbc

/*
 * Splits a block text into tokens, one per BlockLex call. Scan skips blanks and comments, then
 * picks a scanning method by the first character; that method moves pos_ past the token, has Emit
 * record text and start, and returns the code. Words go through the keyword lists, and a hit may
 * switch context words for what follows, so tokens must be read in order and the parser must set
 * its state before the call that should see it. Numbers that cannot be converted are collected as
 * findings while their token is still returned.
 */
#include "scriptrunner/block/syntax/lexer.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"

#include "scriptrunner/block/syntax/literals.h"

namespace qvs {
namespace {

using base::IsAsciiDigit;
using base::IsAsciiLetter;
using base::IsSqlHexDigit;

// Names may hold "{" and "}": the placeholders of block texts.
bool IsWordChar(char c) {
  return base::IsSqlNameChar(c) || c == '{' || c == '}';
}
bool IsQuote(char c) {
  return c == '\'' || c == '"';
}

// Everything from 1 to 32 is skipped: blanks and control characters, and LF and VT, which no
// rule takes.
bool IsSkipped(char c) {
  // Zero stays outside the range because Peek returns it past the end of the text; the loop over
  // blanks would never stop there otherwise.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 1 && byte <= 32;
}

// The "$name" identifiers exist on these servers only.
bool AllowsDollarNames(ServerCode server_code) {
  return (kFirebird15Up | kYaffil).Contains(server_code);
}

}  // namespace

// Cuts the text at the first NUL; without one, find gives npos and min picks the full size. With
// no NUL left inside, a '\0' from Peek always means the end. Only a view is kept, so the caller's
// text must outlive the scan.
BlockLexer::BlockLexer(std::string_view text, const KeywordList& keywords, ScanSettings settings)
    : text_(text.substr(0, std::min(text.find('\0'), text.size()))),
      keywords_(keywords),
      settings_(settings) {
  no_closing_from_.fill(std::string_view::npos);
}

// Block mode, context keywords and the innermost call stay as the parser set them; a pending token
// override is dropped.
void BlockLexer::Reset() {
  pos_ = 0;
  token_text_.clear();
  previous_text_.clear();
  token_start_ = 0;
  ring_count_ = 0;
  next_token_override_ = 0;
  errors_.clear();
  no_closing_from_.fill(std::string_view::npos);
}

// The newest start sits in slot (ring_count_ - 1) % 10. With ring_count_ 12, n = 1 reads slot 1
// and n = 10 reads slot 2, the oldest one kept.
int BlockLexer::RecentTokenStart(int n) const {
  if (n < 1 || n > std::min(ring_count_, kRingSize)) {
    return -1;
  }
  return ring_[static_cast<std::size_t>((ring_count_ - n) % kRingSize)];
}

// Counts the LF bytes before pos_ anew on each call, so the cost grows with the position; a CR
// alone starts no line.
int BlockLexer::LinesRead() const {
  return 1 +
         static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(pos_), '\n'));
}

char BlockLexer::Peek(std::size_t ahead) const {
  const std::size_t at = pos_ + ahead;
  return at < text_.size() ? text_[at] : '\0';
}

int BlockLexer::BlockLex() {
  const int code = Scan();
  // Copied only after Scan, so that during a scan previous_text_ still holds the token before;
  // ScanOperator needs this to see the name in front of a "(".
  previous_text_ = token_text_;
  ring_[static_cast<std::size_t>(ring_count_ % kRingSize)] = token_start_;
  ++ring_count_;
  if (ring_count_ >= 2 * kRingSize) {
    // Taking off a whole ring leaves every slot number unchanged: 20 becomes 10, and the next
    // write still goes to slot 0.
    ring_count_ -= kRingSize;  // keeps the counter small; only the last ten matter
  }
  return code;
}

// The token is everything from start up to pos_, so pos_ must already stand behind it. Quotes and
// prefixes remain in the text.
void BlockLexer::Emit(std::size_t start) {
  token_text_.assign(text_.substr(start, pos_ - start));
  token_start_ = static_cast<int>(start);
}

// Consumes one run of blanks or one comment per call and tells whether it did; Scan repeats the
// call because the two can follow each other in any order.
bool BlockLexer::SkipBlanksAndComments() {
  if (IsSkipped(Peek())) {
    while (IsSkipped(Peek())) {
      ++pos_;
    }
    return true;
  }
  if (Peek() == '/' && Peek(1) == '*') {
    // Quotes inside a comment never open a string; an unclosed comment takes the rest.
    const std::size_t close = text_.find("*/", pos_ + 2);
    pos_ = close == std::string_view::npos ? text_.size() : close + 2;
    return true;
  }
  if (Peek() == '-' && Peek(1) == '-') {
    const std::size_t line_end = text_.find('\n', pos_ + 2);
    pos_ = line_end == std::string_view::npos ? text_.size() : line_end + 1;
    return true;
  }
  return false;
}

int BlockLexer::Scan() {
  while (pos_ < text_.size() && SkipBlanksAndComments()) {
  }
  if (pos_ >= text_.size()) {
    token_text_.clear();
    token_start_ = static_cast<int>(pos_);
    return 0;
  }
  const char c = Peek();
  if (IsQuote(c)) {
    return ScanQuoted(c);
  }
  // Tested ahead of the operators, so that ".5" is one number and not a dot followed by 5.
  if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(Peek(1)))) {
    return ScanNumber();
  }
  // Must come before the word test, which would take the q as a name. A result of 0 leaves pos_
  // untouched, and the q is then read as an ordinary word. The length test guarantees that there
  // is an opening delimiter to read.
  if ((c == 'q' || c == 'Q') && Peek(1) == '\'' && pos_ + 2 < text_.size()) {
    const int code = ScanAlternativeQuote();
    if (code != 0) {
      return code;
    }
  }
  if (IsAsciiLetter(c) || c == '{' || c == '}') {
    return ScanWord();
  }
  if (c == '$' || c == '@') {
    return ScanSigilWord();
  }
  if (c == '_') {
    return ScanUnderscoreWord();
  }
  return ScanOperator();
}

// For 'it''s' the first search stops at offset 3, sees a second quote at 4 and goes on from 5; the
// quote at 6 ends the token. Without a closing quote the rest of the text becomes one T_INVALID
// token.
int BlockLexer::ScanQuoted(char quote) {
  const std::size_t start = pos_;
  std::size_t at = pos_ + 1;
  for (;;) {
    const std::size_t close = text_.find(quote, at);
    if (close == std::string_view::npos) {
      pos_ = text_.size();
      Emit(start);
      return T_INVALID;
    }
    if (close + 1 < text_.size() && text_[close + 1] == quote) {
      at = close + 2;  // a doubled quote stands for one
      continue;
    }
    pos_ = close + 1;
    Emit(start);
    // Outside dialect 1 double quotes delimit a name; in dialect 1 they delimit a string.
    if (quote == '"' && settings_.dialect != 1) {
      return T_IDENT;
    }
    return T_STRING;
  }
}

// q'<open>...<close>' ; 0 when the closing delimiter followed by a quote never comes.
int BlockLexer::ScanAlternativeQuote() {
  const std::size_t start = pos_;
  const char close = QLiteralCloser(text_[pos_ + 2]);
  // Once the closing pair is known to be missing from some point on, later openers need not look.
  std::size_t& missing_from = no_closing_from_[static_cast<unsigned char>(close)];
  std::size_t at = pos_ + 3;
  // Holds only after a failed search from the same or an earlier offset, since the array starts
  // out at npos. It spares a text with many unclosed q' openers a scan to the end for each of
  // them.
  if (at >= missing_from) {
    return 0;
  }
  while (at + 1 < text_.size()) {
    // Only the pair of closer and quote ends the literal, so q'[it's]' runs past the quote after
    // "it".
    if (text_[at] == close && text_[at + 1] == '\'') {
      pos_ = at + 2;
      Emit(start);
      return T_STRING;
    }
    ++at;
  }
  missing_from = std::min(missing_from, pos_ + 3);
  return 0;
}

int BlockLexer::ScanNumber() {
  const std::size_t start = pos_;
  // Needs a hex digit after the x; otherwise "0x" gives the integer 0 followed by a word starting
  // with x.
  if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X') && IsSqlHexDigit(Peek(2))) {
    pos_ += 2;
    while (IsSqlHexDigit(Peek())) {
      ++pos_;
    }
  } else {
    bool numeric = false;
    while (IsAsciiDigit(Peek())) {
      ++pos_;
    }
    if (Peek() == '.') {
      numeric = true;
      ++pos_;
      while (IsAsciiDigit(Peek())) {
        ++pos_;
      }
    }
    // The exponent is taken even without digits, so "1e" becomes one numeric token that the
    // conversion below refuses and reports.
    if (Peek() == 'e' || Peek() == 'E') {
      numeric = true;
      ++pos_;
      if (Peek() == '+' || Peek() == '-') {
        ++pos_;
      }
      while (IsAsciiDigit(Peek())) {
        ++pos_;
      }
    }
    if (numeric) {
      Emit(start);
      if (!ConvertNumericLiteral(token_text_)) {
        errors_.push_back(
            {InvalidNumericLiteralMessage(token_text_), token_start_, static_cast<int>(token_text_.size())});
      }
      return T_NUMERIC;
    }
  }
  Emit(start);
  if (!ConvertIntegerLiteral(token_text_)) {
    errors_.push_back(
        {InvalidIntegerLiteralMessage(token_text_), token_start_, static_cast<int>(token_text_.size())});
  }
  return T_INTEGER;
}

// The parse's own list wins over the context list. A hit in either one adjusts the context words,
// which affects later words but not the code returned here. As 0 means "no keyword", an entry with
// code 0 would count as missing.
int BlockLexer::LookUpKeyword(const std::string& upper) {
  std::optional<int> code = keywords_.Find(upper);
  if (!code && context_keywords_ != nullptr) {
    code = context_keywords_->Find(upper);
  }
  if (!code) {
    return 0;
  }
  if (context_keywords_ != nullptr) {
    context_keywords_->AdjustContextKeywords(*code, settings_.server_code, block_mode_);
  }
  return *code;
}

int BlockLexer::ScanWord() {
  const std::size_t start = pos_;
  ++pos_;
  while (IsWordChar(Peek())) {
    ++pos_;
  }
  Emit(start);
  // The override serves one word and bypasses the lookup, so the context words are not adjusted
  // either. Names in quotes or starting with "$", "@" or "_" leave it pending.
  if (next_token_override_ != 0) {
    const int code = next_token_override_;
    next_token_override_ = 0;
    return code;
  }
  const std::string upper = base::AsciiUpper(token_text_);
  if (const int code = LookUpKeyword(upper); code != 0) {
    return code;
  }
  if (const int code = AdjustCryptArgumentKeywords(upper, innermost_call_, settings_.server_code);
      code != 0) {
    return code;
  }
  return T_IDENT;
}

int BlockLexer::ScanSigilWord() {
  const std::size_t start = pos_;
  ++pos_;
  while (IsWordChar(Peek())) {
    ++pos_;
  }
  Emit(start);
  if (token_text_[0] == '@') {
    return block_mode_ ? T_NAMESPACE : T_INVALID;
  }
  // A "$" word that is a keyword is accepted for any server; the server check applies only to the
  // remaining names.
  if (const int code = LookUpKeyword(base::AsciiUpper(token_text_)); code != 0) {
    return code;
  }
  return AllowsDollarNames(settings_.server_code) ? T_IDENT : T_INVALID;
}

int BlockLexer::ScanUnderscoreWord() {
  const std::size_t start = pos_;
  ++pos_;
  while (IsWordChar(Peek())) {
    ++pos_;
  }
  Emit(start);
  // Looks in the parse's list alone and leaves the context words as they are. Outside block mode
  // an unknown word such as _UTF8 introduces the character set of a string.
  if (const std::optional<int> code = keywords_.Find(token_text_)) {
    return *code;
  }
  return block_mode_ ? T_IDENT : T_CHARSET_INTRODUCER;
}

int BlockLexer::ScanOperator() {
  struct Pair {
    char first;
    char second;
    int code;
  };
  static constexpr Pair kPairs[] = {
      {'|', '|', T_CONCAT}, {'>', '=', T_GEQ},          {'<', '=', T_LEQ},        {'<', '>', T_NEQ},
      {'!', '=', T_NEQ},    {'~', '=', T_NEQ},          {'^', '=', T_NEQ},        {'!', '>', T_NGT},
      {'~', '>', T_NGT},    {'^', '>', T_NGT},          {'!', '<', T_NLT},        {'~', '<', T_NLT},
      {'^', '<', T_NLT},    {'=', '=', T_DOUBLE_EQUAL}, {'.', '=', T_DOT_ASSIGN}, {':', '=', T_ASSIGN},
  };
  const std::size_t start = pos_;
  const char c = Peek();
  // Pairs are tried before single characters, so ">=" does not fall apart into ">" and "=".
  for (const Pair& pair : kPairs) {
    if (c == pair.first && Peek(1) == pair.second) {
      pos_ += 2;
      Emit(start);
      return pair.code;
    }
  }
  ++pos_;
  Emit(start);
  if (c == '(') {
    ContextKeywords& context = context_keywords_ != nullptr ? *context_keywords_ : scratch_keywords_;
    if (const int code = context.AdjustCryptFunctionKeywords(previous_text_, settings_.server_code);
        code != 0) {
      return code;
    }
  }
  // The cast keeps bytes above 127 positive, and since the text holds no NUL, the result is never
  // the 0 that marks the end.
  return static_cast<unsigned char>(c);
}

}  // namespace qvs

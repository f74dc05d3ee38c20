// The formatter's pipeline, output buffer, indent state, shared spacing and break rules and the
// top-level loop.
#include "scriptrunner/extract/format_engine.h"

#include <algorithm>
#include <array>

#include "base/ascii_case.h"

namespace qvs {
namespace {

template <std::size_t N>
bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

constexpr std::array<std::string_view, 34> kOperatorWords = {
    "AND",    "AS",     "CONTAINING", "ELSE",  "FIRST",  "FOR",    "FROM",      "IF",
    "IN",     "INSERT", "MATCHING",   "ON",    "OR",     "RETURN", "RETURNING", "RETURNING_VALUES",
    "SELECT", "SKIP",   "THEN",       "USING", "VALUES", "WHEN",   "WHERE",     "WHILE",
    ">",      "<",      ">=",         "<=",    "<>",     "+",      "-",         "=",
    "*",      "/"};
constexpr std::array<std::string_view, 3> kDateConstants = {"CURRENT_DATE", "CURRENT_TIME",
                                                            "CURRENT_TIMESTAMP"};
constexpr std::array<std::string_view, 12> kOperatorSigns = {
    ",", "(", ">", "<", ">=", "<=", "<>", "+", "-", "=", "*", "/"};
constexpr std::array<std::string_view, 6> kJoinPrefixes = {"CROSS", "OUTER", "INNER",
                                                           "LEFT",  "RIGHT", "FULL"};

// A quoted token that its text left open reads on to the end of its line (or of the text).
bool IsOpenQuoted(const SqlToken& token) {
  if (token.kind != TokenKind::kQuotedIdent && token.kind != TokenKind::kString &&
      token.kind != TokenKind::kHexString) {
    return false;
  }
  const char quote = token.kind == TokenKind::kQuotedIdent ? '"' : '\'';
  const std::size_t start = token.text.find(quote);
  if (start == std::string::npos || token.text.size() < start + 2 || token.text.back() != quote) {
    return true;
  }
  // Inside, quotes come in pairs; an odd run at the end means the last quote is escaped.
  std::size_t run = 0;
  for (std::size_t i = token.text.size() - 1; i > start && token.text[i] == quote; --i) {
    ++run;
  }
  return run % 2 == 0;
}

// Whether two tokens written side by side would read back as something else.
bool WouldMerge(const SqlToken& left, const SqlToken& right) {
  static constexpr std::string_view kAlone = "(),;";
  if (static_cast<unsigned char>(left.text.back()) <= 32 ||
      kAlone.find(right.text.front()) != std::string_view::npos ||
      kAlone.find(left.text.back()) != std::string_view::npos) {
    return false;
  }
  // A block comment may carry a line break of its own, so the right side may read as two tokens.
  const SqlTokens joined = TokenizeSql(left.text + right.text);
  const SqlTokens alone = TokenizeSql(right.text);
  if (joined.size() != alone.size() + 1 || joined[0].text != left.text) {
    return true;
  }
  for (std::size_t k = 0; k < alone.size(); ++k) {
    if (joined[k + 1].text != alone[k].text) {
      return true;
    }
  }
  return false;
}

}  // namespace

FormatEngine::FormatEngine(SqlTokens& tokens, const TcfOptions& options,
                           const std::vector<std::string>& sorted_keywords, int base_indent)
    : tokens_(tokens), o_(options), keywords_(sorted_keywords), base_(base_indent) {}

// ---------------------------------------------------------------- tokens

TokenKind FormatEngine::Kind(int i) const {
  return Inside(i) ? tokens_[static_cast<std::size_t>(i)].kind : TokenKind::kEnd;
}

const std::string& FormatEngine::Text(int i) const {
  static const std::string kNone;
  return Inside(i) ? tokens_[static_cast<std::size_t>(i)].text : kNone;
}

const std::string& FormatEngine::Up(int i) const {
  static const std::string kNone;
  return Inside(i) ? upper_[static_cast<std::size_t>(i)] : kNone;
}

bool FormatEngine::IsKw(int i, std::string_view word) const {
  return IsKeyword(i) && Up(i) == word;
}

bool FormatEngine::IsWordOrQuoted(int i) const {
  return Kind(i) == TokenKind::kWord || Kind(i) == TokenKind::kQuotedIdent;
}

int FormatEngine::NextSig(int i) const {
  int j = i + 1;
  while (j < Count() && IsInsignificant(Kind(j))) {
    ++j;
  }
  return j;
}

int FormatEngine::PrevSig(int i) const {
  int j = i - 1;
  while (j >= 0 && IsInsignificant(Kind(j))) {
    --j;
  }
  return j;
}

bool FormatEngine::CommentFollowsOnSameLine(int i) const {
  int j = i;
  while (Kind(j) == TokenKind::kBlank && Text(j).find('\r') == std::string::npos &&
         Text(j).find('\n') == std::string::npos) {
    ++j;
  }
  return IsComment(Kind(j));
}

int FormatEngine::NthKeywordAfter(int i, int n) const {
  for (int j = i + 1; j < Count(); ++j) {
    if (IsKeyword(j) && --n == 0) {
      return j;
    }
  }
  return Count();
}

// Comments where a rule expects none are written where they stand rather than dropped, so that no
// user text is lost; blanks and empty-line markers there are dropped.
void FormatEngine::SkipInsignificant() {
  while (Inside(i_) && IsInsignificant(Kind(i_))) {
    if (IsComment(Kind(i_))) {
      if (!AtLineStart() && !out_.empty() && LastChar() != ' ') {
        Emit(" ");
      }
      EmitToken(i_);
      if (Kind(i_) == TokenKind::kLineComment) {
        LineBreak();
      } else if (!AtLineStart()) {
        Emit(" ");
      }
    }
    ++i_;
  }
}

// ---------------------------------------------------------------- output

void FormatEngine::Emit(std::string_view text, int indent) {
  if (indent > 0) {
    out_.append(static_cast<std::size_t>(indent), ' ');
    column_ += indent;
  }
  if (!text.empty() && text.front() == '\r') {
    // Trailing blanks go, but never into the text of a token (a line comment may end in blanks).
    while (out_.size() > protected_end_ && (out_.back() == ' ' || out_.back() == '\t')) {
      out_.pop_back();
    }
  }
  const std::size_t start = out_.size();
  out_.append(text);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r' || c == '\n') {
      column_ = 0;
      if (c == '\n') {
        ++lines_;
        line_start_ = start + k + 1;
      }
      line_open_ = false;
    } else {
      ++column_;
    }
  }
}

void FormatEngine::EmitToken(int i) {
  const SqlToken& token = tokens_[static_cast<std::size_t>(i)];
  if (token.kind == TokenKind::kBlank) {
    Emit(token.text);
    return;
  }
  if (token.kind == TokenKind::kBlankLines) {
    // A marker holds the whole run of line breaks after the last token; a break already written
    // counts as its first one.
    Emit(OnEmptyLine() && !out_.empty() ? std::string_view(token.text).substr(2)
                                        : std::string_view(token.text));
    return;
  }
  // The token stream must read back the same: nothing may follow a line comment or an open quoted
  // name on its line, and two tokens written side by side must not merge into one.
  if (line_open_) {
    Emit("\r\n");
  } else if (last_token_ >= 0 && out_.size() == protected_end_ && !out_.empty() &&
             WouldMerge(tokens_[static_cast<std::size_t>(last_token_)], token)) {
    Emit(" ");
  }
  if (token.kind == TokenKind::kLineComment) {
    if (o_.General.StartSingleLineCommentsFromFirstColumn && column_ > 0 &&
        out_.find_first_not_of(' ', out_.size() - static_cast<std::size_t>(column_)) == std::string::npos) {
      out_.resize(out_.size() - static_cast<std::size_t>(column_));
      column_ = 0;
    } else if (!out_.empty() && static_cast<unsigned char>(LastChar()) > 32) {
      Emit(" ");
    }
  }
  Emit(token.text);
  protected_end_ = out_.size();
  last_token_ = i;
  line_open_ = token.kind == TokenKind::kLineComment || IsOpenQuoted(token);
}

bool FormatEngine::OnEmptyLine() const {
  if (out_.empty()) {
    return true;
  }
  // Looks at the current line only, so that long lines cost nothing here.
  return line_start_ > 0 && out_.find_first_not_of(' ', line_start_) == std::string::npos;
}

// Every forced break is a no-op on an empty line: a break there would add an empty line that the
// next run reads as a blank-line marker, and formatting would not be stable.
void FormatEngine::LineBreak() {
  if (!OnEmptyLine()) {
    Emit("\r\n");
  }
}

void FormatEngine::NewLine() {
  if (OnEmptyLine()) {
    return;
  }
  Emit("\r\n");
  // A forced break must not add to a line break that follows in the source.
  const int next = i_ + 1;
  if (Kind(next) == TokenKind::kBlank && Text(next) == "\r\n") {
    tokens_[static_cast<std::size_t>(next)].text.clear();
  }
}

void FormatEngine::BreakOrSpace() {
  if (AtLineStart()) {
    return;
  }
  if (Kind(i_ + 1) == TokenKind::kLineComment) {
    Emit(" ");
  } else {
    Emit("\r\n");
  }
}

void FormatEngine::InsertAt(std::string_view text, std::size_t position) {
  const std::string tail = out_.substr(position);
  const std::size_t old_protected = protected_end_;
  out_.resize(position);
  // A wrap point follows a list comma and the spaces written after it; those spaces may go.
  const std::size_t last_text = out_.find_last_not_of(' ');
  protected_end_ = last_text == std::string::npos ? 0 : last_text + 1;
  Emit(text);
  const std::size_t tail_start = out_.size();
  out_ += tail;
  if (old_protected >= position) {
    protected_end_ = tail_start + (old_protected - position);
  }
  const std::size_t lf = out_.find_last_of("\r\n");
  column_ = static_cast<int>(lf == std::string::npos ? out_.size() : out_.size() - lf - 1);
  const std::size_t last_lf = out_.find_last_of('\n');
  line_start_ = last_lf == std::string::npos ? 0 : last_lf + 1;
}

void FormatEngine::IndentLine(int x) {
  if (AtLineStart()) {
    Spaces(base_ + level_ + extra_ + x);
  }
}

void FormatEngine::IndentLineNoExtra(int x) {
  if (AtLineStart()) {
    Spaces(base_ + level_ + x);
  }
}

// ---------------------------------------------------------------- indent state

bool FormatEngine::PassBlank() {
  if (Kind(i_) == TokenKind::kBlank) {
    ++i_;
    return true;
  }
  if (Kind(i_) == TokenKind::kBlankLines) {
    EmitToken(i_++);
    return true;
  }
  return false;
}

bool FormatEngine::AtStatementEnd(int depth) const {
  return Kind(i_) == TokenKind::kSemicolon || (Kind(i_) == TokenKind::kCloseBracket && depth == 0);
}

void FormatEngine::TrackDepth(int& depth) const {
  if (Kind(i_) == TokenKind::kOpenBracket) {
    ++depth;
  } else if (Kind(i_) == TokenKind::kCloseBracket) {
    --depth;
  }
}

void FormatEngine::ResetLevel() {
  level_ = 0;
  else_indent_ = 0;
}

void FormatEngine::Dedent(int amount, bool with_else) {
  level_ -= amount;
  if (with_else && else_indent_ != 0) {
    level_ -= else_indent_;
    else_indent_ = 0;
  }
}

// ---------------------------------------------------------------- shared rules

void FormatEngine::SpaceAfter(int i, int count) {
  const int spaces = count > 0 ? count : 1;
  const TokenKind kind = Kind(i);
  switch (kind) {
    case TokenKind::kMinus: {
      // A sign after an operator or keyword stays glued to its operand; a subtraction does not.
      const int prev = PrevSig(i);
      const bool after_operator = IsKeyword(prev) || OneOf(Text(prev), kOperatorSigns);
      if (!after_operator || OneOf(Up(prev), kDateConstants)) {
        Spaces(spaces);
      }
      return;
    }
    case TokenKind::kComma: {
      if (!o_.General.SpaceAfterComma) {
        return;
      }
      if (o_.General.NoSpaceAfterCommaInDatatypes) {
        int type = i - 3;
        if (IsInsignificant(Kind(type))) {
          type = PrevSig(type);
        }
        if (IsKw(type, "NUMERIC") || IsKw(type, "DECIMAL")) {
          return;
        }
      }
      Spaces(spaces);
      return;
    }
    case TokenKind::kBlockComment:
      if (!AtLineStart()) {
        Spaces(spaces);
      }
      return;
    case TokenKind::kLineComment:
      NewLine();
      return;
    case TokenKind::kSemicolon:
      // A comment that stays on the statement's line is set off from it.
      if (IsComment(Kind(i + 1)) && !AtLineStart()) {
        Spaces(spaces);
      }
      return;
    case TokenKind::kOpenBracket:
    case TokenKind::kColon:
    case TokenKind::kDot:
    case TokenKind::kBlank:
    case TokenKind::kBlankLines:
      return;
    default:
      break;
  }
  // The very next token decides, so a comment in between keeps its space; blanks and markers that
  // a formatter may drop do not count.
  int after = i + 1;
  while (Kind(after) == TokenKind::kBlank || Kind(after) == TokenKind::kBlankLines) {
    ++after;
  }
  const TokenKind next = Kind(after);
  if (next == TokenKind::kCloseBracket || next == TokenKind::kComma || next == TokenKind::kSemicolon ||
      next == TokenKind::kDot) {
    return;
  }
  if (next == TokenKind::kOpenBracket && o_.General.NoSpaceBetweenProcNameAndBracket) {
    if (IsWordOrQuoted(i)) {
      const int prev = PrevSig(i);
      if (IsKw(prev, "INTO") || IsKw(prev, "WITH") || IsKw(prev, "RECURSIVE")) {
        Spaces(spaces);
      }
    } else if (OneOf(Up(i), kOperatorWords)) {
      Spaces(spaces);
    }
    return;
  }
  Spaces(spaces);
}

bool FormatEngine::BreakAfter(int i) {
  if (i >= Count() - 1) {
    return false;
  }
  const TokenKind kind = Kind(i);
  const std::string& up = Up(i);
  const int block_indent = o_.General.BlockIndent;
  if (kind == TokenKind::kSemicolon) {
    if (single_) {
      Dedent(block_indent, true);
      single_ = false;
    }
    extra_ = 0;
  }
  bool breaks = kind == TokenKind::kSemicolon || kind == TokenKind::kLineComment;
  if (IsKeyword(i)) {
    const int next = NextSig(i);
    if (TcfOptions::IsBlockWord(up) || up == "DO") {
      breaks = true;
    } else if (up == "AS") {
      breaks = IsKw(next, "BEGIN") || IsKw(next, "DECLARE");
    } else if (up == "FOR") {
      breaks =
          (IsKw(next, "SELECT") || IsKw(next, "EXECUTE") || IsKw(next, "WITH")) && o_.For.CRLFBeforeSELECT;
      extra_ += o_.For.SelectExecuteIndent;
    }
  }
  if (!breaks || IsComment(Kind(i + 1))) {
    return false;
  }
  if (Kind(i + 1) != TokenKind::kBlankLines) {
    LineBreak();
  }
  if (up == "FOR" && IsKeyword(i)) {
    level_ += block_indent;
  }
  if (IsKeyword(i) && (up == "THEN" || up == "ELSE" || up == "DO") && !NextIsKw(i, "BEGIN")) {
    level_ += block_indent;
    single_ = true;
  }
  return true;
}

bool FormatEngine::BreakBefore(int i) {
  if (Kind(i - 1) == TokenKind::kBlankLines) {
    return true;
  }
  if (!IsKeyword(i)) {
    return false;
  }
  const std::string& up = Up(i);
  bool breaks = false;
  if (up == "AS") {
    breaks = NextIsKw(i, "BEGIN") || NextIsKw(i, "DECLARE");
  } else if (up == "JOIN") {
    breaks = !OneOf(Up(PrevSig(i)), kJoinPrefixes) && o_.Select.CRLFBeforeJOIN;
  } else if (up == "CROSS") {
    breaks = o_.Select.CRLFBeforeJOIN;
  } else if (up == "DO") {
    breaks = true;
    extra_ -= o_.For.SelectExecuteIndent;
  } else if (up == "PROCEDURE" || up == "FUNCTION") {
    breaks = context_ == 4 || context_ == 5;
  }
  if (breaks) {
    LineBreak();
  }
  return breaks;
}

int FormatEngine::StatementKind(int i) const {
  if (!IsKeyword(i)) {
    return 0;
  }
  const std::string& up = Up(i);
  if (up == "SELECT")
    return 4;
  if (up == "INSERT")
    return 5;
  if (up == "UPDATE") {
    if (!NextIsKw(i, "OR")) {
      return 6;
    }
    return NextIsKw(NextSig(i), "INSERT") ? 5 : 0;
  }
  if (up == "DELETE")
    return 7;
  if (up == "FOR")
    return 8;
  if (up == "IF" || up == "ELSE")
    return 9;
  if (up == "WHILE")
    return 10;
  if (up == "EXECUTE")
    return 11;
  if (up == "WHEN")
    return 12;
  if (up == "WITH")
    return 13;
  if (up == "MERGE")
    return 14;
  if (up == "FETCH")
    return 15;
  if (up == "IN" && NextIsKw(i, "AUTONOMOUS"))
    return 16;
  return 0;
}

bool FormatEngine::FormatSubConstruct(int column) {
  if (!IsKeyword(i_)) {
    return false;
  }
  const std::string& up = Up(i_);
  if (up != "CASE" && up != "IN" && up != "SELECT") {
    return false;
  }
  const int saved_extra = extra_;
  extra_ = column >= 0 ? column : column_ - base_ - level_;
  if (up == "CASE") {
    FormatCase();
  } else if (up == "IN") {
    FormatInList();
  } else {
    FormatSelect(column_);
  }
  extra_ = saved_extra;
  return true;
}

void FormatEngine::WriteGeneric(bool top_level) {
  const int i = i_;
  if (!AtLineStart()) {
    BreakBefore(i);
  }
  IndentLine(0);
  EmitToken(i);
  BreakAfter(i);
  if (top_level) {
    const TokenKind kind = Kind(i);
    const TokenKind next = Kind(NextSig(i));
    if (!AtLineStart() && kind != TokenKind::kOpenBracket && kind != TokenKind::kColon &&
        next != TokenKind::kCloseBracket && next != TokenKind::kComma && next != TokenKind::kSemicolon) {
      Emit(" ");
    }
  } else if (!AtLineStart()) {
    SpaceAfter(i);
  }
  ++i_;
}

void FormatEngine::WriteCurrent(bool break_after) {
  EmitToken(i_);
  if (break_after) {
    NewLine();
  } else if (!AtLineStart()) {
    SpaceAfter(i_);
  }
  ++i_;
}

void FormatEngine::WriteToken(int x, bool break_after) {
  IndentLine(x);
  WriteCurrent(break_after);
}

void FormatEngine::WriteTokenNoExtra(int x, bool break_after) {
  IndentLineNoExtra(x);
  WriteCurrent(break_after);
}

bool FormatEngine::DispatchStatement() {
  const int start = i_;
  switch (StatementKind(i_)) {
    case 4:
      FormatSelect(0);
      break;
    case 5:
      FormatInsert(false);
      break;
    case 6:
      FormatUpdate(false);
      break;
    case 7:
      FormatDelete();
      break;
    case 8:
      FormatFor();
      break;
    case 9:
      FormatIf();
      break;
    case 10:
      FormatDoLoop(o_.While);
      break;
    case 11:
      FormatExecute();
      break;
    case 12:
      FormatDoLoop(o_.When);
      break;
    case 13:
      FormatWith(0);
      break;
    case 14:
      FormatMerge();
      break;
    case 15:
      FormatFetch();
      break;
    case 16:
      FormatDoLoop(o_.InAutonomousTransaction);
      break;
    default:
      return false;
  }
  return i_ != start;
}

// ---------------------------------------------------------------- pipeline

std::string FormatEngine::Run() {
  context_ = 0;
  upper_.reserve(tokens_.size());
  for (SqlToken& token : tokens_) {
    upper_.push_back(base::AsciiUpper(token.text));
    if (token.kind == TokenKind::kWord &&
        std::binary_search(keywords_.begin(), keywords_.end(), upper_.back())) {
      token.kind = TokenKind::kKeyword;
    }
    if (token.kind == TokenKind::kWord) {
      token.text = ApplyCharCase(token.text, o_.General.IdentCharCase);
    } else if (token.kind == TokenKind::kKeyword) {
      token.text = ApplyCharCase(token.text, o_.General.KeywordCharCase);
    }
  }
  // A comment that starts a line keeps exactly one line break before it; the blank after a block
  // comment only survives as a line break appended to the comment.
  for (int i = 0; i < Count(); ++i) {
    SqlToken& token = tokens_[static_cast<std::size_t>(i)];
    if (token.kind != TokenKind::kBlank) {
      continue;
    }
    const bool has_break = token.text.find_first_of("\r\n") != std::string::npos;
    if (has_break && IsComment(Kind(i + 1))) {
      token.text = "\r\n";
    } else if (has_break && Kind(i - 1) == TokenKind::kBlockComment) {
      const auto breaks = std::max(std::count(token.text.begin(), token.text.end(), '\r'),
                                   std::count(token.text.begin(), token.text.end(), '\n'));
      if (breaks > 1) {
        tokens_[static_cast<std::size_t>(i - 1)].text += "\r\n";
      }
      token.text.clear();
    }
  }
  single_ = false;
  ResetLevel();
  extra_ = 0;
  i_ = 0;
  out_.reserve(65535);

  while (i_ < Count()) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    const std::string& up = Up(i_);
    if (kind == TokenKind::kBlankLines) {
      EmitToken(i_++);
      continue;
    }
    if (kind == TokenKind::kBlank) {
      // The line break in front of a comment; one already there is enough.
      if (!AtLineStart() && !out_.empty()) {
        EmitToken(i_);
      }
      ++i_;
      continue;
    }
    if (kind == TokenKind::kKeyword) {
      if (up == "CREATE" || up == "ALTER") {
        ResetLevel();
        extra_ = 0;
        if (TryFormatRoutine() && i_ != start) {
          continue;
        }
      } else if (up == "BEGIN") {
        FormatBlock();
      } else if (up == "END") {
        Dedent(o_.General.BlockIndent, false);
      } else if (up == "AS" && (NextIsKw(i_, "DECLARE") || NextIsKw(i_, "BEGIN"))) {
        FormatAsSection();
      } else if (up == "EXECUTE" && IsKw(NthKeywordAfter(i_, 1), "BLOCK")) {
        FormatExecuteBlock();
      } else if (const int statement = StatementKind(i_); statement >= 4 && statement <= 15) {
        FormatBlock();
      }
      if (i_ != start) {
        continue;
      }
    }
    WriteGeneric(true);
  }

  // Spaces written after the last token lead nowhere.
  while (out_.size() > protected_end_ && out_.back() == ' ') {
    out_.pop_back();
  }
  std::string result = std::move(out_);
  if (o_.General.StartSingleLineCommentsFromFirstColumn && !result.empty() && result.back() != '\n' &&
      !(last_token_ >= 0 && IsOpenQuoted(tokens_[static_cast<std::size_t>(last_token_)]) &&
        protected_end_ == result.size())) {
    result += "\r\n";
  }
  return result;
}

}  // namespace qvs

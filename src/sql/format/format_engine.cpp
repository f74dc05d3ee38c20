// The formatter's pipeline, output buffer, indent state, shared spacing and break rules and the
// top-level loop.
#include "sql/format/format_engine.h"

#include <algorithm>
#include <array>

#include "base/ascii_case.h"
#include "sql/format/format_words.h"

namespace qvs {

FormatEngine::FormatEngine(SqlTokens& tokens, const TcfOptions& options, const KeywordSet& keywords,
                           int base_indent)
    : FormatTokenView(tokens), o_(options), keywords_(keywords), base_(base_indent) {}

// ---------------------------------------------------------------- token position

// Comments where a rule expects none are written where they stand rather than dropped, so that no
// user text is lost; blanks and empty-line markers there are dropped.
void FormatEngine::SkipInsignificant() {
  while (Inside(i_) && IsInsignificant(Kind(i_))) {
    if (IsComment(Kind(i_))) {
      if (!AtLineStart() && !out_.empty() && LastChar() != ' ') {
        Emit(" ");
      }
      EmitToken(i_);
      if (Kind(i_) == SqlTokenKind::kLineComment) {
        LineBreak();
      } else if (!AtLineStart()) {
        Emit(" ");
      }
    }
    ++i_;
  }
}

// ---------------------------------------------------------------- output

bool FormatEngine::PassBlank() {
  if (Kind(i_) == SqlTokenKind::kBlank) {
    ++i_;
    return true;
  }
  if (Kind(i_) == SqlTokenKind::kBlankLines) {
    EmitToken(i_++);
    return true;
  }
  return false;
}

bool FormatEngine::AtStatementEnd(int depth) const {
  return Kind(i_) == SqlTokenKind::kSemicolon || (Kind(i_) == SqlTokenKind::kCloseBracket && depth == 0);
}

void FormatEngine::TrackDepth(int& depth) const {
  if (Kind(i_) == SqlTokenKind::kOpenBracket) {
    ++depth;
  } else if (Kind(i_) == SqlTokenKind::kCloseBracket) {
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
  const SqlTokenKind kind = Kind(i);
  switch (kind) {
    case SqlTokenKind::kMinus: {
      // A sign after an operator or keyword stays glued to its operand; a subtraction does not.
      const int prev = PrevSig(i);
      const bool after_operator = IsKeyword(prev) || OneOf(Text(prev), kOperatorSigns);
      if (!after_operator || OneOf(Up(prev), kDateConstants)) {
        Spaces(spaces);
      }
      return;
    }
    case SqlTokenKind::kComma: {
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
    case SqlTokenKind::kBlockComment:
      if (!AtLineStart()) {
        Spaces(spaces);
      }
      return;
    case SqlTokenKind::kLineComment:
      NewLine();
      return;
    case SqlTokenKind::kSemicolon:
      // A comment that stays on the statement's line is set off from it.
      if (IsComment(Kind(Kind(i + 1) == SqlTokenKind::kBlank ? i + 2 : i + 1)) && !AtLineStart()) {
        Spaces(spaces);
      }
      return;
    case SqlTokenKind::kOpenBracket:
    case SqlTokenKind::kColon:
    case SqlTokenKind::kDot:
    case SqlTokenKind::kBlank:
    case SqlTokenKind::kBlankLines:
      return;
    default:
      break;
  }
  // The very next token decides, so a comment in between keeps its space; blanks and markers that
  // a formatter may drop do not count.
  int after = i + 1;
  while (Kind(after) == SqlTokenKind::kBlank || Kind(after) == SqlTokenKind::kBlankLines) {
    ++after;
  }
  const SqlTokenKind next = Kind(after);
  if (next == SqlTokenKind::kCloseBracket || next == SqlTokenKind::kComma ||
      next == SqlTokenKind::kSemicolon || next == SqlTokenKind::kDot) {
    return;
  }
  if (next == SqlTokenKind::kOpenBracket && o_.General.NoSpaceBetweenProcNameAndBracket) {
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
  const SqlTokenKind kind = Kind(i);
  const std::string& up = Up(i);
  const int block_indent = o_.General.BlockIndent;
  if (kind == SqlTokenKind::kSemicolon) {
    if (single_) {
      Dedent(block_indent, true);
      single_ = false;
    }
    extra_ = 0;
  }
  bool breaks = kind == SqlTokenKind::kSemicolon || kind == SqlTokenKind::kLineComment;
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
  // A marker that follows counts this break as its first line break when it is written, and a rule
  // that drops the marker still gets the break.
  LineBreak();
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
  // A marker that was written has broken the line already; one that a rule dropped has not.
  if (Kind(i - 1) == SqlTokenKind::kBlankLines && OnEmptyLine()) {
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
    breaks = in_package_;
  }
  if (breaks) {
    LineBreak();
  }
  return breaks;
}

namespace {

// The statement forms by their first keyword; UPDATE, IN and ELSE need a look further.
constexpr std::array<std::pair<std::string_view, FormatStatement>, 12> kStatementWords{{
    {"SELECT", FormatStatement::kSelect},
    {"INSERT", FormatStatement::kInsert},
    {"DELETE", FormatStatement::kDelete},
    {"FOR", FormatStatement::kFor},
    {"IF", FormatStatement::kIf},
    {"ELSE", FormatStatement::kIf},
    {"WHILE", FormatStatement::kWhile},
    {"EXECUTE", FormatStatement::kExecute},
    {"WHEN", FormatStatement::kWhen},
    {"WITH", FormatStatement::kWith},
    {"MERGE", FormatStatement::kMerge},
    {"FETCH", FormatStatement::kFetch},
}};

}  // namespace

FormatStatement FormatEngine::StatementAt(int i) const {
  if (!IsKeyword(i)) {
    return FormatStatement::kNone;
  }
  const std::string& up = Up(i);
  if (up == "UPDATE") {
    // UPDATE OR INSERT is an INSERT; UPDATE OR anything else no statement.
    if (!NextIsKw(i, "OR")) {
      return FormatStatement::kUpdate;
    }
    return NextIsKw(NextSig(i), "INSERT") ? FormatStatement::kInsert : FormatStatement::kNone;
  }
  if (up == "IN") {
    return NextIsKw(i, "AUTONOMOUS") ? FormatStatement::kInAutonomousTransaction : FormatStatement::kNone;
  }
  for (const auto& [word, statement] : kStatementWords) {
    if (word == up) {
      return statement;
    }
  }
  return FormatStatement::kNone;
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
    dml_.FormatSelect(column_);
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
    const SqlTokenKind kind = Kind(i);
    const SqlTokenKind next = Kind(NextSig(i));
    if (!AtLineStart() && kind != SqlTokenKind::kOpenBracket && kind != SqlTokenKind::kColon &&
        next != SqlTokenKind::kCloseBracket && next != SqlTokenKind::kComma &&
        next != SqlTokenKind::kSemicolon) {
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
  switch (StatementAt(i_)) {
    case FormatStatement::kSelect:
      dml_.FormatSelect(0);
      break;
    case FormatStatement::kInsert:
      dml_.FormatInsert(false);
      break;
    case FormatStatement::kUpdate:
      dml_.FormatUpdate(false);
      break;
    case FormatStatement::kDelete:
      dml_.FormatDelete();
      break;
    case FormatStatement::kFor:
      psql_.FormatFor();
      break;
    case FormatStatement::kIf:
      psql_.FormatIf();
      break;
    case FormatStatement::kWhile:
      psql_.FormatDoLoop(o_.While);
      break;
    case FormatStatement::kExecute:
      psql_.FormatExecute();
      break;
    case FormatStatement::kWhen:
      psql_.FormatDoLoop(o_.When);
      break;
    case FormatStatement::kWith:
      dml_.FormatWith(0);
      break;
    case FormatStatement::kMerge:
      dml_.FormatMerge();
      break;
    case FormatStatement::kFetch:
      psql_.FormatFetch();
      break;
    case FormatStatement::kInAutonomousTransaction:
      psql_.FormatDoLoop(o_.InAutonomousTransaction);
      break;
    case FormatStatement::kNone:
      return false;
  }
  return i_ != start;
}

// ---------------------------------------------------------------- pipeline

// A comment after an empty-line marker starts a line too, but the cutter gives it no line break of
// its own. Rules that drop markers (parameter lists, places that expect no comment) would then
// write it on the line before, and the next run would lay it out differently.
void FormatEngine::MarkCommentsAfterMarkers() {
  SqlTokens marked;
  marked.reserve(tokens_.size());
  for (SqlToken& token : tokens_) {
    if (IsComment(token.kind) && !marked.empty() && marked.back().kind == SqlTokenKind::kBlankLines) {
      marked.push_back({"\r\n", SqlTokenKind::kBlank});
    }
    marked.push_back(std::move(token));
  }
  tokens_ = std::move(marked);
}

// Keywords marked and every word in its case; the blanks around comments cut to what the layout keeps.
void FormatEngine::PrepareTokens() {
  MarkCommentsAfterMarkers();
  upper_.reserve(tokens_.size());
  std::size_t text_size = 0;
  for (SqlToken& token : tokens_) {
    text_size += token.text.size();
    upper_.push_back(base::AsciiUpper(token.text));
    if (token.kind == SqlTokenKind::kWord && keywords_.contains(upper_.back())) {
      token.kind = SqlTokenKind::kKeyword;
    }
    const int char_case = token.kind == SqlTokenKind::kWord      ? o_.General.IdentCharCase
                          : token.kind == SqlTokenKind::kKeyword ? o_.General.KeywordCharCase
                                                                 : 0;
    if ((char_case & 0xFF) == static_cast<int>(CharCase::kUpper)) {
      token.text = upper_.back();
    } else if ((char_case & 0xFF) != static_cast<int>(CharCase::kUnchanged)) {
      token.text = ApplyCharCase(token.text, char_case);
    }
  }
  // Indents and line breaks come on top of the text; a piece rarely needs more than twice its size.
  out_.reserve(2 * text_size + 256);
  // A comment that starts a line keeps exactly one line break before it; the blank after a block
  // comment only survives as a line break appended to the comment.
  for (int i = 0; i < Count(); ++i) {
    SqlToken& token = tokens_[static_cast<std::size_t>(i)];
    if (token.kind != SqlTokenKind::kBlank) {
      continue;
    }
    const bool has_break = token.text.find_first_of("\r\n") != std::string::npos;
    if (has_break && IsComment(Kind(i + 1))) {
      token.text = "\r\n";
    } else if (has_break && Kind(i - 1) == SqlTokenKind::kBlockComment) {
      const auto breaks = std::max(std::count(token.text.begin(), token.text.end(), '\r'),
                                   std::count(token.text.begin(), token.text.end(), '\n'));
      if (breaks > 1) {
        tokens_[static_cast<std::size_t>(i - 1)].text += "\r\n";
      }
      token.text.clear();
    }
  }
}

std::string FormatEngine::Run() {
  in_package_ = false;
  PrepareTokens();
  single_ = false;
  ResetLevel();
  extra_ = 0;
  i_ = 0;

  while (i_ < Count()) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    const std::string& up = Up(i_);
    if (kind == SqlTokenKind::kBlankLines) {
      EmitToken(i_++);
      continue;
    }
    if (kind == SqlTokenKind::kBlank) {
      // The line break in front of a comment; one already there is enough.
      if (!AtLineStart() && !out_.empty()) {
        EmitToken(i_);
      }
      ++i_;
      continue;
    }
    if (kind == SqlTokenKind::kKeyword) {
      if (up == "CREATE" || up == "ALTER") {
        ResetLevel();
        extra_ = 0;
        if (psql_.TryFormatRoutine() && i_ != start) {
          continue;
        }
      } else if (up == "BEGIN") {
        psql_.FormatBlock();
      } else if (up == "END") {
        Dedent(o_.General.BlockIndent, false);
      } else if (up == "AS" && (NextIsKw(i_, "DECLARE") || NextIsKw(i_, "BEGIN"))) {
        psql_.FormatAsSection();
      } else if (up == "EXECUTE" && IsKw(NthKeywordAfter(i_, 1), "BLOCK")) {
        psql_.FormatExecuteBlock();
      } else if (const FormatStatement statement = StatementAt(i_);
                 statement != FormatStatement::kNone &&
                 statement != FormatStatement::kInAutonomousTransaction) {
        psql_.FormatBlock();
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

// The formatter's pipeline, writing tokens, shared spacing and break rules and the top-level loop.
#include "sql/format/format_engine.h"

#include <algorithm>
#include <array>

#include "base/text/ascii_case.h"
#include "sql/format/format_words.h"

namespace qvs {

FormatEngine::FormatEngine(SqlTokens& tokens, const TcfOptions& options, const KeywordSet& keywords,
                           int base_indent)
    : o_(options), keywords_(keywords), cursor_(tokens) {
  indent_.base = base_indent;
}

// ---------------------------------------------------------------- token position

// Comments where a rule expects none are written where they stand rather than dropped, so that no
// user text is lost; blanks and empty-line markers there are dropped.
void FormatEngine::SkipInsignificant() {
  while (cursor_.AtToken() && IsInsignificant(cursor_.Kind())) {
    if (IsComment(cursor_.Kind())) {
      if (!output_.AtLineStart() && !output_.Empty() && output_.LastChar() != ' ') {
        output_.Emit(" ");
      }
      EmitToken(cursor_.Pos());
      if (cursor_.Kind() == SqlTokenKind::kLineComment) {
        output_.LineBreak();
      } else if (!output_.AtLineStart()) {
        output_.Emit(" ");
      }
    }
    cursor_.Advance();
  }
}

bool FormatEngine::PassBlank() {
  if (cursor_.Kind() == SqlTokenKind::kBlank) {
    cursor_.Advance();
    return true;
  }
  if (cursor_.Kind() == SqlTokenKind::kBlankLines) {
    EmitToken(cursor_.Take());
    return true;
  }
  return false;
}

bool FormatEngine::AtStatementEnd(int depth) const {
  return cursor_.Kind() == SqlTokenKind::kSemicolon ||
         (cursor_.Kind() == SqlTokenKind::kCloseBracket && depth == 0);
}

void FormatEngine::TrackDepth(int& depth) const {
  if (cursor_.Kind() == SqlTokenKind::kOpenBracket) {
    ++depth;
  } else if (cursor_.Kind() == SqlTokenKind::kCloseBracket) {
    --depth;
  }
}

// ---------------------------------------------------------------- writing tokens

void FormatEngine::EmitToken(int i) {
  output_.EmitToken(cursor_, i, o_.General.StartSingleLineCommentsFromFirstColumn);
}

void FormatEngine::NewLine() {
  if (output_.OnEmptyLine()) {
    return;
  }
  output_.Emit("\r\n");
  // A forced break must not add to a line break that follows in the source.
  const int next = cursor_.Pos() + 1;
  if (cursor_.Kind(next) == SqlTokenKind::kBlank && cursor_.Text(next) == "\r\n") {
    cursor_.Tokens()[static_cast<std::size_t>(next)].text.clear();
  }
}

void FormatEngine::BreakOrSpace() {
  if (output_.AtLineStart()) {
    return;
  }
  if (cursor_.Kind(cursor_.Pos() + 1) == SqlTokenKind::kLineComment) {
    output_.Emit(" ");
  } else {
    output_.Emit("\r\n");
  }
}

void FormatEngine::IndentLine(int x) {
  if (output_.AtLineStart()) {
    output_.Spaces(indent_.Total() + x);
  }
}

void FormatEngine::IndentLineNoExtra(int x) {
  if (output_.AtLineStart()) {
    output_.Spaces(indent_.base + indent_.level + x);
  }
}

// ---------------------------------------------------------------- shared rules

void FormatEngine::SpaceAfter(int i, int count) {
  const int spaces = count > 0 ? count : 1;
  const SqlTokenKind kind = cursor_.Kind(i);
  switch (kind) {
    case SqlTokenKind::kMinus: {
      // A sign after an operator or keyword stays glued to its operand; a subtraction does not.
      const int prev = cursor_.PrevSig(i);
      const bool after_operator = cursor_.IsKeyword(prev) || OneOf(cursor_.Text(prev), kOperatorSigns);
      if (!after_operator || OneOf(cursor_.Up(prev), kDateConstants)) {
        output_.Spaces(spaces);
      }
      return;
    }
    case SqlTokenKind::kComma: {
      if (!o_.General.SpaceAfterComma) {
        return;
      }
      if (o_.General.NoSpaceAfterCommaInDatatypes) {
        int type = i - 3;
        if (IsInsignificant(cursor_.Kind(type))) {
          type = cursor_.PrevSig(type);
        }
        if (cursor_.IsKw(type, "NUMERIC") || cursor_.IsKw(type, "DECIMAL")) {
          return;
        }
      }
      output_.Spaces(spaces);
      return;
    }
    case SqlTokenKind::kBlockComment:
      if (!output_.AtLineStart()) {
        output_.Spaces(spaces);
      }
      return;
    case SqlTokenKind::kLineComment:
      NewLine();
      return;
    case SqlTokenKind::kSemicolon:
      // A comment that stays on the statement's line is set off from it.
      if (IsComment(cursor_.Kind(cursor_.Kind(i + 1) == SqlTokenKind::kBlank ? i + 2 : i + 1)) &&
          !output_.AtLineStart()) {
        output_.Spaces(spaces);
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
  while (cursor_.Kind(after) == SqlTokenKind::kBlank || cursor_.Kind(after) == SqlTokenKind::kBlankLines) {
    ++after;
  }
  const SqlTokenKind next = cursor_.Kind(after);
  if (next == SqlTokenKind::kCloseBracket || next == SqlTokenKind::kComma ||
      next == SqlTokenKind::kSemicolon || next == SqlTokenKind::kDot) {
    return;
  }
  if (next == SqlTokenKind::kOpenBracket && o_.General.NoSpaceBetweenProcNameAndBracket) {
    if (cursor_.IsWordOrQuoted(i)) {
      const int prev = cursor_.PrevSig(i);
      if (cursor_.IsKw(prev, "INTO") || cursor_.IsKw(prev, "WITH") || cursor_.IsKw(prev, "RECURSIVE")) {
        output_.Spaces(spaces);
      }
    } else if (OneOf(cursor_.Up(i), kOperatorWords)) {
      output_.Spaces(spaces);
    }
    return;
  }
  output_.Spaces(spaces);
}

bool FormatEngine::BreakAfter(int i) {
  if (i >= cursor_.Count() - 1) {
    return false;
  }
  const SqlTokenKind kind = cursor_.Kind(i);
  const std::string& up = cursor_.Up(i);
  const int block_indent = o_.General.BlockIndent;
  if (kind == SqlTokenKind::kSemicolon) {
    if (indent_.single) {
      indent_.Dedent(block_indent, true);
      indent_.single = false;
    }
    indent_.extra = 0;
  }
  bool breaks = kind == SqlTokenKind::kSemicolon || kind == SqlTokenKind::kLineComment;
  if (cursor_.IsKeyword(i)) {
    const int next = cursor_.NextSig(i);
    if (TcfOptions::IsBlockWord(up) || up == "DO") {
      breaks = true;
    } else if (up == "AS") {
      breaks = cursor_.IsKw(next, "BEGIN") || cursor_.IsKw(next, "DECLARE");
    } else if (up == "FOR") {
      breaks =
          (cursor_.IsKw(next, "SELECT") || cursor_.IsKw(next, "EXECUTE") || cursor_.IsKw(next, "WITH")) &&
          o_.For.CRLFBeforeSELECT;
      indent_.extra += o_.For.SelectExecuteIndent;
    }
  }
  if (!breaks || IsComment(cursor_.Kind(i + 1))) {
    return false;
  }
  // A marker that follows counts this break as its first line break when it is written, and a rule
  // that drops the marker still gets the break.
  output_.LineBreak();
  if (up == "FOR" && cursor_.IsKeyword(i)) {
    indent_.level += block_indent;
  }
  if (cursor_.IsKeyword(i) && (up == "THEN" || up == "ELSE" || up == "DO") && !cursor_.NextIsKw(i, "BEGIN")) {
    indent_.level += block_indent;
    indent_.single = true;
  }
  return true;
}

bool FormatEngine::BreakBefore(int i) {
  // A marker that was written has broken the line already; one that a rule dropped has not.
  if (cursor_.Kind(i - 1) == SqlTokenKind::kBlankLines && output_.OnEmptyLine()) {
    return true;
  }
  if (!cursor_.IsKeyword(i)) {
    return false;
  }
  const std::string& up = cursor_.Up(i);
  bool breaks = false;
  if (up == "AS") {
    breaks = cursor_.NextIsKw(i, "BEGIN") || cursor_.NextIsKw(i, "DECLARE");
  } else if (up == "JOIN") {
    breaks = !OneOf(cursor_.Up(cursor_.PrevSig(i)), kJoinPrefixes) && o_.Select.CRLFBeforeJOIN;
  } else if (up == "CROSS") {
    breaks = o_.Select.CRLFBeforeJOIN;
  } else if (up == "DO") {
    breaks = true;
    indent_.extra -= o_.For.SelectExecuteIndent;
  } else if (up == "PROCEDURE" || up == "FUNCTION") {
    breaks = indent_.in_package;
  }
  if (breaks) {
    output_.LineBreak();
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
  if (!cursor_.IsKeyword(i)) {
    return FormatStatement::kNone;
  }
  const std::string& up = cursor_.Up(i);
  if (up == "UPDATE") {
    // UPDATE OR INSERT is an INSERT; UPDATE OR anything else no statement.
    if (!cursor_.NextIsKw(i, "OR")) {
      return FormatStatement::kUpdate;
    }
    return cursor_.NextIsKw(cursor_.NextSig(i), "INSERT") ? FormatStatement::kInsert : FormatStatement::kNone;
  }
  if (up == "IN") {
    return cursor_.NextIsKw(i, "AUTONOMOUS") ? FormatStatement::kInAutonomousTransaction
                                             : FormatStatement::kNone;
  }
  for (const auto& [word, statement] : kStatementWords) {
    if (word == up) {
      return statement;
    }
  }
  return FormatStatement::kNone;
}

bool FormatEngine::FormatSubConstruct(int column) {
  if (!cursor_.IsKeyword()) {
    return false;
  }
  const std::string& up = cursor_.Up();
  if (up != "CASE" && up != "IN" && up != "SELECT") {
    return false;
  }
  const int saved_extra = indent_.extra;
  indent_.extra = column >= 0 ? column : output_.Column() - indent_.base - indent_.level;
  if (up == "CASE") {
    FormatCase();
  } else if (up == "IN") {
    FormatInList();
  } else {
    dml_.FormatSelect(output_.Column());
  }
  indent_.extra = saved_extra;
  return true;
}

void FormatEngine::WriteGeneric(bool top_level) {
  const int i = cursor_.Pos();
  if (!output_.AtLineStart()) {
    BreakBefore(i);
  }
  IndentLine(0);
  EmitToken(i);
  BreakAfter(i);
  if (top_level) {
    const SqlTokenKind kind = cursor_.Kind(i);
    const SqlTokenKind next = cursor_.Kind(cursor_.NextSig(i));
    if (!output_.AtLineStart() && kind != SqlTokenKind::kOpenBracket && kind != SqlTokenKind::kColon &&
        next != SqlTokenKind::kCloseBracket && next != SqlTokenKind::kComma &&
        next != SqlTokenKind::kSemicolon) {
      output_.Emit(" ");
    }
  } else if (!output_.AtLineStart()) {
    SpaceAfter(i);
  }
  cursor_.Advance();
}

void FormatEngine::WriteCurrent(bool break_after) {
  EmitToken(cursor_.Pos());
  if (break_after) {
    NewLine();
  } else if (!output_.AtLineStart()) {
    SpaceAfter(cursor_.Pos());
  }
  cursor_.Advance();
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
  const int start = cursor_.Pos();
  switch (StatementAt(cursor_.Pos())) {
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
  return cursor_.Pos() != start;
}

// ---------------------------------------------------------------- pipeline

// A comment after an empty-line marker starts a line too, but the cutter gives it no line break of
// its own. Rules that drop markers (parameter lists, places that expect no comment) would then
// write it on the line before, and the next run would lay it out differently.
void FormatEngine::MarkCommentsAfterMarkers() {
  SqlTokens& tokens = cursor_.Tokens();
  SqlTokens marked;
  marked.reserve(tokens.size());
  for (SqlToken& token : tokens) {
    if (IsComment(token.kind) && !marked.empty() && marked.back().kind == SqlTokenKind::kBlankLines) {
      marked.push_back({"\r\n", SqlTokenKind::kBlank});
    }
    marked.push_back(std::move(token));
  }
  tokens = std::move(marked);
}

// Keywords marked and every word in its case; the blanks around comments cut to what the layout keeps.
void FormatEngine::PrepareTokens() {
  MarkCommentsAfterMarkers();
  SqlTokens& tokens = cursor_.Tokens();
  std::vector<std::string> upper;
  upper.reserve(tokens.size());
  std::size_t text_size = 0;
  for (SqlToken& token : tokens) {
    text_size += token.text.size();
    upper.push_back(base::AsciiUpper(token.text));
    if (token.kind == SqlTokenKind::kWord && keywords_.contains(upper.back())) {
      token.kind = SqlTokenKind::kKeyword;
    }
    const int char_case = token.kind == SqlTokenKind::kWord      ? o_.General.IdentCharCase
                          : token.kind == SqlTokenKind::kKeyword ? o_.General.KeywordCharCase
                                                                 : 0;
    if ((char_case & 0xFF) == static_cast<int>(CharCase::kUpper)) {
      token.text = upper.back();
    } else if ((char_case & 0xFF) != static_cast<int>(CharCase::kUnchanged)) {
      token.text = ApplyCharCase(token.text, char_case);
    }
  }
  // Indents and line breaks come on top of the text; a piece rarely needs more than twice its size.
  cursor_.SetUpper(std::move(upper));
  output_.Reserve(2 * text_size + 256);
  // A comment that starts a line keeps exactly one line break before it; the blank after a block
  // comment only survives as a line break appended to the comment.
  for (int i = 0; i < cursor_.Count(); ++i) {
    SqlToken& token = tokens[static_cast<std::size_t>(i)];
    if (token.kind != SqlTokenKind::kBlank) {
      continue;
    }
    const bool has_break = token.text.find_first_of("\r\n") != std::string::npos;
    if (has_break && IsComment(cursor_.Kind(i + 1))) {
      token.text = "\r\n";
    } else if (has_break && cursor_.Kind(i - 1) == SqlTokenKind::kBlockComment) {
      const auto breaks = std::max(std::count(token.text.begin(), token.text.end(), '\r'),
                                   std::count(token.text.begin(), token.text.end(), '\n'));
      if (breaks > 1) {
        tokens[static_cast<std::size_t>(i - 1)].text += "\r\n";
      }
      token.text.clear();
    }
  }
}

std::string FormatEngine::Run() {
  indent_.in_package = false;
  PrepareTokens();
  indent_.single = false;
  indent_.ResetLevel();
  indent_.extra = 0;
  cursor_.MoveTo(0);

  while (cursor_.Pos() < cursor_.Count()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    const std::string& up = cursor_.Up();
    if (kind == SqlTokenKind::kBlankLines) {
      EmitToken(cursor_.Take());
      continue;
    }
    if (kind == SqlTokenKind::kBlank) {
      // The line break in front of a comment; one already there is enough.
      if (!output_.AtLineStart() && !output_.Empty()) {
        EmitToken(cursor_.Pos());
      }
      cursor_.Advance();
      continue;
    }
    if (kind == SqlTokenKind::kKeyword) {
      if (up == "CREATE" || up == "ALTER") {
        indent_.ResetLevel();
        indent_.extra = 0;
        if (psql_.TryFormatRoutine() && cursor_.Pos() != start) {
          continue;
        }
      } else if (up == "BEGIN") {
        psql_.FormatBlock();
      } else if (up == "END") {
        indent_.Dedent(o_.General.BlockIndent, false);
      } else if (up == "AS" &&
                 (cursor_.NextIsKw(cursor_.Pos(), "DECLARE") || cursor_.NextIsKw(cursor_.Pos(), "BEGIN"))) {
        psql_.FormatAsSection();
      } else if (up == "EXECUTE" && cursor_.IsKw(cursor_.NthKeywordAfter(cursor_.Pos(), 1), "BLOCK")) {
        psql_.FormatExecuteBlock();
      } else if (const FormatStatement statement = StatementAt(cursor_.Pos());
                 statement != FormatStatement::kNone &&
                 statement != FormatStatement::kInAutonomousTransaction) {
        psql_.FormatBlock();
      }
      if (cursor_.Pos() != start) {
        continue;
      }
    }
    WriteGeneric(true);
  }

  return output_.Finish(cursor_, o_.General.StartSingleLineCommentsFromFirstColumn);
}

}  // namespace qvs

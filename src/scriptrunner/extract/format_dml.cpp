// DML statements and their clauses: SELECT, INSERT, UPDATE, DELETE, MERGE, WITH, INTO lists, CASE,
// IN lists and the conditions of WHERE, JOIN ... ON and MERGE ... ON.
#include <array>

#include "scriptrunner/extract/format_engine.h"

namespace qvs {
namespace {

constexpr std::array<std::string_view, 9> kConditionEnders = {"AS",   "DO",        "GROUP", "INTO", "ORDER",
                                                              "PLAN", "RETURNING", "THEN",  "UNION"};
constexpr std::array<std::string_view, 8> kJoinWords = {"WHERE", "LEFT",  "RIGHT", "FULL",
                                                        "OUTER", "INNER", "CROSS", "JOIN"};

template <std::size_t N>
bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  for (const std::string_view w : words) {
    if (w == word) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- wrapping

void FormatEngine::TakeWrapPoint(WrapPoint& point) const {
  point = {true, out_.size(), lines_};
}

void FormatEngine::WrapCheck(WrapPoint& point, int indent) {
  const int margin = o_.General.RightMargin;
  // Breaking at a point on an earlier line, or at the start of this one, would not shorten the
  // line and would only add an empty one.
  if (margin <= 0 || column_ < margin || !point.set || point.line != lines_ ||
      point.position <= line_start_ || out_.find_first_not_of(' ', line_start_) >= point.position) {
    return;
  }
  InsertAt("\r\n" + std::string(static_cast<std::size_t>(std::max(indent, 0)), ' '), point.position);
  lines_ += 1;
  point.set = false;
}

// A comment right after a list comma moves up behind it, so the break after the comma comes after
// the comment.
void FormatEngine::MoveCommentBehindComma() {
  int j = i_ + 1;
  if (Kind(j) == TokenKind::kBlank) {
    ++j;
  }
  // A block comment from the next line moves only when code follows it on that line; one that
  // already stands behind the comma stays there, whatever follows it.
  const bool movable = Kind(j) == TokenKind::kLineComment ||
                       (Kind(j) == TokenKind::kBlockComment && (j == i_ + 1 || Text(j).back() != '\n'));
  if (!movable) {
    return;
  }
  if (j != i_ + 1) {
    tokens_[static_cast<std::size_t>(i_ + 1)].text.clear();
  }
  if (LastChar() != ' ') {
    Emit(" ");
  }
  EmitToken(j);
  i_ = j;
}

// ---------------------------------------------------------------- SELECT

int FormatEngine::FindSelectListStart(int select) const {
  int j = NextSig(select);
  while (IsKw(j, "FIRST") || IsKw(j, "SKIP")) {
    j = NextSig(j);
    if (Kind(j) == TokenKind::kOpenBracket) {
      int depth = 0;
      for (; j < Count(); ++j) {
        if (Kind(j) == TokenKind::kOpenBracket) {
          ++depth;
        } else if (Kind(j) == TokenKind::kCloseBracket && --depth == 0) {
          break;
        }
      }
    }
    j = NextSig(j);
  }
  if (IsKw(j, "ALL") || IsKw(j, "DISTINCT")) {
    j = NextSig(j);
  }
  return j;
}

void FormatEngine::FormatSelect(int column) {
  const TcfSelectOptions& opt = o_.Select;
  const int saved_level = level_;
  const int saved_extra = extra_;
  if (column != 0) {
    level_ = column - base_;
  }
  int state = 2;
  int depth = 0;
  bool case_column = false;
  int align = 0;
  WrapPoint wrap;
  const int list_start = FindSelectListStart(i_);

  const auto clause_indent = [&] {
    const auto pair = [](bool before, int before_indent, bool after, int items) {
      return (before ? before_indent : 0) + (after ? items : 0);
    };
    switch (state) {
      case 5:
        return pair(opt.CRLFBeforeFROM, opt.IndentBeforeFROM, opt.CRLFAfterFROM, opt.IndentBeforeFROMItems);
      case 6:
        return pair(opt.CRLFBeforeJOIN, opt.IndentBeforeJOIN, opt.CRLFAfterJOIN, opt.IndentBeforeJOINItems);
      case 7:
        return pair(opt.CRLFBeforeWHERE, opt.IndentBeforeWHERE, opt.CRLFAfterWHERE,
                    opt.IndentBeforeWHEREItems);
      case 8:
      case 18:
        return pair(opt.CRLFBeforeGROUP_BY, opt.IndentBeforeGROUP_BY, opt.CRLFAfterGROUP_BY,
                    opt.IndentBeforeGROUP_BYItems);
      case 9:
      case 17:
        return pair(opt.CRLFBeforeORDER_BY, opt.IndentBeforeORDER_BY, opt.CRLFAfterORDER_BY,
                    opt.IndentBeforeORDER_BYItems);
      case 10:
        return pair(opt.CRLFBeforeHAVING, opt.IndentBeforeHAVING, opt.CRLFAfterHAVING,
                    opt.IndentBeforeHAVINGItems);
      case 12:
        return pair(opt.CRLFBeforePLAN, opt.IndentBeforePLAN, opt.CRLFAfterPLAN, opt.IndentBeforePLANItems);
      case 14:
        return opt.CRLFBeforeROWS ? opt.IndentBeforeROWS : 0;
      default:
        return 0;
    }
  };
  const auto item_indent = [&] {
    switch (state) {
      case 3:
        return opt.CRLFBeforeColumnsList ? opt.IndentBeforeColumn : align;
      case 4:
        return opt.CRLFBeforeColumnsList ? 5 : align;
      case 17:
        return opt.CRLFAfterORDER_BY ? 0 : opt.IndentBeforeORDER_BYItems;
      case 18:
        return opt.CRLFAfterGROUP_BY ? 0 : opt.IndentBeforeGROUP_BYItems;
      default:
        return 0;
    }
  };
  const auto line_indent = [&] { return clause_indent() + item_indent(); };
  // A clause keyword on a line of its own (when `before`) at `indent`, then a break or a space.
  const auto clause_keyword = [&](int new_state, bool before, int indent, bool after) {
    state = new_state;
    if (before) {
      NewLine();
    }
    WriteTokenNoExtra(AtLineStart() ? indent : 0, after);
  };

  WriteTokenNoExtra(0);
  while (Inside(i_)) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == TokenKind::kSemicolon) {
      break;
    }
    if (i_ >= list_start && state == 2) {
      state = 3;
      if (opt.CRLFBeforeColumnsList) {
        NewLine();
        IndentLineNoExtra(opt.IndentBeforeColumn);
      }
      align = column_ - base_ - level_;
    }
    if (kind == TokenKind::kOpenBracket) {
      ++depth;
      WriteTokenNoExtra(line_indent());
      continue;
    }
    if (kind == TokenKind::kCloseBracket) {
      if (depth == 0) {
        break;
      }
      --depth;
      WriteTokenNoExtra(line_indent());
      continue;
    }
    if (kind == TokenKind::kComma) {
      if (case_column && depth == 0 && state == 3) {
        WriteTokenNoExtra(line_indent(), true);
      } else if (depth == 0 && ((state == 3 && opt.OneColumnInLine && opt.CRLFBeforeCommaInColumnList) ||
                                ((state == 17 || state == 18) && opt.OneOrderByItemInLine &&
                                 opt.CRLFBeforeCommaInOrderByList))) {
        NewLine();
        WriteTokenNoExtra(line_indent() - 2);
      } else if (depth == 0 && ((state == 3 && opt.OneColumnInLine) ||
                                ((state == 17 || state == 18) && opt.OneOrderByItemInLine))) {
        IndentLineNoExtra(line_indent());
        EmitToken(i_);
        MoveCommentBehindComma();
        NewLine();
        ++i_;
      } else {
        if ((state == 3 || state == 4) && depth == 0 && !opt.OneColumnInLine) {
          WrapCheck(wrap, base_ + level_ + line_indent());
        }
        const bool bracket_follows =
            state == 3 && Kind(NextSig(i_)) == TokenKind::kOpenBracket && !CommentFollowsOnSameLine(i_ + 1);
        WriteTokenNoExtra(line_indent(), bracket_follows);
        if (depth == 0) {
          TakeWrapPoint(wrap);
        }
      }
      case_column = false;
      continue;
    }
    if (kind != TokenKind::kKeyword) {
      WriteTokenNoExtra(line_indent());
      continue;
    }

    const std::string& up = Up(i_);
    const int next = NextSig(i_);
    if (up == "FROM" && depth == 0) {
      if (!opt.OneColumnInLine) {
        WrapCheck(wrap, base_ + level_ + line_indent());
      }
      clause_keyword(5, opt.CRLFBeforeFROM, opt.IndentBeforeFROM, opt.CRLFAfterFROM);
    } else if ((up == "JOIN" || up == "LEFT" || up == "RIGHT" || up == "INNER" || up == "OUTER" ||
                up == "CROSS" || up == "FULL") &&
               Kind(next) != TokenKind::kOpenBracket) {
      state = 6;
      FormatCondition(ConditionKind::kJoin, {opt.CRLFBeforeJOIN, opt.CRLFAfterJOIN, opt.IndentBeforeJOINItems,
                                             opt.IndentBeforeJOIN});
    } else if (up == "WHERE") {
      state = 7;
      FormatCondition(ConditionKind::kWhere, {opt.CRLFBeforeWHERE, opt.CRLFAfterWHERE,
                                              opt.IndentBeforeWHEREItems, opt.IndentBeforeWHERE});
    } else if (up == "ORDER" && depth == 0) {
      clause_keyword(9, opt.CRLFBeforeORDER_BY, opt.IndentBeforeORDER_BY, false);
    } else if (up == "GROUP") {
      clause_keyword(8, opt.CRLFBeforeGROUP_BY, opt.IndentBeforeGROUP_BY, false);
    } else if (up == "BY" && (state == 8 || state == 9)) {
      const bool group = state == 8;
      WriteTokenNoExtra(line_indent(), group ? opt.CRLFAfterGROUP_BY : opt.CRLFAfterORDER_BY);
      state = group ? 18 : 17;
    } else if (up == "HAVING") {
      clause_keyword(10, opt.CRLFBeforeHAVING, opt.IndentBeforeHAVING, opt.CRLFAfterHAVING);
    } else if (up == "UNION") {
      clause_keyword(11, opt.CRLFBeforeUNION, 0, opt.CRLFAfterUNION && !IsKw(next, "ALL"));
    } else if (up == "ALL" && state == 11) {
      WriteTokenNoExtra(0, opt.CRLFAfterUNION);
    } else if (up == "PLAN") {
      clause_keyword(12, opt.CRLFBeforePLAN, opt.IndentBeforePLAN, opt.CRLFAfterPLAN);
    } else if (up == "ROWS" && state != 15 && state != 16) {
      clause_keyword(14, opt.CRLFBeforeROWS, opt.IndentBeforeROWS, false);
    } else if (up == "OFFSET") {
      clause_keyword(15, opt.CRLFBeforeOFFSET, opt.IndentBeforeOFFSET, false);
    } else if (up == "FETCH") {
      clause_keyword(16, opt.CRLFBeforeFETCH, opt.IndentBeforeFETCH, false);
    } else if (up == "INTO") {
      state = 13;
      FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, opt.CRLFBeforeCommaInVarsList,
                      opt.IndentBeforeINTOItems, opt.IndentBeforeINTO, opt.OneVariableInLine});
      state = 4;
      align = opt.CRLFAfterINTO ? 0 : align;
    } else if (up == "DO" || up == "RETURNING") {
      break;
    } else if (up == "SELECT" && state != 2) {
      IndentLineNoExtra(line_indent());
      FormatSubConstruct();
    } else if (up == "CASE" && state == 3) {
      if (i_ != list_start) {
        NewLine();
      }
      IndentLineNoExtra(line_indent());
      case_column = true;
      FormatSubConstruct();
    } else {
      IndentLineNoExtra(line_indent());
      if (!FormatSubConstruct()) {
        WriteTokenNoExtra(0);
      }
    }
    if (i_ == start) {
      WriteTokenNoExtra(line_indent());
    }
  }
  level_ = saved_level;
  extra_ = saved_extra;
}

// ---------------------------------------------------------------- INTO lists

void FormatEngine::FormatIntoList(const IntoList& into) {
  if (into.crlf_before) {
    NewLine();
  }
  IndentLine(into.keyword_indent);
  EmitToken(i_);
  if (into.crlf_after) {
    LineBreak();
  } else {
    SpaceAfter(i_);
  }
  ++i_;
  const int items = into.keyword_indent + (into.crlf_after ? into.items_indent : 5);
  WrapPoint wrap;
  while (Inside(i_)) {
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    const bool belongs = kind == TokenKind::kWord || kind == TokenKind::kQuotedIdent ||
                         kind == TokenKind::kColon || kind == TokenKind::kDot || IsKw(i_, "NEW") ||
                         IsKw(i_, "OLD") || IsComment(kind);
    if (kind == TokenKind::kComma) {
      if (into.one_item_in_line && into.crlf_before_comma) {
        NewLine();
        WriteToken(items - 2);
      } else if (into.one_item_in_line) {
        IndentLine(items);
        EmitToken(i_);
        MoveCommentBehindComma();
        LineBreak();
        ++i_;
      } else {
        WrapCheck(wrap, base_ + level_ + extra_ + items);
        WriteToken(items);
        TakeWrapPoint(wrap);
      }
      continue;
    }
    if (!belongs) {
      WrapCheck(wrap, base_ + level_ + extra_ + items);
      return;
    }
    WriteToken(items);
  }
}

// ---------------------------------------------------------------- conditions

void FormatEngine::FormatCondition(ConditionKind which, const Condition& c) {
  const TcfConditionOptions* logic = which == ConditionKind::kWhere ? &o_.Where : &o_.MergeOn;
  const TcfJoinOnOptions& join = o_.JoinOn;
  const bool and_before = which == ConditionKind::kJoin ? join.CRLFBeforeAND : logic->CRLFBeforeAND;
  const bool and_after = which == ConditionKind::kJoin ? join.CRLFAfterAND : logic->CRLFAfterAND;
  const bool or_before = which == ConditionKind::kJoin ? join.CRLFBeforeOR : logic->CRLFBeforeOR;
  const bool or_after = which == ConditionKind::kJoin ? join.CRLFAfterOR : logic->CRLFAfterOR;
  const int and_indent = which == ConditionKind::kJoin ? join.IndentBeforeAND : logic->IndentBeforeAND;
  const int or_indent = which == ConditionKind::kJoin ? join.IndentBeforeOR : logic->IndentBeforeOR;

  int indent = c.keyword_indent;
  if (which == ConditionKind::kJoin && c.crlf_before) {
    NewLine();
  }
  // The clause keyword: WHERE, the first JOIN (after LEFT OUTER and the like), or MERGE's ON.
  const auto after_keyword = [&] {
    if (c.crlf_after) {
      NewLine();
    }
    indent = c.crlf_after ? c.items_indent + c.keyword_indent
                          : c.keyword_indent + (which == ConditionKind::kMergeOn ? 3 : 6);
  };
  bool keyword_done = false;
  if (which != ConditionKind::kJoin) {
    if (which == ConditionKind::kWhere && c.crlf_before) {
      NewLine();
    }
    IndentLineNoExtra(indent);
    EmitToken(i_);
    if (!c.crlf_after) {
      SpaceAfter(i_);
    }
    ++i_;
    after_keyword();
    keyword_done = true;
  }
  int depth = 0;
  bool between = false;
  while (Inside(i_)) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == TokenKind::kSemicolon) {
      return;
    }
    if (kind == TokenKind::kCloseBracket && depth == 0) {
      return;
    }
    const std::string& up = Up(i_);
    if (IsKeyword(i_) && depth == 0 && keyword_done) {
      const bool function_call =
          (up == "LEFT" || up == "RIGHT") && Kind(NextSig(i_)) == TokenKind::kOpenBracket;
      const bool ends = OneOf(up, kConditionEnders) ||
                        (which != ConditionKind::kWhere &&
                         (OneOf(up, kJoinWords) || (which == ConditionKind::kMergeOn && up == "WHEN")));
      if (ends && !function_call) {
        return;
      }
    }
    TrackDepth(depth);
    if (!keyword_done && IsKw(i_, "JOIN")) {
      IndentLineNoExtra(indent);
      EmitToken(i_);
      if (!c.crlf_after) {
        SpaceAfter(i_);
      }
      ++i_;
      after_keyword();
      keyword_done = true;
      continue;
    }
    if (IsKw(i_, "BETWEEN")) {
      between = true;
    }
    if ((up == "AND" || up == "OR") && IsKeyword(i_) && !(up == "AND" && between)) {
      const bool is_and = up == "AND";
      int line = indent;
      if (is_and ? and_before : or_before) {
        NewLine();
        line += is_and ? and_indent : or_indent;
      }
      IndentLineNoExtra(line);
      EmitToken(i_);
      const bool after = is_and ? and_after : or_after;
      const bool comment_next =
          which == ConditionKind::kWhere ? Kind(i_ + 1) == TokenKind::kLineComment : false;
      if (after && !comment_next) {
        NewLine();
      } else if (!AtLineStart()) {
        SpaceAfter(i_);
      }
      ++i_;
      continue;
    }
    if (up == "AND" && IsKeyword(i_)) {
      between = false;
    }
    if (which == ConditionKind::kJoin && IsKw(i_, "ON")) {
      int line = indent;
      if (join.CRLFBeforeON) {
        NewLine();
        line += join.IndentBeforeON;
      }
      WriteTokenNoExtra(line, join.CRLFAfterON);
      continue;
    }
    if (IsKeyword(i_)) {
      IndentLineNoExtra(indent);
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteTokenNoExtra(indent);
  }
}

// ---------------------------------------------------------------- CASE and IN

void FormatEngine::FormatCase() {
  const TcfCaseOptions& opt = o_.Case;
  const int after_then = (opt.CRLFBeforeWHEN ? opt.IndentBeforeWHEN : 0) +
                         (opt.CRLFBeforeTHEN ? opt.IndentBeforeTHEN : 0) +
                         (opt.CRLFAfterTHEN ? opt.IndentBeforeTHENExpression : 0);
  int indent = opt.IndentBeforeWHEN;
  int depth = 0;
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    TrackDepth(depth);
    if (depth == 0 && IsKw(i_, "WHEN")) {
      if (opt.CRLFBeforeWHEN) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeWHEN : 0);
      indent = opt.IndentBeforeWHEN;
      continue;
    }
    if (depth == 0 && IsKw(i_, "THEN")) {
      if (opt.CRLFBeforeTHEN) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeTHEN : 0, opt.CRLFAfterTHEN);
      indent = after_then;
      continue;
    }
    if (depth == 0 && IsKw(i_, "ELSE")) {
      if (opt.CRLFBeforeELSE) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeELSE : 0);
      indent = after_then;
      continue;
    }
    if (depth == 0 && IsKw(i_, "END")) {
      if (opt.CRLFBeforeEND) {
        NewLine();
      }
      WriteToken(0);
      return;
    }
    if (IsKw(i_, "CASE") || IsKw(i_, "SELECT") || (depth > 0 && IsKeyword(i_))) {
      IndentLine(indent);
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteToken(indent);
  }
}

void FormatEngine::FormatInList() {
  const TcfInOptions& opt = o_.In;
  int depth = 0;
  int commas = 0;
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == TokenKind::kSemicolon) {
      return;
    }
    if (kind == TokenKind::kOpenBracket && depth == 0) {
      if (opt.CRLFBeforeOpenBracket) {
        NewLine();
      }
      depth = 1;
      WriteToken(AtLineStart() ? opt.IndentBeforeOpenBracket : 0, opt.CRLFAfterOpenBracket);
      continue;
    }
    if (kind == TokenKind::kCloseBracket) {
      if (depth == 0) {
        return;
      }
      if (--depth == 0) {
        if (opt.CRLFBeforeCloseBracket) {
          NewLine();
        }
        WriteToken(AtLineStart() ? opt.IndentBeforeCloseBracket : 0, opt.CRLFAfterCloseBracket);
        return;
      }
      WriteToken(opt.IndentBeforeValuesLine);
      continue;
    }
    if (kind == TokenKind::kOpenBracket) {
      ++depth;
    }
    if (kind == TokenKind::kComma && depth == 1) {
      ++commas;
      WriteToken(opt.IndentBeforeValuesLine, opt.ItemsInLine > 0 && commas % opt.ItemsInLine == 0);
      continue;
    }
    if (IsKeyword(i_) && !IsKw(i_, "IN")) {
      IndentLine(opt.IndentBeforeValuesLine);
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteToken(opt.IndentBeforeValuesLine);
    if (depth == 0 && start != 0 && !IsKw(start, "IN")) {
      return;
    }
  }
}

// ---------------------------------------------------------------- INSERT, UPDATE, DELETE, MERGE

void FormatEngine::FormatInsert(bool in_merge) {
  const TcfInsertOptions& opt = o_.Insert;
  enum { kStart = 0, kColumns = 1, kValues = 2, kMatching = 4, kReturning = 5 };
  int state = kStart;
  int depth = 0;
  int intos = 0;
  int clause_column = 0;
  WrapPoint wrap;
  const auto align = [&] { return clause_column - (base_ + level_ + extra_); };
  const auto clause_indent = [&] {
    switch (state) {
      case kColumns:
        return opt.CRLFBeforeListOfInsertedColumns ? opt.ColumnValueIndent : align();
      case kValues:
        return (opt.CRLFBeforeVALUES ? opt.IndentBeforeVALUES : 0) +
               (opt.CRLFAfterVALUES ? opt.IndentBeforeVALUESItems : align());
      case kMatching:
        return (opt.CRLFBeforeMATCHING ? opt.IndentBeforeMATCHING : 0) +
               (opt.CRLFAfterMatching ? opt.IndentBeforeMATCHINGColumns : align());
      case kReturning:
        return (opt.CRLFBeforeRETURNING ? opt.IndentBeforeRETURNING : 0) +
               (opt.CRLFAfterRETURNING ? opt.IndentBeforeRETURNINGColumns : align());
      default:
        return 0;
    }
  };
  const auto wrap_indent = [&] { return base_ + level_ + extra_ + clause_indent(); };
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    if (kind == TokenKind::kOpenBracket) {
      if (depth == 0 && state == kStart) {
        state = kColumns;
      }
      ++depth;
      bool brk = false;
      if (depth == 1) {
        brk = (state == kColumns && opt.CRLFBeforeListOfInsertedColumns) ||
              (state == kValues && opt.CRLFAfterVALUES) || (state == kMatching && opt.CRLFAfterMatching) ||
              (state == kReturning && opt.CRLFAfterRETURNING);
      }
      WriteToken(clause_indent(), brk);
      if (depth == 1) {
        clause_column = column_;
        wrap = {};
      }
      continue;
    }
    if (kind == TokenKind::kCloseBracket) {
      if (--depth == 0) {
        WrapCheck(wrap, wrap_indent());
      }
      WriteToken(clause_indent());
      continue;
    }
    if (kind == TokenKind::kComma) {
      const bool one_per_line = depth == 1 && ((state == kColumns && opt.OneInsertedColumnInLine) ||
                                               (state == kValues && opt.OneValuesExpressionInLine) ||
                                               (state == kMatching && opt.OneMatchingColumnInLine) ||
                                               (state == kReturning && opt.OneReturningColumnInLine));
      if (!one_per_line && (state == kColumns || state == kMatching || state == kReturning ||
                            (state == kValues && depth == 1))) {
        WrapCheck(wrap, wrap_indent());
      }
      WriteToken(clause_indent(), one_per_line && Kind(i_ + 1) != TokenKind::kLineComment);
      if (depth == 1) {
        TakeWrapPoint(wrap);
      }
      continue;
    }
    if (!IsKeyword(i_)) {
      WriteToken(clause_indent());
      continue;
    }
    const std::string& up = Up(i_);
    if (depth == 0 && (up == "VALUES" || up == "MATCHING" || up == "RETURNING")) {
      const bool is_values = up == "VALUES";
      const bool is_matching = up == "MATCHING";
      state = is_values ? kValues : is_matching ? kMatching : kReturning;
      const bool before = is_values     ? opt.CRLFBeforeVALUES
                          : is_matching ? opt.CRLFBeforeMATCHING
                                        : opt.CRLFBeforeRETURNING;
      const int indent = is_values     ? opt.IndentBeforeVALUES
                         : is_matching ? opt.IndentBeforeMATCHING
                                       : opt.IndentBeforeRETURNING;
      const bool after = !is_values && Kind(NextSig(i_)) != TokenKind::kOpenBracket &&
                         (is_matching ? opt.CRLFAfterMatching : opt.CRLFAfterRETURNING);
      if (before) {
        NewLine();
      }
      WriteToken(AtLineStart() ? indent : 0, after);
      clause_column = column_;
      wrap = {};
      continue;
    }
    if (depth == 0 && up == "INTO") {
      if (intos++ == 0) {
        WriteToken(0);
        state = kColumns;
        clause_column = column_;
      } else {
        FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, false, opt.IndentBeforeINTOItems,
                        opt.IndentBeforeINTO, opt.OneIntoVariableInLine});
      }
      continue;
    }
    if ((up == "SELECT" || up == "WITH") && depth == 0) {
      if (opt.CRLFBeforeSELECT) {
        NewLine();
      }
      IndentLine(opt.CRLFBeforeSELECT ? opt.IndentBeforeSELECT : 0);
      if (up == "SELECT") {
        FormatSelect(column_);
      } else {
        FormatWith(column_);
      }
    } else if (depth == 0 && up == "WHEN" && in_merge) {
      return;
    } else {
      IndentLine(clause_indent());
      FormatSubConstruct();
    }
    if (i_ == start) {
      WriteToken(clause_indent());
    }
  }
}

void FormatEngine::FormatUpdate(bool in_merge) {
  const TcfUpdateOptions& opt = o_.Update;
  enum { kTable = 1, kSet = 2, kWhere = 3, kReturning = 4 };
  int state = kTable;
  int depth = 0;
  int align = 0;
  WrapPoint wrap;
  const auto state_indent = [&] {
    switch (state) {
      case kTable:
        return opt.CRLFAfterUPDATE ? opt.IndentBeforeTableName : align;
      case kSet:
        return (opt.CRLFBeforeSET ? opt.IndentBeforeSET : 0) +
               (opt.CRLFAfterSET ? opt.IndentBeforeFieldValue : align);
      case kReturning:
        return (opt.CRLFBeforeRETURNING ? opt.IndentBeforeRETURNING : 0) +
               (opt.CRLFAfterRETURNING ? opt.IndentBeforeRETURNINGColumns : align);
      default:
        return 0;
    }
  };
  const auto wrap_indent = [&] { return base_ + level_ + extra_ + state_indent(); };
  WriteToken(0, opt.CRLFAfterUPDATE);
  align = column_ - (base_ + level_ + extra_);
  while (Inside(i_)) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    if (kind == TokenKind::kOpenBracket) {
      ++depth;
      const bool brk = state == kReturning && depth == 1 && opt.CRLFAfterRETURNING;
      WriteToken(state_indent(), brk);
      if (state == kReturning && depth == 1) {
        align = column_ - (base_ + level_ + extra_);
      }
      continue;
    }
    if (kind == TokenKind::kCloseBracket) {
      --depth;
      WriteToken(state_indent());
      continue;
    }
    if (kind == TokenKind::kComma && depth == 0 && (state == kSet || state == kReturning)) {
      const bool one_per_line =
          state == kSet ? opt.OneColumnValueExpressionInLine : opt.OneReturningColumnInLine;
      if (state == kSet && one_per_line && opt.CRLFBeforeCommaInColumnList) {
        NewLine();
        WriteToken(state_indent() - 2);
      } else {
        if (!one_per_line) {
          WrapCheck(wrap, wrap_indent());
        }
        WriteToken(state_indent(), one_per_line && Kind(i_ + 1) != TokenKind::kLineComment);
      }
      TakeWrapPoint(wrap);
      continue;
    }
    if (!IsKeyword(i_)) {
      WriteToken(state_indent());
      continue;
    }
    const std::string& up = Up(i_);
    if (up == "SET" && state == kTable) {
      state = kSet;
      if (opt.CRLFBeforeSET && !in_merge) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeSET : 0, opt.CRLFAfterSET);
      align = column_ - (base_ + level_ + extra_);
      wrap = {};
      continue;
    }
    if (up == "WHERE" && depth == 0) {
      state = kWhere;
      const int saved_level = level_;
      level_ += extra_;
      FormatCondition(ConditionKind::kWhere, {opt.CRLFBeforeWHERE, opt.CRLFAfterWHERE,
                                              opt.IndentBeforeWHEREItems, opt.IndentBeforeWHERE});
      level_ = saved_level;
    } else if (up == "RETURNING" && depth == 0) {
      state = kReturning;
      if (opt.CRLFBeforeRETURNING) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeRETURNING : 0,
                 Kind(NextSig(i_)) != TokenKind::kOpenBracket && opt.CRLFAfterRETURNING);
      align = column_ - (base_ + level_ + extra_);
      wrap = {};
      continue;
    } else if (up == "INTO" && depth == 0) {
      FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, false, opt.IndentBeforeINTOItems,
                      opt.IndentBeforeINTO, opt.OneIntoVariableInLine});
    } else if (up == "WHEN" && depth == 0 && in_merge) {
      return;
    } else {
      IndentLine(state_indent());
      FormatSubConstruct();
    }
    if (i_ == start) {
      WriteToken(state_indent());
    }
  }
}

void FormatEngine::FormatDelete() {
  const TcfDeleteOptions& opt = o_.Delete;
  enum { kStart = 0, kFrom = 1, kReturning = 3 };
  int state = kStart;
  int depth = 0;
  int align = 0;
  WrapPoint wrap;
  const auto state_indent = [&] {
    switch (state) {
      case kFrom:
        return (opt.CRLFBeforeFROM ? opt.IndentBeforeFROM : 0) +
               (opt.CRLFAfterFROM ? opt.IndentBeforeTableName : align);
      case kReturning:
        return (opt.CRLFBeforeRETURNING ? opt.IndentBeforeRETURNING : 0) +
               (opt.CRLFAfterRETURNING ? opt.IndentBeforeRETURNINGColumns : align);
      default:
        return 0;
    }
  };
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    TrackDepth(depth);
    if (kind == TokenKind::kComma && depth == 0 && state == kReturning) {
      if (!opt.OneReturningColumnInLine) {
        WrapCheck(wrap, base_ + level_ + extra_ + state_indent());
      }
      WriteToken(state_indent(), opt.OneReturningColumnInLine && Kind(i_ + 1) != TokenKind::kLineComment);
      TakeWrapPoint(wrap);
      continue;
    }
    if (!IsKeyword(i_) || depth != 0) {
      if (IsKeyword(i_)) {
        IndentLine(state_indent());
        if (FormatSubConstruct() && i_ != start) {
          continue;
        }
      }
      WriteToken(state_indent());
      continue;
    }
    const std::string& up = Up(i_);
    if (up == "FROM") {
      state = kFrom;
      if (opt.CRLFBeforeFROM) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeFROM : 0, opt.CRLFAfterFROM);
      align = column_ - (base_ + level_ + extra_);
      continue;
    }
    if (up == "WHERE") {
      const int saved_level = level_;
      level_ += extra_;
      FormatCondition(ConditionKind::kWhere, {opt.CRLFBeforeWHERE, opt.CRLFAfterWHERE,
                                              opt.IndentBeforeWHEREItems, opt.IndentBeforeWHERE});
      level_ = saved_level;
    } else if (up == "RETURNING") {
      state = kReturning;
      if (opt.CRLFBeforeRETURNING) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeRETURNING : 0,
                 Kind(NextSig(i_)) != TokenKind::kOpenBracket && opt.CRLFAfterRETURNING);
      align = column_ - (base_ + level_ + extra_);
      wrap = {};
      continue;
    } else if (up == "INTO") {
      FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, false, opt.IndentBeforeINTOItems,
                      opt.IndentBeforeINTO, opt.OneIntoVariableInLine});
    } else {
      IndentLine(state_indent());
      FormatSubConstruct();
    }
    if (i_ == start) {
      WriteToken(state_indent());
    }
  }
}

void FormatEngine::FormatMerge() {
  const TcfMergeOptions& opt = o_.Merge;
  int depth = 0;
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    TrackDepth(depth);
    const bool top = depth == 0 && IsKeyword(i_);
    if (top && IsKw(i_, "USING")) {
      if (opt.CRLFBeforeUSING) {
        NewLine();
      }
    } else if (top && IsKw(i_, "ON")) {
      if (opt.CRLFBeforeON) {
        NewLine();
      }
      const int saved_level = level_;
      level_ += extra_;
      FormatCondition(ConditionKind::kMergeOn, {false, false, 0, 0});
      level_ = saved_level;
      continue;
    } else if (top && IsKw(i_, "WHEN")) {
      if (opt.CRLFBeforeWHEN) {
        NewLine();
      }
    } else if (top && (IsKw(i_, "INSERT") || IsKw(i_, "UPDATE"))) {
      if (opt.CRLFBeforeINSERT_UPDATE) {
        NewLine();
      }
      const int saved_level = level_;
      if (opt.CRLFBeforeINSERT_UPDATE) {
        level_ += opt.IndentBeforeINSERT_UPDATE;
      } else {
        level_ = column_ - base_ - extra_;
      }
      if (IsKw(i_, "INSERT")) {
        FormatInsert(true);
      } else {
        FormatUpdate(true);
      }
      level_ = saved_level;
      if (i_ != start) {
        continue;
      }
    } else if (IsKw(i_, "SELECT") || IsKw(i_, "WITH")) {
      IndentLine(0);
      if (IsKw(i_, "SELECT")) {
        FormatSelect(column_);
      } else {
        FormatWith(column_);
      }
      if (i_ != start) {
        continue;
      }
    }
    WriteToken(0);
  }
}

// ---------------------------------------------------------------- WITH

void FormatEngine::FormatWith(int column) {
  const TcfWithOptions& opt = o_.With;
  const int saved_level = level_;
  const int saved_extra = extra_;
  if (column != 0) {
    level_ = column - base_;
  }
  extra_ = 0;
  enum { kName = 0, kAfterAs = 1, kAfterQuery = 2, kColumns = 3 };
  int state = kName;
  int depth = 0;
  int align = 0;
  int more = 0;  // following CTEs line up under the first name when AS stays on their line
  WrapPoint wrap;
  const auto line_indent = [&] {
    if (state == kColumns) {
      return more + (opt.CRLFBeforeListOfColumns ? opt.IndentBeforeColumnName : align);
    }
    return more;
  };
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const TokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == TokenKind::kSemicolon || (IsKw(i_, "DO") && depth == 0)) {
      break;
    }
    if (kind == TokenKind::kOpenBracket) {
      if (depth++ == 0 && state == kName) {
        if (!out_.empty() && LastChar() != ' ' && !AtLineStart()) {
          Emit(" ");
        }
        state = kColumns;
        WriteToken(line_indent(), opt.CRLFBeforeListOfColumns);
        align = column_ - (base_ + level_);
        wrap = {};
        continue;
      }
      WriteToken(line_indent());
      continue;
    }
    if (kind == TokenKind::kCloseBracket) {
      if (depth == 0) {
        break;
      }
      if (--depth == 0) {
        // After the column list AS comes next; after the CTE's query, a comma or the main query.
        state = state == kColumns ? kName : state == kAfterAs ? kAfterQuery : state;
      }
      WriteToken(line_indent());
      continue;
    }
    if (kind == TokenKind::kComma && depth == 1 && state == kColumns) {
      if (!opt.OneColumnInLine) {
        WrapCheck(wrap, base_ + level_ + opt.IndentBeforeColumnName + more);
      }
      WriteToken(line_indent(), opt.OneColumnInLine);
      TakeWrapPoint(wrap);
      continue;
    }
    if (kind == TokenKind::kComma && depth == 0 && state == kAfterQuery) {
      state = kName;
      WriteToken(line_indent(), true);
      more = opt.CRLFBeforeAS ? 0 : 5;
      continue;
    }
    if (IsKw(i_, "AS") && depth == 0) {
      if (opt.CRLFBeforeAS) {
        NewLine();
      }
      state = kAfterAs;
      WriteToken(AtLineStart() ? more : 0);
      continue;
    }
    if (IsKw(i_, "SELECT")) {
      if (state == kAfterQuery && depth == 0) {
        NewLine();
        IndentLineNoExtra(0);
        FormatSelect(0);
      } else {
        IndentLineNoExtra(line_indent());
        FormatSelect(column_);
      }
      if (i_ != start) {
        continue;
      }
    }
    WriteToken(line_indent());
  }
  level_ = saved_level;
  extra_ = saved_extra;
}

}  // namespace qvs

// SELECT with its clauses, and common table expressions.
#include "scriptrunner/extract/format_engine.h"

namespace qvs {

int FormatEngine::FindSelectListStart(int select) const {
  int j = NextSig(select);
  while (IsKw(j, "FIRST") || IsKw(j, "SKIP")) {
    j = NextSig(j);
    if (Kind(j) == SqlTokenKind::kOpenBracket) {
      int depth = 0;
      for (; j < Count(); ++j) {
        if (Kind(j) == SqlTokenKind::kOpenBracket) {
          ++depth;
        } else if (Kind(j) == SqlTokenKind::kCloseBracket && --depth == 0) {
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
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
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
    if (kind == SqlTokenKind::kOpenBracket) {
      ++depth;
      WriteTokenNoExtra(line_indent());
      continue;
    }
    if (kind == SqlTokenKind::kCloseBracket) {
      if (depth == 0) {
        break;
      }
      --depth;
      WriteTokenNoExtra(line_indent());
      continue;
    }
    if (kind == SqlTokenKind::kComma) {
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
        const bool bracket_follows = state == 3 && Kind(NextSig(i_)) == SqlTokenKind::kOpenBracket &&
                                     !CommentFollowsOnSameLine(i_ + 1);
        WriteTokenNoExtra(line_indent(), bracket_follows);
        if (depth == 0) {
          TakeWrapPoint(wrap);
        }
      }
      case_column = false;
      continue;
    }
    if (kind != SqlTokenKind::kKeyword) {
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
               Kind(next) != SqlTokenKind::kOpenBracket) {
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
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon || (IsKw(i_, "DO") && depth == 0)) {
      break;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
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
    if (kind == SqlTokenKind::kCloseBracket) {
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
    if (kind == SqlTokenKind::kComma && depth == 1 && state == kColumns) {
      if (!opt.OneColumnInLine) {
        WrapCheck(wrap, base_ + level_ + opt.IndentBeforeColumnName + more);
      }
      WriteToken(line_indent(), opt.OneColumnInLine);
      TakeWrapPoint(wrap);
      continue;
    }
    if (kind == SqlTokenKind::kComma && depth == 0 && state == kAfterQuery) {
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

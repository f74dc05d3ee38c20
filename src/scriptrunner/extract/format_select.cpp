// SELECT with its clauses, and common table expressions.
#include "scriptrunner/extract/format_clauses.h"
#include "scriptrunner/extract/format_engine.h"
#include "scriptrunner/extract/format_words.h"

namespace qvs {
namespace {

using S = SelectState;
using O = TcfSelectOptions;
using SelectClause = Clause<SelectState, TcfSelectOptions>;

// ORDER and GROUP break after their BY; JOIN stands for every word a join clause starts with.
constexpr std::array<SelectClause, 12> kSelectClauses{{
    {"FROM", S::kFrom, &O::CRLFBeforeFROM, &O::IndentBeforeFROM, &O::CRLFAfterFROM,
     &O::IndentBeforeFROMItems},
    {"JOIN", S::kJoin, &O::CRLFBeforeJOIN, &O::IndentBeforeJOIN, &O::CRLFAfterJOIN,
     &O::IndentBeforeJOINItems},
    {"WHERE", S::kWhere, &O::CRLFBeforeWHERE, &O::IndentBeforeWHERE, &O::CRLFAfterWHERE,
     &O::IndentBeforeWHEREItems},
    {"GROUP", S::kGroup, &O::CRLFBeforeGROUP_BY, &O::IndentBeforeGROUP_BY, &O::CRLFAfterGROUP_BY,
     &O::IndentBeforeGROUP_BYItems},
    {"ORDER", S::kOrder, &O::CRLFBeforeORDER_BY, &O::IndentBeforeORDER_BY, &O::CRLFAfterORDER_BY,
     &O::IndentBeforeORDER_BYItems},
    {"HAVING", S::kHaving, &O::CRLFBeforeHAVING, &O::IndentBeforeHAVING, &O::CRLFAfterHAVING,
     &O::IndentBeforeHAVINGItems},
    {"UNION", S::kUnion, &O::CRLFBeforeUNION, nullptr, &O::CRLFAfterUNION, nullptr, nullptr, false},
    {"PLAN", S::kPlan, &O::CRLFBeforePLAN, &O::IndentBeforePLAN, &O::CRLFAfterPLAN,
     &O::IndentBeforePLANItems},
    {"ROWS", S::kRows, &O::CRLFBeforeROWS, &O::IndentBeforeROWS},
    {"OFFSET", S::kOffset, &O::CRLFBeforeOFFSET, &O::IndentBeforeOFFSET, nullptr, nullptr, nullptr, false},
    {"FETCH", S::kFetch, &O::CRLFBeforeFETCH, &O::IndentBeforeFETCH, nullptr, nullptr, nullptr, false},
    {"INTO", S::kInto, &O::CRLFBeforeINTO, &O::IndentBeforeINTO, &O::CRLFAfterINTO, &O::IndentBeforeINTOItems,
     &O::OneVariableInLine, false},
}};

// The clause whose layout a state's lines take.
const SelectClause* ClauseOfState(SelectState state) {
  // The item states have no row of their own in the table, so they borrow the row of the keyword
  // before them: kOrderItems looks up ORDER. A state with no row, such as kColumns, gives no
  // clause, which is why SelectLineIndent tests for null.
  return ClauseOf(kSelectClauses, state == S::kOrderItems   ? S::kOrder
                                  : state == S::kGroupItems ? S::kGroup
                                                            : state);
}

}  // namespace

// Progress through one WITH. For "C (A) AS (SELECT ...), D" the state goes from kName to kColumns
// at the first bracket, back to kName when it closes, to kAfterAs at AS, to kAfterQuery when the
// query's bracket closes, and to kName again at the comma.
struct FormatEngine::WithRun {
  const TcfWithOptions& opt;
  WithState state = WithState::kName;
  int depth = 0;
  int align = 0;
  int more = 0;  // following CTEs line up under the first name when AS stays on their line
  WrapPoint wrap;

  // Indent relative to base_ + level_. Inside a column list it is either the configured one or the
  // measured column of the first name.
  int LineIndent() const {
    return state == WithState::kColumns
               ? more + (opt.CRLFBeforeListOfColumns ? opt.IndentBeforeColumnName : align)
               : more;
  }
};

// Progress through one SELECT. Nested brackets only change depth, so the state still names the
// outer clause while a function's arguments are written.
struct FormatEngine::SelectRun {
  const TcfSelectOptions& opt;
  int list_start;
  SelectState state = S::kStart;
  int depth = 0;
  bool case_column = false;  // a CASE column ends at the next comma
  int align = 0;
  WrapPoint wrap;

  bool InItems() const { return state == S::kColumns || state == S::kOrderItems || state == S::kGroupItems; }
  // GROUP BY items have no options of their own here: they follow the ORDER BY ones, as does the
  // comma rule below.
  bool OneItemInLine() const { return state == S::kColumns ? opt.OneColumnInLine : opt.OneOrderByItemInLine; }
  bool BreakBeforeComma() const {
    return state == S::kColumns ? opt.CRLFBeforeCommaInColumnList : opt.CRLFBeforeCommaInOrderByList;
  }
};

// Steps over the row limits and the ALL or DISTINCT before the first column. In "SELECT FIRST 10
// SKIP (5 + 5) DISTINCT A" it passes 10, then the bracketed expression up to its matching bracket,
// then DISTINCT, and returns the index of A.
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

// Indent, relative to base_ + level_, for a token that happens to start a line. It depends on the
// state, so callers must ask before they change the state if the token still belongs to the old
// clause.
int FormatEngine::SelectLineIndent(const SelectRun& run) const {
  const TcfSelectOptions& opt = run.opt;
  const SelectClause* const clause = ClauseOfState(run.state);
  const int clause_indent = clause != nullptr ? clause->LineIndent(opt, 0) : 0;
  switch (run.state) {
    case S::kColumns:
      return clause_indent + (opt.CRLFBeforeColumnsList ? opt.IndentBeforeColumn : run.align);
    case S::kAfterInto:
      return clause_indent + (opt.CRLFBeforeColumnsList ? 5 : run.align);
    case S::kOrderItems:
      return clause_indent + (opt.CRLFAfterORDER_BY ? 0 : opt.IndentBeforeORDER_BYItems);
    case S::kGroupItems:
      return clause_indent + (opt.CRLFAfterGROUP_BY ? 0 : opt.IndentBeforeGROUP_BYItems);
    default:
      return clause_indent;
  }
}

// Writes one SELECT from the current token and stops, without consuming it, at a semicolon, an
// unmatched closing bracket, DO or RETURNING. A nonzero column becomes the left edge of its lines:
// column 12 with base_ 2 gives level_ 10. Zero keeps the current level.
void FormatEngine::FormatSelect(int column) {
  const int saved_level = level_;
  const int saved_extra = extra_;
  if (column != 0) {
    level_ = column - base_;
  }
  // The list start has to be found while i_ is still on SELECT, because the next call moves past
  // it.
  SelectRun run{o_.Select, FindSelectListStart(i_)};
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
    // Until the list start is reached, words such as FIRST and DISTINCT are written in kStart, so
    // a column break comes after them and not directly after SELECT.
    if (i_ >= run.list_start && run.state == S::kStart) {
      run.state = S::kColumns;
      if (run.opt.CRLFBeforeColumnsList) {
        NewLine();
        IndentLineNoExtra(run.opt.IndentBeforeColumn);
      }
      // Measured after the optional break: with base_ and level_ at 0 and column_ at 7, align is 7
      // and continued lines start under the first column.
      run.align = column_ - base_ - level_;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      // This bracket was opened outside the SELECT, so it is left for the caller to write.
      if (kind == SqlTokenKind::kCloseBracket && run.depth == 0) {
        break;
      }
      run.depth += kind == SqlTokenKind::kOpenBracket ? 1 : -1;
      WriteTokenNoExtra(SelectLineIndent(run));
      continue;
    }
    if (kind == SqlTokenKind::kComma) {
      SelectComma(run);
      continue;
    }
    if (kind != SqlTokenKind::kKeyword) {
      WriteTokenNoExtra(SelectLineIndent(run));
      continue;
    }
    if (!SelectKeyword(run)) {
      break;
    }
    // Guards against an endless loop: if the handler consumed nothing, the keyword is written as a
    // plain word and i_ moves on.
    if (i_ == start) {
      WriteTokenNoExtra(SelectLineIndent(run));
    }
  }
  // The caller's lines depend on these members, so a nested SELECT must put them back.
  level_ = saved_level;
  extra_ = saved_extra;
}

// Picks one of four layouts: a break after a CASE column, a break before the comma, a break after
// it, or several items on a line with wrapping. Only commas outside brackets can take the first
// three.
void FormatEngine::SelectComma(SelectRun& run) {
  const TcfSelectOptions& opt = run.opt;
  const bool top = run.depth == 0;
  if (run.case_column && top && run.state == S::kColumns) {
    WriteTokenNoExtra(SelectLineIndent(run), true);
  } else if (top && run.InItems() && run.OneItemInLine() && run.BreakBeforeComma()) {
    NewLine();
    // The comma hangs two columns to the left of the items: with an item indent of 7 it goes at 5,
    // leaving room for itself and a space.
    WriteTokenNoExtra(SelectLineIndent(run) - 2);
  } else if (top && run.InItems() && run.OneItemInLine()) {
    IndentLineNoExtra(SelectLineIndent(run));
    EmitToken(i_);
    // The comment has to be moved before the line is broken, or it would end up on the next item's
    // line.
    MoveCommentBehindComma();
    NewLine();
    ++i_;
  } else {
    const bool in_columns = run.state == S::kColumns || run.state == S::kAfterInto;
    if (in_columns && top && !opt.OneColumnInLine) {
      // The check runs before the comma is written and a new wrap point is taken after it, so the
      // check works with the point left by an earlier comma.
      WrapCheck(run.wrap, base_ + level_ + SelectLineIndent(run));
    }
    const bool bracket_follows = run.state == S::kColumns &&
                                 Kind(NextSig(i_)) == SqlTokenKind::kOpenBracket &&
                                 !CommentFollowsOnSameLine(i_ + 1);
    WriteTokenNoExtra(SelectLineIndent(run), bracket_follows);
    if (top) {
      TakeWrapPoint(run.wrap);
    }
  }
  run.case_column = false;
}

// A clause keyword, a sub-construct or another keyword; false at a keyword that ends the SELECT.
bool FormatEngine::SelectKeyword(SelectRun& run) {
  const std::string& up = Up(i_);
  const int next = NextSig(i_);
  const bool join_word = OneOf(up, kJoinPrefixes) || up == "JOIN";
  const SelectClause* const clause = FindClause(kSelectClauses, join_word ? std::string_view("JOIN") : up);
  // A clause word that does not apply here falls through and is written in line, such as the FROM
  // in EXTRACT(YEAR FROM D), which stands at depth 1.
  if (clause != nullptr && SelectClauseApplies(run, clause->state, next)) {
    EnterSelectClause(run, *clause, next);
    return true;
  }
  // The items begin only after BY, so the state changes once BY has been written with the clause's
  // own indent.
  if (up == "BY" && (run.state == S::kGroup || run.state == S::kOrder)) {
    const bool group = run.state == S::kGroup;
    WriteTokenNoExtra(SelectLineIndent(run), group ? run.opt.CRLFAfterGROUP_BY : run.opt.CRLFAfterORDER_BY);
    run.state = group ? S::kGroupItems : S::kOrderItems;
  } else if (up == "ALL" && run.state == S::kUnion) {
    WriteTokenNoExtra(0, run.opt.CRLFAfterUNION);
  } else if (up == "DO" || up == "RETURNING") {
    // These words belong to the statement around the SELECT, as in FOR SELECT ... DO, so they stay
    // unwritten for the caller.
    return false;
  } else if (up == "SELECT" && run.state != S::kStart) {
    IndentLineNoExtra(SelectLineIndent(run));
    FormatSubConstruct();
  } else if (up == "CASE" && run.state == S::kColumns) {
    // A CASE that opens the list is already in place; a later one gets a line of its own. The flag
    // then makes the next comma outside brackets break the line, even when columns otherwise share
    // lines.
    if (i_ != run.list_start) {
      NewLine();
    }
    IndentLineNoExtra(SelectLineIndent(run));
    run.case_column = true;
    FormatSubConstruct();
  } else {
    IndentLineNoExtra(SelectLineIndent(run));
    if (!FormatSubConstruct()) {
      WriteTokenNoExtra(0);
    }
  }
  return true;
}

// FROM and ORDER count only outside brackets; a join word followed by a bracket is a function (LEFT);
// ROWS after OFFSET or FETCH belongs to their clause.
bool FormatEngine::SelectClauseApplies(const SelectRun& run, SelectState clause, int next) const {
  switch (clause) {
    case S::kFrom:
    case S::kOrder:
      return run.depth == 0;
    case S::kJoin:
      return Kind(next) != SqlTokenKind::kOpenBracket;
    case S::kRows:
      return run.state != S::kOffset && run.state != S::kFetch;
    default:
      return true;
  }
}

void FormatEngine::EnterSelectClause(SelectRun& run, const SelectClause& clause, int next) {
  const TcfSelectOptions& opt = run.opt;
  if (clause.state == S::kFrom && !opt.OneColumnInLine) {
    // The wrap check must precede the state change: the text before FROM is still the column list,
    // and SelectLineIndent would otherwise return the indent of FROM.
    WrapCheck(run.wrap, base_ + level_ + SelectLineIndent(run));
  }
  run.state = clause.state;
  switch (clause.state) {
    case S::kJoin:
    case S::kWhere:
      // The keyword has not been written yet; it is handed over together with its condition.
      FormatCondition(
          clause.state == S::kJoin ? ConditionKind::kJoin : ConditionKind::kWhere,
          {clause.BreakBefore(opt), clause.BreakAfter(opt), clause.ItemsIndent(opt), clause.Indent(opt)});
      return;
    case S::kInto:
      FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, opt.CRLFBeforeCommaInVarsList,
                      opt.IndentBeforeINTOItems, opt.IndentBeforeINTO, opt.OneVariableInLine});
      run.state = S::kAfterInto;
      // With a break after INTO, the first column's position no longer fits what follows, so the
      // alignment is dropped.
      run.align = opt.CRLFAfterINTO ? 0 : run.align;
      return;
    default:
      break;
  }
  // GROUP and ORDER break after their BY; UNION ALL after its ALL.
  const bool by_follows = clause.state == S::kGroup || clause.state == S::kOrder;
  const bool all_follows = clause.state == S::kUnion && IsKw(next, "ALL");
  if (clause.BreakBefore(opt)) {
    NewLine();
  }
  // The clause indent counts only at the start of a line; a clause that continues a line gets 0.
  WriteTokenNoExtra(AtLineStart() ? clause.Indent(opt) : 0,
                    clause.BreakAfter(opt) && !by_follows && !all_follows);
}

// Writes the CTEs and then the main query. Brackets, separators and SELECT each have their own
// handling, and other tokens are written as they come. Like FormatSelect, it leaves the token that
// ends it to the caller and restores level_ and extra_.
void FormatEngine::FormatWith(int column) {
  const TcfWithOptions& opt = o_.With;
  const int saved_level = level_;
  const int saved_extra = extra_;
  if (column != 0) {
    level_ = column - base_;
  }
  extra_ = 0;
  WithRun run{opt};
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon || (IsKw(i_, "DO") && run.depth == 0)) {
      break;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      if (kind == SqlTokenKind::kCloseBracket && run.depth == 0) {
        break;
      }
      WithBracket(run);
      continue;
    }
    if (WithSeparator(run)) {
      continue;
    }
    if (IsKw(i_, "SELECT")) {
      // Outside brackets after a finished CTE, this is the main query and starts at the left edge.
      // A SELECT inside a CTE takes the current column as its edge, so its clauses line up below
      // it.
      if (run.state == WithState::kAfterQuery && run.depth == 0) {
        NewLine();
        IndentLineNoExtra(0);
        FormatSelect(0);
      } else {
        IndentLineNoExtra(run.LineIndent());
        FormatSelect(column_);
      }
      if (i_ != start) {
        continue;
      }
    }
    WriteToken(run.LineIndent());
  }
  level_ = saved_level;
  extra_ = saved_extra;
}

void FormatEngine::WithBracket(WithRun& run) {
  if (Kind(i_) == SqlTokenKind::kOpenBracket) {
    // The depth is tested before it is raised. An outermost bracket before AS opens a column list,
    // while one after AS opens the query and keeps its state.
    if (run.depth++ == 0 && run.state == WithState::kName) {
      if (!out_.empty() && LastChar() != ' ' && !AtLineStart()) {
        Emit(" ");
      }
      run.state = WithState::kColumns;
      WriteToken(run.LineIndent(), run.opt.CRLFBeforeListOfColumns);
      // Taken after the bracket and its optional break, so it marks where the first column name
      // goes. The wrap point is cleared because one from an earlier CTE's list refers to text
      // already left behind.
      run.align = column_ - (base_ + level_);
      run.wrap = {};
      return;
    }
    WriteToken(run.LineIndent());
    return;
  }
  if (--run.depth == 0) {
    // After the column list AS comes next; after the CTE's query, a comma or the main query.
    run.state = run.state == WithState::kColumns   ? WithState::kName
                : run.state == WithState::kAfterAs ? WithState::kAfterQuery
                                                   : run.state;
  }
  WriteToken(run.LineIndent());
}

// A comma between columns or between CTEs, or AS; false for any other token.
bool FormatEngine::WithSeparator(WithRun& run) {
  const TcfWithOptions& opt = run.opt;
  const SqlTokenKind kind = Kind(i_);
  if (kind == SqlTokenKind::kComma && run.depth == 1 && run.state == WithState::kColumns) {
    if (!opt.OneColumnInLine) {
      WrapCheck(run.wrap, base_ + level_ + opt.IndentBeforeColumnName + run.more);
    }
    WriteToken(run.LineIndent(), opt.OneColumnInLine);
    TakeWrapPoint(run.wrap);
    return true;
  }
  if (kind == SqlTokenKind::kComma && run.depth == 0 && run.state == WithState::kAfterQuery) {
    run.state = WithState::kName;
    WriteToken(run.LineIndent(), true);
    // Set after the comma is written, so it affects only the CTEs that follow. The 5 is the width
    // of "WITH ", which puts the second name under the first.
    run.more = opt.CRLFBeforeAS ? 0 : 5;
    return true;
  }
  // An AS inside brackets is an alias or part of a cast, so only one at depth 0 introduces a CTE's
  // query.
  if (IsKw(i_, "AS") && run.depth == 0) {
    if (opt.CRLFBeforeAS) {
      NewLine();
    }
    run.state = WithState::kAfterAs;
    WriteToken(AtLineStart() ? run.more : 0);
    return true;
  }
  return false;
}

}  // namespace qvs

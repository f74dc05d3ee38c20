// SELECT with its clauses, and common table expressions.
#include "sql/format/format_clauses.h"
#include "sql/format/format_engine.h"
#include "sql/format/format_words.h"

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
  // The item states borrow the ORDER and GROUP rows. kStart, kColumns and kAfterInto have no row
  // in the table, which is why SelectLineIndent tests the result for null.
  return ClauseOf(kSelectClauses, state == S::kOrderItems   ? S::kOrder
                                  : state == S::kGroupItems ? S::kGroup
                                                            : state);
}

}  // namespace

// The progress of one FormatWith call. The depth counts only brackets opened since WITH, so a
// closing bracket at depth 0 belongs to the surrounding text.
struct DmlFormatter::WithRun {
  const TcfWithOptions& opt;
  WithState state = WithState::kName;
  int depth = 0;
  // Distance from the statement's level to the text behind the bracket that opens a column list;
  // WithBracket measures it anew for each list.
  int align = 0;
  int more = 0;  // following CTEs line up under the first name when AS stays on their line
  FormatOutput::WrapPoint wrap{};

  // Indent of a line that begins in the present state, counted from the statement's level. With a
  // break before the column list, IndentBeforeColumnName 2 and more 5, a column line gets 7;
  // outside the list the same line gets 5.
  int LineIndent() const {
    return state == WithState::kColumns
               ? more + (opt.CRLFBeforeListOfColumns ? opt.IndentBeforeColumnName : align)
               : more;
  }
};

// The progress of one FormatSelect call. A nested call has a run of its own, so state, depth and
// wrap point of the outer SELECT are untouched by it.
struct DmlFormatter::SelectRun {
  const TcfSelectOptions& opt;
  // Index of the first column's token; before it the words FIRST, SKIP, ALL and DISTINCT are still
  // written in kStart.
  int list_start;
  SelectState state = S::kStart;
  int depth = 0;
  bool case_column = false;  // a CASE column ends at the next comma
  // Distance from the statement's level to the first column, used for further lines when the list
  // begins on the SELECT line.
  int align = 0;
  FormatOutput::WrapPoint wrap{};

  // Only in these states does a comma at depth 0 separate items that may get a line each.
  bool InItems() const { return state == S::kColumns || state == S::kOrderItems || state == S::kGroupItems; }
  // GROUP BY items have no options of their own here: they follow the ORDER BY ones, as they do in
  // BreakBeforeComma.
  bool OneItemInLine() const { return state == S::kColumns ? opt.OneColumnInLine : opt.OneOrderByItemInLine; }
  bool BreakBeforeComma() const {
    return state == S::kColumns ? opt.CRLFBeforeCommaInColumnList : opt.CRLFBeforeCommaInOrderByList;
  }
};

// Looks ahead without moving the cursor. In "SELECT FIRST (10) DISTINCT A" it steps from FIRST to
// the bracket, from its closing bracket to DISTINCT, and returns the index of A. In "SELECT FIRST
// 5 SKIP 2 A" the loop runs twice, once for each word and its number.
int DmlFormatter::FindSelectListStart(int select) const {
  int j = cursor_.NextSig(select);
  while (cursor_.IsKw(j, "FIRST") || cursor_.IsKw(j, "SKIP")) {
    j = cursor_.NextSig(j);
    if (cursor_.Kind(j) == SqlTokenKind::kOpenBracket) {
      int depth = 0;
      // Nested brackets are counted, so the scan stops at the one that closes the argument. If
      // that is missing, j reaches Count() and the list start lies behind the last token, so
      // kColumns is never entered.
      for (; j < cursor_.Count(); ++j) {
        if (cursor_.Kind(j) == SqlTokenKind::kOpenBracket) {
          ++depth;
        } else if (cursor_.Kind(j) == SqlTokenKind::kCloseBracket && --depth == 0) {
          break;
        }
      }
    }
    j = cursor_.NextSig(j);
  }
  if (cursor_.IsKw(j, "ALL") || cursor_.IsKw(j, "DISTINCT")) {
    j = cursor_.NextSig(j);
  }
  return j;
}

// Indent for a line that begins in the current state, relative to the statement's level: the
// clause's share from the table plus the list's share. In kColumns there is no clause, so a break
// before the list with IndentBeforeColumn 4 gives 4, and without that break run.align puts further
// columns under the first.
int DmlFormatter::SelectLineIndent(const SelectRun& run) const {
  const TcfSelectOptions& opt = run.opt;
  const SelectClause* const clause = ClauseOfState(run.state);
  const int clause_indent = clause != nullptr ? clause->LineIndent(opt, 0) : 0;
  switch (run.state) {
    case S::kColumns:
      return clause_indent + (opt.CRLFBeforeColumnsList ? opt.IndentBeforeColumn : run.align);
    case S::kAfterInto:
      return clause_indent + (opt.CRLFBeforeColumnsList ? 5 : run.align);
    case S::kOrderItems:
      // The items indent is added only when the list starts on the ORDER BY line; after a break
      // behind BY the clause's share stands alone.
      return clause_indent + (opt.CRLFAfterORDER_BY ? 0 : opt.IndentBeforeORDER_BYItems);
    case S::kGroupItems:
      return clause_indent + (opt.CRLFAfterGROUP_BY ? 0 : opt.IndentBeforeGROUP_BYItems);
    default:
      return clause_indent;
  }
}

// Expects the cursor on SELECT and stops at a semicolon, an unmatched closing bracket, DO or
// RETURNING, leaving that token for the caller. A column other than 0 is where SELECT stands in
// the output: with base 2 and column 10 the level becomes 8, so clause lines start under SELECT.
// Column 0 keeps the caller's level. Level and extra are put back at the end.
void DmlFormatter::FormatSelect(int column) {
  const int saved_level = indent_.level;
  const int saved_extra = indent_.extra;
  if (column != 0) {
    indent_.level = column - indent_.base;
  }
  // The list start must be found before SELECT is written, because writing moves the cursor on.
  SelectRun run{o_.Select, FindSelectListStart(cursor_.Pos())};
  engine_.WriteTokenNoExtra(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      break;
    }
    // Runs once, at the first column, since it leaves kStart. The alignment is measured after the
    // optional break: column 9 with base 0 and level 2 gives 7, the width of "SELECT ".
    if (cursor_.Pos() >= run.list_start && run.state == S::kStart) {
      run.state = S::kColumns;
      if (run.opt.CRLFBeforeColumnsList) {
        engine_.NewLine();
        engine_.IndentLineNoExtra(run.opt.IndentBeforeColumn);
      }
      run.align = output_.Column() - indent_.base - indent_.level;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      // This bracket was opened before the SELECT, as around a subquery, so whoever opened it has
      // to write it.
      if (kind == SqlTokenKind::kCloseBracket && run.depth == 0) {
        break;
      }
      run.depth += kind == SqlTokenKind::kOpenBracket ? 1 : -1;
      engine_.WriteTokenNoExtra(SelectLineIndent(run));
      continue;
    }
    if (kind == SqlTokenKind::kComma) {
      SelectComma(run);
      continue;
    }
    if (kind != SqlTokenKind::kKeyword) {
      engine_.WriteTokenNoExtra(SelectLineIndent(run));
      continue;
    }
    if (!SelectKeyword(run)) {
      break;
    }
    // SelectKeyword can return true without having moved the cursor. Writing the token here
    // guarantees progress; without it the loop would meet the same token forever.
    if (cursor_.Pos() == start) {
      engine_.WriteTokenNoExtra(SelectLineIndent(run));
    }
  }
  indent_.level = saved_level;
  indent_.extra = saved_extra;
}

// Chooses one of four layouts: a break after a CASE column, the comma leading a new line, the
// comma ending its line, or a running list that wraps when it gets too long. Commas inside
// brackets take the last one without any wrapping.
void DmlFormatter::SelectComma(SelectRun& run) {
  const TcfSelectOptions& opt = run.opt;
  const bool top = run.depth == 0;
  if (run.case_column && top && run.state == S::kColumns) {
    engine_.WriteTokenNoExtra(SelectLineIndent(run), true);
  } else if (top && run.InItems() && run.OneItemInLine() && run.BreakBeforeComma()) {
    engine_.NewLine();
    // The comma stands two columns left of the items, the width of a comma and a blank: items at 7
    // put it at 5.
    engine_.WriteTokenNoExtra(SelectLineIndent(run) - 2);
  } else if (top && run.InItems() && run.OneItemInLine()) {
    engine_.IndentLineNoExtra(SelectLineIndent(run));
    // The comma is emitted by hand so that a comment can be moved between it and the line break.
    // EmitToken is therefore followed by an explicit Advance.
    engine_.EmitToken(cursor_.Pos());
    engine_.MoveCommentBehindComma();
    engine_.NewLine();
    cursor_.Advance();
  } else {
    const bool in_columns = run.state == S::kColumns || run.state == S::kAfterInto;
    // The check comes before the comma is written and the new wrap point is taken after it, so the
    // item just finished is judged against the point behind the previous comma.
    if (in_columns && top && !opt.OneColumnInLine) {
      engine_.WrapCheck(run.wrap, indent_.base + indent_.level + SelectLineIndent(run));
    }
    // A column that opens with a bracket starts a new line, unless a comment follows the comma on
    // its line; a break would part the two.
    const bool bracket_follows = run.state == S::kColumns &&
                                 cursor_.Kind(cursor_.NextSig()) == SqlTokenKind::kOpenBracket &&
                                 !cursor_.CommentFollowsOnSameLine(cursor_.Pos() + 1);
    engine_.WriteTokenNoExtra(SelectLineIndent(run), bracket_follows);
    if (top) {
      output_.TakeWrapPoint(run.wrap);
    }
  }
  run.case_column = false;
}

// A clause keyword, a sub-construct or another keyword; false at a keyword that ends the SELECT.
bool DmlFormatter::SelectKeyword(SelectRun& run) {
  const std::string& up = cursor_.Up();
  const int next = cursor_.NextSig();
  const bool join_word = OneOf(up, kJoinPrefixes) || up == "JOIN";
  const SelectClause* const clause = FindClause(kSelectClauses, join_word ? std::string_view("JOIN") : up);
  if (clause != nullptr && SelectClauseApplies(run, clause->state, next)) {
    EnterSelectClause(run, *clause, next);
    return true;
  }
  // Only BY turns GROUP or ORDER into an item list, so the break after the clause head is made
  // here and not in EnterSelectClause.
  if (up == "BY" && (run.state == S::kGroup || run.state == S::kOrder)) {
    const bool group = run.state == S::kGroup;
    engine_.WriteTokenNoExtra(SelectLineIndent(run),
                              group ? run.opt.CRLFAfterGROUP_BY : run.opt.CRLFAfterORDER_BY);
    run.state = group ? S::kGroupItems : S::kOrderItems;
  } else if (up == "ALL" && run.state == S::kUnion) {
    engine_.WriteTokenNoExtra(0, run.opt.CRLFAfterUNION);
  } else if (up == "DO" || up == "RETURNING") {
    // DO follows the SELECT of a FOR loop and RETURNING that of an INSERT, so both go back to the
    // outer statement unwritten.
    return false;
  } else if (up == "SELECT" && run.state != S::kStart) {
    engine_.IndentLineNoExtra(SelectLineIndent(run));
    engine_.FormatSubConstruct();
  } else if (up == "CASE" && run.state == S::kColumns) {
    // The first column already stands where the list begins; a break before it would tear it from
    // that place.
    if (cursor_.Pos() != run.list_start) {
      engine_.NewLine();
    }
    engine_.IndentLineNoExtra(SelectLineIndent(run));
    run.case_column = true;
    engine_.FormatSubConstruct();
  } else {
    engine_.IndentLineNoExtra(SelectLineIndent(run));
    // The indent is already made, so a keyword that starts no sub-construct is written with 0.
    if (!engine_.FormatSubConstruct()) {
      engine_.WriteTokenNoExtra(0);
    }
  }
  return true;
}

// FROM and ORDER count only outside brackets; a join word followed by a bracket is a function (LEFT);
// ROWS after OFFSET or FETCH belongs to their clause.
bool DmlFormatter::SelectClauseApplies(const SelectRun& run, SelectState clause, int next) const {
  switch (clause) {
    case S::kFrom:
    case S::kOrder:
      // Inside brackets these words belong to an expression, as in EXTRACT(YEAR FROM D) or OVER
      // (ORDER BY D), and must not end the column list.
      return run.depth == 0;
    case S::kJoin:
      return cursor_.Kind(next) != SqlTokenKind::kOpenBracket;
    case S::kRows:
      return run.state != S::kOffset && run.state != S::kFetch;
    default:
      return true;
  }
}

// Conditions and INTO lists are handed to the engine from their keyword on; for the other clauses
// only the keyword is written here and their contents pass through FormatSelect's loop.
void DmlFormatter::EnterSelectClause(SelectRun& run, const SelectClause& clause, int next) {
  const TcfSelectOptions& opt = run.opt;
  // No comma follows the last column, so its wrap check is made at FROM. It must precede the
  // change of state, because SelectLineIndent still has to give the column list's indent.
  if (clause.state == S::kFrom && !opt.OneColumnInLine) {
    engine_.WrapCheck(run.wrap, indent_.base + indent_.level + SelectLineIndent(run));
  }
  run.state = clause.state;
  switch (clause.state) {
    case S::kJoin:
    case S::kWhere:
      engine_.FormatCondition(
          clause.state == S::kJoin ? FormatEngine::ConditionKind::kJoin : FormatEngine::ConditionKind::kWhere,
          {clause.BreakBefore(opt), clause.BreakAfter(opt), clause.ItemsIndent(opt), clause.Indent(opt)});
      return;
    case S::kInto:
      engine_.FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, opt.CRLFBeforeCommaInVarsList,
                              opt.IndentBeforeINTOItems, opt.IndentBeforeINTO, opt.OneVariableInLine});
      run.state = S::kAfterInto;
      run.align = opt.CRLFAfterINTO ? 0 : run.align;
      return;
    default:
      break;
  }
  // GROUP and ORDER break after their BY; UNION ALL after its ALL.
  const bool by_follows = clause.state == S::kGroup || clause.state == S::kOrder;
  const bool all_follows = clause.state == S::kUnion && cursor_.IsKw(next, "ALL");
  if (clause.BreakBefore(opt)) {
    engine_.NewLine();
  }
  // The clause indent counts only for a keyword that begins a line; otherwise the keyword
  // continues the line with 0.
  engine_.WriteTokenNoExtra(output_.AtLineStart() ? clause.Indent(opt) : 0,
                            clause.BreakAfter(opt) && !by_follows && !all_follows);
}

// Lays out the CTEs and then the main query. For "WITH A (X) AS (SELECT ...) SELECT ..." the state
// goes from kName to kColumns at the first bracket, back to kName at its end, to kAfterAs at AS
// and to kAfterQuery at the bracket that closes the query. The column works as in FormatSelect.
void DmlFormatter::FormatWith(int column) {
  const TcfWithOptions& opt = o_.With;
  const int saved_level = indent_.level;
  const int saved_extra = indent_.extra;
  if (column != 0) {
    indent_.level = column - indent_.base;
  }
  indent_.extra = 0;
  WithRun run{opt};
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon || (cursor_.IsKw("DO") && run.depth == 0)) {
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
    if (cursor_.IsKw("SELECT")) {
      // The main query starts a line at the WITH's own level. A CTE's query instead takes its
      // present output column as its level, so its clauses line up under its SELECT.
      if (run.state == WithState::kAfterQuery && run.depth == 0) {
        engine_.NewLine();
        engine_.IndentLineNoExtra(0);
        FormatSelect(0);
      } else {
        engine_.IndentLineNoExtra(run.LineIndent());
        FormatSelect(output_.Column());
      }
      if (cursor_.Pos() != start) {
        continue;
      }
    }
    engine_.WriteToken(run.LineIndent());
  }
  indent_.level = saved_level;
  indent_.extra = saved_extra;
}

void DmlFormatter::WithBracket(WithRun& run) {
  if (cursor_.Kind() == SqlTokenKind::kOpenBracket) {
    // Only an outermost bracket after a name opens a column list; the brackets around and inside a
    // CTE's query are merely counted.
    if (run.depth++ == 0 && run.state == WithState::kName) {
      if (!output_.Empty() && output_.LastChar() != ' ' && !output_.AtLineStart()) {
        output_.Emit(" ");
      }
      run.state = WithState::kColumns;
      engine_.WriteToken(run.LineIndent(), run.opt.CRLFBeforeListOfColumns);
      run.align = output_.Column() - (indent_.base + indent_.level);
      // A wrap point left from an earlier CTE's list must not serve this one.
      run.wrap = {};
      return;
    }
    engine_.WriteToken(run.LineIndent());
    return;
  }
  if (--run.depth == 0) {
    // After the column list AS comes next; after the CTE's query, a comma or the main query.
    run.state = run.state == WithState::kColumns   ? WithState::kName
                : run.state == WithState::kAfterAs ? WithState::kAfterQuery
                                                   : run.state;
  }
  engine_.WriteToken(run.LineIndent());
}

// A comma between columns or between CTEs, or AS; false for any other token.
bool DmlFormatter::WithSeparator(WithRun& run) {
  const TcfWithOptions& opt = run.opt;
  const SqlTokenKind kind = cursor_.Kind();
  if (kind == SqlTokenKind::kComma && run.depth == 1 && run.state == WithState::kColumns) {
    if (!opt.OneColumnInLine) {
      engine_.WrapCheck(run.wrap, indent_.base + indent_.level + opt.IndentBeforeColumnName + run.more);
    }
    engine_.WriteToken(run.LineIndent(), opt.OneColumnInLine);
    output_.TakeWrapPoint(run.wrap);
    return true;
  }
  if (kind == SqlTokenKind::kComma && run.depth == 0 && run.state == WithState::kAfterQuery) {
    run.state = WithState::kName;
    engine_.WriteToken(run.LineIndent(), true);
    // Five is the width of "WITH ", so the next name stands under the first. The value changes
    // after the comma is written and holds for all later CTEs.
    run.more = opt.CRLFBeforeAS ? 0 : 5;
    return true;
  }
  if (cursor_.IsKw("AS") && run.depth == 0) {
    if (opt.CRLFBeforeAS) {
      engine_.NewLine();
    }
    run.state = WithState::kAfterAs;
    engine_.WriteToken(output_.AtLineStart() ? run.more : 0);
    return true;
  }
  return false;
}

}  // namespace qvs

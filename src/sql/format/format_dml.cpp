// INSERT (and UPDATE OR INSERT), UPDATE, DELETE and MERGE.
#include "sql/format/format_engine.h"

namespace qvs {
namespace {

using IO = TcfInsertOptions;
using UO = TcfUpdateOptions;
using DO = TcfDeleteOptions;
using InsertClause = Clause<InsertState, IO>;
using UpdateClause = Clause<UpdateState, UO>;
using DeleteClause = Clause<DeleteState, DO>;

// kStart and kColumns have no row, so ClauseOf returns nullptr for them; InsertLineIndent and
// InsertOnePerLine handle the column list before they look here.
constexpr std::array<InsertClause, 3> kInsertClauses{{
    {"VALUES", InsertState::kValues, &IO::CRLFBeforeVALUES, &IO::IndentBeforeVALUES, &IO::CRLFAfterVALUES,
     &IO::IndentBeforeVALUESItems, &IO::OneValuesExpressionInLine},
    {"MATCHING", InsertState::kMatching, &IO::CRLFBeforeMATCHING, &IO::IndentBeforeMATCHING,
     &IO::CRLFAfterMatching, &IO::IndentBeforeMATCHINGColumns, &IO::OneMatchingColumnInLine},
    {"RETURNING", InsertState::kReturning, &IO::CRLFBeforeRETURNING, &IO::IndentBeforeRETURNING,
     &IO::CRLFAfterRETURNING, &IO::IndentBeforeRETURNINGColumns, &IO::OneReturningColumnInLine},
}};

// INTO of a RETURNING clause leaves the state as it is.
constexpr std::array<UpdateClause, 4> kUpdateClauses{{
    {"SET", UpdateState::kSet, &UO::CRLFBeforeSET, &UO::IndentBeforeSET, &UO::CRLFAfterSET,
     &UO::IndentBeforeFieldValue, &UO::OneColumnValueExpressionInLine},
    {"WHERE", UpdateState::kWhere, &UO::CRLFBeforeWHERE, &UO::IndentBeforeWHERE, &UO::CRLFAfterWHERE,
     &UO::IndentBeforeWHEREItems, nullptr, false},
    {"RETURNING", UpdateState::kReturning, &UO::CRLFBeforeRETURNING, &UO::IndentBeforeRETURNING,
     &UO::CRLFAfterRETURNING, &UO::IndentBeforeRETURNINGColumns, &UO::OneReturningColumnInLine},
    {"INTO", UpdateState::kReturning, &UO::CRLFBeforeINTO, &UO::IndentBeforeINTO, &UO::CRLFAfterINTO,
     &UO::IndentBeforeINTOItems, &UO::OneIntoVariableInLine},
}};

// WHERE and INTO leave the state as it is.
constexpr std::array<DeleteClause, 4> kDeleteClauses{{
    {"FROM", DeleteState::kFrom, &DO::CRLFBeforeFROM, &DO::IndentBeforeFROM, &DO::CRLFAfterFROM,
     &DO::IndentBeforeTableName},
    {"WHERE", DeleteState::kStart, &DO::CRLFBeforeWHERE, &DO::IndentBeforeWHERE, &DO::CRLFAfterWHERE,
     &DO::IndentBeforeWHEREItems},
    {"RETURNING", DeleteState::kReturning, &DO::CRLFBeforeRETURNING, &DO::IndentBeforeRETURNING,
     &DO::CRLFAfterRETURNING, &DO::IndentBeforeRETURNINGColumns, &DO::OneReturningColumnInLine},
    {"INTO", DeleteState::kStart, &DO::CRLFBeforeINTO, &DO::IndentBeforeINTO, &DO::CRLFAfterINTO,
     &DO::IndentBeforeINTOItems, &DO::OneIntoVariableInLine},
}};

}  // namespace

struct DmlFormatter::InsertRun {
  const IO& opt;
  // Set for the INSERT of a MERGE branch, which has to stop at the next WHEN.
  bool in_merge;
  InsertState state = InsertState::kStart;
  int depth = 0;
  // Counts INTO outside brackets: the first names the table, a later one starts the variable list
  // of RETURNING.
  int intos = 0;
  // An absolute output column, unlike the align of UpdateRun and DeleteRun, from which the indent
  // is already subtracted.
  int clause_column = 0;
  // The place after the latest list comma, where WrapCheck can still break the line. It is emptied
  // when a new list starts, so that a wrap cannot reach back into the previous one.
  FormatOutput::WrapPoint wrap{};
};

struct DmlFormatter::UpdateRun {
  const UO& opt;
  bool in_merge;
  UpdateState state = UpdateState::kTable;
  int depth = 0;
  int align = 0;
  FormatOutput::WrapPoint wrap{};
};

struct DmlFormatter::DeleteRun {
  const DO& opt;
  DeleteState state = DeleteState::kStart;
  int depth = 0;
  int align = 0;
  FormatOutput::WrapPoint wrap{};
};

// ---------------------------------------------------------------- INSERT

int DmlFormatter::InsertLineIndent(const InsertRun& run) const {
  // Line indents are relative to indent_.Total(), so column 20 under a total indent of 4 gives 16.
  const int align = run.clause_column - indent_.Total();
  if (run.state == InsertState::kColumns) {
    return run.opt.CRLFBeforeListOfInsertedColumns ? run.opt.ColumnValueIndent : align;
  }
  const InsertClause* const clause = ClauseOf(kInsertClauses, run.state);
  return clause != nullptr ? clause->LineIndent(run.opt, align) : 0;
}

bool DmlFormatter::InsertOnePerLine(const InsertRun& run) const {
  // Only commas directly in the list count. In VALUES (a, f(b, c)) the comma between b and c is at
  // depth 2 and starts no line.
  if (run.depth != 1) {
    return false;
  }
  if (run.state == InsertState::kColumns) {
    return run.opt.OneInsertedColumnInLine;
  }
  const InsertClause* const clause = ClauseOf(kInsertClauses, run.state);
  return clause != nullptr && clause->OnePerLine(run.opt);
}

// Writes INSERT, then lets each round handle one token or construct by run.state and run.depth. It
// returns with the cursor on the token that ends the statement, or on MERGE's next WHEN.
void DmlFormatter::FormatInsert(bool in_merge) {
  InsertRun run{o_.Insert, in_merge};
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (engine_.AtStatementEnd(run.depth)) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket ||
        kind == SqlTokenKind::kComma) {
      InsertPunctuation(run);
      continue;
    }
    if (!cursor_.IsKeyword()) {
      engine_.WriteToken(InsertLineIndent(run));
      continue;
    }
    if (!InsertKeyword(run)) {
      return;
    }
    // InsertKeyword returns true even if no rule consumed the word; writing it here keeps the loop
    // moving.
    if (cursor_.Pos() == start) {
      engine_.WriteToken(InsertLineIndent(run));
    }
  }
}

void DmlFormatter::InsertPunctuation(InsertRun& run) {
  const SqlTokenKind kind = cursor_.Kind();
  // Taken before the bracket or comma changes the state and depth, so it is the indent of the item
  // just finished.
  const int wrap_indent = indent_.Total() + InsertLineIndent(run);
  if (kind == SqlTokenKind::kOpenBracket) {
    // INTO normally sets kColumns. An INSERT without it, as in MERGE's INSERT (a, b), gets the
    // state from its first bracket.
    if (run.depth == 0 && run.state == InsertState::kStart) {
      run.state = InsertState::kColumns;
    }
    bool brk = false;
    // Only the outermost bracket of a list may break the line; deeper ones belong to expressions.
    if (++run.depth == 1) {
      const InsertClause* const clause = ClauseOf(kInsertClauses, run.state);
      brk = run.state == InsertState::kColumns ? run.opt.CRLFBeforeListOfInsertedColumns
                                               : clause != nullptr && clause->BreakAfter(run.opt);
    }
    engine_.WriteToken(InsertLineIndent(run), brk);
    if (run.depth == 1) {
      // The items now start behind the bracket, so the alignment column moves there from the end
      // of the keyword.
      run.clause_column = output_.Column();
      run.wrap = {};
    }
    return;
  }
  if (kind == SqlTokenKind::kCloseBracket) {
    // The last item has no comma after it, so its overflow is checked at the closing bracket.
    if (--run.depth == 0) {
      engine_.WrapCheck(run.wrap, wrap_indent);
    }
    engine_.WriteToken(InsertLineIndent(run));
    return;
  }
  const bool one_per_line = InsertOnePerLine(run);
  // Commas of VALUES count only at depth 1; in the other three states a comma at any depth leads
  // to the wrap check.
  const bool list = run.state == InsertState::kColumns || run.state == InsertState::kMatching ||
                    run.state == InsertState::kReturning ||
                    (run.state == InsertState::kValues && run.depth == 1);
  if (!one_per_line && list) {
    engine_.WrapCheck(run.wrap, wrap_indent);
  }
  // With one item per line, a line comment right after the comma stays on the comma's line, beside
  // the item it follows.
  engine_.WriteToken(InsertLineIndent(run),
                     one_per_line && cursor_.Kind(cursor_.Pos() + 1) != SqlTokenKind::kLineComment);
  // Wrap points are taken at depth 1 only, so that a wrap does not fall between the arguments of a
  // function call.
  if (run.depth == 1) {
    output_.TakeWrapPoint(run.wrap);
  }
}

// A clause, INTO, the SELECT that gives the rows or a sub-construct; false at MERGE's next WHEN.
bool DmlFormatter::InsertKeyword(InsertRun& run) {
  const IO& opt = run.opt;
  const std::string& up = cursor_.Up();
  if (const InsertClause* clause = FindClause(kInsertClauses, up); clause != nullptr && run.depth == 0) {
    run.state = clause->state;
    // VALUES breaks after its bracket; the others after the keyword when no bracket follows.
    const bool after = clause->state != InsertState::kValues &&
                       cursor_.Kind(cursor_.NextSig()) != SqlTokenKind::kOpenBracket &&
                       clause->BreakAfter(opt);
    engine_.EnterClause(*clause, opt, true, after);
    run.clause_column = output_.Column();
    run.wrap = {};
    return true;
  }
  if (run.depth == 0 && up == "INTO") {
    // In INSERT INTO t (a) VALUES (1) RETURNING a INTO x, the first INTO finds the counter at 0
    // and opens the column part; the second finds 1 and is laid out as a variable list.
    if (run.intos++ == 0) {
      engine_.WriteToken(0);
      run.state = InsertState::kColumns;
      run.clause_column = output_.Column();
    } else {
      // The items' indent comes before the keyword's own here. Both are int, so a swap would still
      // compile.
      engine_.FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, false, opt.IndentBeforeINTOItems,
                              opt.IndentBeforeINTO, opt.OneIntoVariableInLine});
    }
    return true;
  }
  if ((up == "SELECT" || up == "WITH") && run.depth == 0) {
    if (opt.CRLFBeforeSELECT) {
      engine_.NewLine();
    }
    // The indent has to be written before Column() is read, because the column passed on is where
    // SELECT or WITH will stand.
    engine_.IndentLine(opt.CRLFBeforeSELECT ? opt.IndentBeforeSELECT : 0);
    if (up == "SELECT") {
      FormatSelect(output_.Column());
    } else {
      FormatWith(output_.Column());
    }
    return true;
  }
  // The WHEN stays unread, so that FormatMerge can start the next branch with it.
  if (run.depth == 0 && up == "WHEN" && run.in_merge) {
    return false;
  }
  engine_.IndentLine(InsertLineIndent(run));
  engine_.FormatSubConstruct();
  return true;
}

// ---------------------------------------------------------------- UPDATE

int DmlFormatter::UpdateLineIndent(const UpdateRun& run) const {
  if (run.state == UpdateState::kTable) {
    return run.opt.CRLFAfterUPDATE ? run.opt.IndentBeforeTableName : run.align;
  }
  // RETURNING and INTO share kReturning, and ClauseOf takes the first match. The RETURNING row
  // therefore has to stay ahead of the INTO row in the table.
  const UpdateClause* const clause = ClauseOf(kUpdateClauses, run.state);
  return clause != nullptr ? clause->LineIndent(run.opt, run.align) : 0;
}

void DmlFormatter::FormatUpdate(bool in_merge) {
  UpdateRun run{o_.Update, in_merge};
  engine_.WriteToken(0, run.opt.CRLFAfterUPDATE);
  // Stored relative to the indent: column 11 under a total indent of 4 gives 7. Later clauses
  // measure it anew behind their own keyword.
  run.align = output_.Column() - indent_.Total();
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (engine_.AtStatementEnd(run.depth)) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      const bool opens = kind == SqlTokenKind::kOpenBracket;
      run.depth += opens ? 1 : -1;
      // Only the bracket that opens the whole RETURNING list takes the clause's break and resets
      // the alignment; a bracket inside an item is written plainly.
      const bool returning_list = opens && run.state == UpdateState::kReturning && run.depth == 1;
      engine_.WriteToken(UpdateLineIndent(run), returning_list && run.opt.CRLFAfterRETURNING);
      if (returning_list) {
        run.align = output_.Column() - indent_.Total();
      }
      continue;
    }
    // In SET a = f(1, 2), b = 3 only the second comma separates assignments. The first is at depth
    // 1 and is written like any other token.
    if (kind == SqlTokenKind::kComma && run.depth == 0 &&
        (run.state == UpdateState::kSet || run.state == UpdateState::kReturning)) {
      UpdateComma(run);
      continue;
    }
    if (!cursor_.IsKeyword()) {
      engine_.WriteToken(UpdateLineIndent(run));
      continue;
    }
    if (!UpdateKeyword(run)) {
      return;
    }
    // UpdateKeyword may leave the cursor where it was; the word is then written as plain text, or
    // the loop would not end.
    if (cursor_.Pos() == start) {
      engine_.WriteToken(UpdateLineIndent(run));
    }
  }
}

void DmlFormatter::UpdateComma(UpdateRun& run) {
  // FormatUpdate calls this for kSet and kReturning only, and both have a row, so the pointer is
  // never null here.
  const UpdateClause& clause = *ClauseOf(kUpdateClauses, run.state);
  const bool one_per_line = clause.OnePerLine(run.opt);
  if (run.state == UpdateState::kSet && one_per_line && run.opt.CRLFBeforeCommaInColumnList) {
    engine_.NewLine();
    // A leading comma goes two columns left of the items, at 5 when they are at 7, which leaves
    // room for the comma and a blank.
    engine_.WriteToken(UpdateLineIndent(run) - 2);
  } else {
    if (!one_per_line) {
      // The check comes before the comma is written and still uses the previous wrap point; the
      // point after this comma is taken at the end.
      engine_.WrapCheck(run.wrap, indent_.Total() + UpdateLineIndent(run));
    }
    engine_.WriteToken(UpdateLineIndent(run),
                       one_per_line && cursor_.Kind(cursor_.Pos() + 1) != SqlTokenKind::kLineComment);
  }
  output_.TakeWrapPoint(run.wrap);
}

// A clause or a sub-construct; false at MERGE's next WHEN.
bool DmlFormatter::UpdateKeyword(UpdateRun& run) {
  const std::string& up = cursor_.Up();
  const UpdateClause* const clause = FindClause(kUpdateClauses, up);
  // SET counts as a clause only while the table is being read, so a later SET cannot restart the
  // list. The other keywords count only outside brackets.
  const bool applies =
      clause != nullptr &&
      (clause->state == UpdateState::kSet ? run.state == UpdateState::kTable : run.depth == 0);
  if (!applies) {
    if (up == "WHEN" && run.depth == 0 && run.in_merge) {
      return false;
    }
    engine_.IndentLine(UpdateLineIndent(run));
    engine_.FormatSubConstruct();
    return true;
  }
  if (up == "WHERE") {
    run.state = UpdateState::kWhere;
    engine_.FormatWhere(engine_.ConditionOf(*clause, run.opt));
  } else if (up == "INTO") {
    // The state stays as it was, so the rest of the statement does not take the layout of the
    // variable list.
    engine_.FormatIntoList(engine_.IntoListOf(*clause, run.opt));
  } else {
    // SET of MERGE's WHEN MATCHED THEN UPDATE stays on its line; RETURNING breaks after its bracket.
    const bool set = clause->state == UpdateState::kSet;
    run.state = clause->state;
    engine_.EnterClause(*clause, run.opt, !set || !run.in_merge,
                        clause->BreakAfter(run.opt) &&
                            (set || cursor_.Kind(cursor_.NextSig()) != SqlTokenKind::kOpenBracket));
    // Measured after EnterClause, since the keyword has to be in the output before the column
    // behind it is known.
    run.align = output_.Column() - indent_.Total();
    run.wrap = {};
  }
  return true;
}

// ---------------------------------------------------------------- DELETE

int DmlFormatter::DeleteLineIndent(const DeleteRun& run) const {
  const DeleteClause* const clause = ClauseOf(kDeleteClauses, run.state);
  // The WHERE and INTO rows carry kStart, so ClauseOf would return the WHERE row for it. The extra
  // test keeps the indent at 0 before the first FROM or RETURNING.
  return clause != nullptr && run.state != DeleteState::kStart ? clause->LineIndent(run.opt, run.align) : 0;
}

void DmlFormatter::FormatDelete() {
  DeleteRun run{o_.Delete};
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    if (engine_.PassBlank()) {
      continue;
    }
    if (engine_.AtStatementEnd(run.depth)) {
      return;
    }
    engine_.TrackDepth(run.depth);
    // TrackDepth has already run, so commas inside a function call have a depth above 0 and are
    // not taken as list separators.
    if (cursor_.Kind() == SqlTokenKind::kComma && run.depth == 0 && run.state == DeleteState::kReturning) {
      const bool one_per_line = run.opt.OneReturningColumnInLine;
      if (!one_per_line) {
        engine_.WrapCheck(run.wrap, indent_.Total() + DeleteLineIndent(run));
      }
      engine_.WriteToken(DeleteLineIndent(run),
                         one_per_line && cursor_.Kind(cursor_.Pos() + 1) != SqlTokenKind::kLineComment);
      output_.TakeWrapPoint(run.wrap);
      continue;
    }
    // The lookup is limited to depth 0, which keeps the FROM and WHERE of a bracketed subquery
    // from being laid out as clauses of the DELETE.
    const DeleteClause* const clause =
        cursor_.IsKeyword() && run.depth == 0 ? FindClause(kDeleteClauses, cursor_.Up()) : nullptr;
    if (clause != nullptr) {
      DeleteClauseKeyword(run, *clause);
      continue;
    }
    if (cursor_.IsKeyword()) {
      engine_.IndentLine(DeleteLineIndent(run));
      if (engine_.FormatSubConstruct() && cursor_.Pos() != start) {
        continue;
      }
    }
    engine_.WriteToken(DeleteLineIndent(run));
  }
}

void DmlFormatter::DeleteClauseKeyword(DeleteRun& run, const DeleteClause& clause) {
  // WHERE and INTO are laid out whole by the engine and return early, leaving run.state, run.align
  // and run.wrap untouched.
  if (clause.keyword == "WHERE") {
    engine_.FormatWhere(engine_.ConditionOf(clause, run.opt));
    return;
  }
  if (clause.keyword == "INTO") {
    engine_.FormatIntoList(engine_.IntoListOf(clause, run.opt));
    return;
  }
  run.state = clause.state;
  const bool returning = clause.state == DeleteState::kReturning;
  // RETURNING with a bracket behind it gets no break after the keyword.
  engine_.EnterClause(clause, run.opt, true,
                      clause.BreakAfter(run.opt) &&
                          (!returning || cursor_.Kind(cursor_.NextSig()) != SqlTokenKind::kOpenBracket));
  run.align = output_.Column() - indent_.Total();
  if (returning) {
    run.wrap = {};
  }
}

// ---------------------------------------------------------------- MERGE

void DmlFormatter::FormatMerge() {
  // USING and WHEN only choose a line break and then fall through to the write at the end of the
  // loop. ON, INSERT, UPDATE, SELECT and WITH hand the cursor to other routines and skip that
  // write once it has moved.
  const TcfMergeOptions& opt = o_.Merge;
  int depth = 0;
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    if (engine_.PassBlank()) {
      continue;
    }
    if (engine_.AtStatementEnd(depth)) {
      return;
    }
    engine_.TrackDepth(depth);
    const bool top = depth == 0 && cursor_.IsKeyword();
    if (top && cursor_.IsKw("USING")) {
      if (opt.CRLFBeforeUSING) {
        engine_.NewLine();
      }
    } else if (top && cursor_.IsKw("ON")) {
      if (opt.CRLFBeforeON) {
        engine_.NewLine();
      }
      // FormatCondition ignores crlf_before for MERGE's ON, so the break is made above. No check
      // for progress is needed, because ConditionKeyword steps past the ON.
      engine_.FormatWhere({false, false, 0, 0}, FormatEngine::ConditionKind::kMergeOn);
      continue;
    } else if (top && cursor_.IsKw("WHEN")) {
      if (opt.CRLFBeforeWHEN) {
        engine_.NewLine();
      }
    } else if (top && (cursor_.IsKw("INSERT") || cursor_.IsKw("UPDATE"))) {
      MergeAction();
      if (cursor_.Pos() != start) {
        continue;
      }
    } else if (cursor_.IsKw("SELECT") || cursor_.IsKw("WITH")) {
      engine_.IndentLine(0);
      if (cursor_.IsKw("SELECT")) {
        FormatSelect(output_.Column());
      } else {
        FormatWith(output_.Column());
      }
      if (cursor_.Pos() != start) {
        continue;
      }
    }
    engine_.WriteToken(0);
  }
}

// The INSERT or UPDATE of a WHEN branch, on a line of its own or where it stands.
void DmlFormatter::MergeAction() {
  const TcfMergeOptions& opt = o_.Merge;
  if (opt.CRLFBeforeINSERT_UPDATE) {
    engine_.NewLine();
  }
  // The branch is laid out as a statement with its own left edge, so the level is changed for its
  // duration and restored for the next WHEN.
  const int saved_level = indent_.level;
  if (opt.CRLFBeforeINSERT_UPDATE) {
    indent_.level += opt.IndentBeforeINSERT_UPDATE;
  } else {
    // Makes the current column the left edge of the branch. At column 30 with base 4 and extra 2
    // the level becomes 24, and the three add up to 30 again.
    indent_.level = output_.Column() - indent_.base - indent_.extra;
  }
  if (cursor_.IsKw("INSERT")) {
    FormatInsert(true);
  } else {
    FormatUpdate(true);
  }
  indent_.level = saved_level;
}

}  // namespace qvs

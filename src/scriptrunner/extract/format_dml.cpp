// INSERT (and UPDATE OR INSERT), UPDATE, DELETE and MERGE.
#include "scriptrunner/extract/format_engine.h"

namespace qvs {
namespace {

using IO = TcfInsertOptions;
using UO = TcfUpdateOptions;
using DO = TcfDeleteOptions;
using InsertClause = Clause<InsertState, IO>;
using UpdateClause = Clause<UpdateState, UO>;
using DeleteClause = Clause<DeleteState, DO>;

// Lays out INSERT, UPDATE, DELETE and MERGE statements by walking the engine's token list from i_
// and writing each token with the breaks and indents the options ask for. Each tokens loop passes
// blanks, stops at a semicolon or at a closing bracket it did not open, and sends clause keywords
// through a table that pairs them with a state and option members. The run structs hold one
// statement's state, bracket depth, alignment and wrap point, while i_, column_, level_ and extra_
// are shared with the whole engine. FormatMerge reuses the INSERT and UPDATE loops for its
// branches, and these hand control back at the next WHEN. Indents passed to WriteToken are
// relative to base_ + level_ + extra_ and take effect only at a line start.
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

// State of one INSERT while its tokens are written; it lives on FormatInsert's stack, so a nested
// statement cannot disturb it.
struct FormatEngine::InsertRun {
  const IO& opt;
  bool in_merge;
  InsertState state = InsertState::kStart;
  int depth = 0;
  int intos = 0;
  // An absolute output column, unlike align in the UPDATE and DELETE runs, which is already
  // relative to the current indent.
  int clause_column = 0;
  WrapPoint wrap;
};

struct FormatEngine::UpdateRun {
  const UO& opt;
  bool in_merge;
  UpdateState state = UpdateState::kTable;
  int depth = 0;
  // Offset from base_ + level_ + extra_ to the column just after the last clause keyword or
  // RETURNING bracket; continuation lines use it when the clause does not break.
  int align = 0;
  WrapPoint wrap;
};

// Needs no in_merge flag, because FormatMerge writes a DELETE branch as plain tokens and does not
// come through FormatDelete.
struct FormatEngine::DeleteRun {
  const DO& opt;
  DeleteState state = DeleteState::kStart;
  int depth = 0;
  int align = 0;
  WrapPoint wrap;
};

// ---------------------------------------------------------------- INSERT

int FormatEngine::InsertLineIndent(const InsertRun& run) const {
  // Turns the absolute column into a relative one, since IndentLine adds the three parts back.
  // With base_ 0, level_ 4, extra_ 0 and clause_column 12, align is 8 and the line starts at 4 + 8
  // = 12.
  const int align = run.clause_column - (base_ + level_ + extra_);
  if (run.state == InsertState::kColumns) {
    return run.opt.CRLFBeforeListOfInsertedColumns ? run.opt.ColumnValueIndent : align;
  }
  const InsertClause* const clause = ClauseOf(kInsertClauses, run.state);
  return clause != nullptr ? clause->LineIndent(run.opt, align) : 0;
}

bool FormatEngine::InsertOnePerLine(const InsertRun& run) const {
  // Only commas directly inside the list's own bracket split it. In VALUES (f(a, b), c) the comma
  // between a and b is at depth 2 and stays on its line.
  if (run.depth != 1) {
    return false;
  }
  if (run.state == InsertState::kColumns) {
    return run.opt.OneInsertedColumnInLine;
  }
  const InsertClause* const clause = ClauseOf(kInsertClauses, run.state);
  return clause != nullptr && clause->OnePerLine(run.opt);
}

void FormatEngine::FormatInsert(bool in_merge) {
  InsertRun run{o_.Insert, in_merge};
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    // The terminator is left unread for the caller. Because a closing bracket at depth 0 ends the
    // loop here, InsertPunctuation never takes the depth below zero.
    if (AtStatementEnd(run.depth)) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket ||
        kind == SqlTokenKind::kComma) {
      InsertPunctuation(run);
      continue;
    }
    if (!IsKeyword(i_)) {
      WriteToken(InsertLineIndent(run));
      continue;
    }
    if (!InsertKeyword(run)) {
      return;
    }
    // InsertKeyword also returns true for a keyword it has no rule for, such as the OR of UPDATE
    // OR INSERT, without moving i_. Writing it here is what lets the loop advance.
    if (i_ == start) {
      WriteToken(InsertLineIndent(run));
    }
  }
}

void FormatEngine::InsertPunctuation(InsertRun& run) {
  const SqlTokenKind kind = Kind(i_);
  const int wrap_indent = base_ + level_ + extra_ + InsertLineIndent(run);
  if (kind == SqlTokenKind::kOpenBracket) {
    // MERGE's INSERT has no INTO, so its first bracket is what opens the column list. With INTO,
    // the state is already kColumns by now.
    if (run.depth == 0 && run.state == InsertState::kStart) {
      run.state = InsertState::kColumns;
    }
    bool brk = false;
    if (++run.depth == 1) {
      const InsertClause* const clause = ClauseOf(kInsertClauses, run.state);
      brk = run.state == InsertState::kColumns ? run.opt.CRLFBeforeListOfInsertedColumns
                                               : clause != nullptr && clause->BreakAfter(run.opt);
    }
    WriteToken(InsertLineIndent(run), brk);
    // Taken after the bracket is written, so that later lines align under the first item. The old
    // wrap point is dropped because it belongs to text before this list.
    if (run.depth == 1) {
      run.clause_column = column_;
      run.wrap = {};
    }
    return;
  }
  if (kind == SqlTokenKind::kCloseBracket) {
    // The last item has no comma after it, so its line is checked here, before the bracket is
    // written.
    if (--run.depth == 0) {
      WrapCheck(run.wrap, wrap_indent);
    }
    WriteToken(InsertLineIndent(run));
    return;
  }
  const bool one_per_line = InsertOnePerLine(run);
  const bool list = run.state == InsertState::kColumns || run.state == InsertState::kMatching ||
                    run.state == InsertState::kReturning ||
                    (run.state == InsertState::kValues && run.depth == 1);
  if (!one_per_line && list) {
    WrapCheck(run.wrap, wrap_indent);
  }
  // A line comment directly after the comma stays beside the item it follows; breaking first would
  // move it down to the next item.
  WriteToken(InsertLineIndent(run), one_per_line && Kind(i_ + 1) != SqlTokenKind::kLineComment);
  // Recorded after the comma is written, and only at depth 1, so a later wrap falls between whole
  // items and not inside a nested call.
  if (run.depth == 1) {
    TakeWrapPoint(run.wrap);
  }
}

// A clause, INTO, the SELECT that gives the rows or a sub-construct; false at MERGE's next WHEN.
bool FormatEngine::InsertKeyword(InsertRun& run) {
  const IO& opt = run.opt;
  const std::string& up = Up(i_);
  if (const InsertClause* clause = FindClause(kInsertClauses, up); clause != nullptr && run.depth == 0) {
    run.state = clause->state;
    // VALUES breaks after its bracket; the others after the keyword when no bracket follows.
    const bool after = clause->state != InsertState::kValues &&
                       Kind(NextSig(i_)) != SqlTokenKind::kOpenBracket && clause->BreakAfter(opt);
    EnterClause(*clause, opt, true, after);
    run.clause_column = column_;
    run.wrap = {};
    return true;
  }
  if (run.depth == 0 && up == "INTO") {
    // In INSERT INTO t (a) VALUES (1) RETURNING a INTO x, the first INTO finds a count of 0 and
    // leads to the table and its columns; the second finds 1 and is laid out as a variable list.
    if (run.intos++ == 0) {
      WriteToken(0);
      run.state = InsertState::kColumns;
      run.clause_column = column_;
    } else {
      FormatIntoList({opt.CRLFBeforeINTO, opt.CRLFAfterINTO, false, opt.IndentBeforeINTOItems,
                      opt.IndentBeforeINTO, opt.OneIntoVariableInLine});
    }
    return true;
  }
  if ((up == "SELECT" || up == "WITH") && run.depth == 0) {
    if (opt.CRLFBeforeSELECT) {
      NewLine();
    }
    IndentLine(opt.CRLFBeforeSELECT ? opt.IndentBeforeSELECT : 0);
    if (up == "SELECT") {
      FormatSelect(column_);
    } else {
      FormatWith(column_);
    }
    return true;
  }
  // WHEN is left unread, so FormatMerge sees it and starts the next branch.
  if (run.depth == 0 && up == "WHEN" && run.in_merge) {
    return false;
  }
  // The indent has to be written first: FormatSubConstruct takes its own indent from column_,
  // which would still be 0 at a line start.
  IndentLine(InsertLineIndent(run));
  FormatSubConstruct();
  return true;
}

// ---------------------------------------------------------------- UPDATE

int FormatEngine::UpdateLineIndent(const UpdateRun& run) const {
  if (run.state == UpdateState::kTable) {
    return run.opt.CRLFAfterUPDATE ? run.opt.IndentBeforeTableName : run.align;
  }
  const UpdateClause* const clause = ClauseOf(kUpdateClauses, run.state);
  return clause != nullptr ? clause->LineIndent(run.opt, run.align) : 0;
}

void FormatEngine::FormatUpdate(bool in_merge) {
  UpdateRun run{o_.Update, in_merge};
  WriteToken(0, run.opt.CRLFAfterUPDATE);
  // Measured after UPDATE and its space, or after the break if the option asks for one; in that
  // case UpdateLineIndent uses the table name's indent instead.
  run.align = column_ - (base_ + level_ + extra_);
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(run.depth)) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      const bool opens = kind == SqlTokenKind::kOpenBracket;
      run.depth += opens ? 1 : -1;
      // The break that RETURNING skips when a bracket follows is made here, after the bracket, and
      // the alignment moves inside it.
      const bool returning_list = opens && run.state == UpdateState::kReturning && run.depth == 1;
      WriteToken(UpdateLineIndent(run), returning_list && run.opt.CRLFAfterRETURNING);
      if (returning_list) {
        run.align = column_ - (base_ + level_ + extra_);
      }
      continue;
    }
    // Only commas between whole items count. In SET a = f(x, y), b = 1 the comma inside f is at
    // depth 1 and is written as an ordinary token.
    if (kind == SqlTokenKind::kComma && run.depth == 0 &&
        (run.state == UpdateState::kSet || run.state == UpdateState::kReturning)) {
      UpdateComma(run);
      continue;
    }
    if (!IsKeyword(i_)) {
      WriteToken(UpdateLineIndent(run));
      continue;
    }
    if (!UpdateKeyword(run)) {
      return;
    }
    if (i_ == start) {
      WriteToken(UpdateLineIndent(run));
    }
  }
}

// Call only in state kSet or kReturning: the table row is dereferenced without a null check, and
// kTable has no row.
void FormatEngine::UpdateComma(UpdateRun& run) {
  const UpdateClause& clause = *ClauseOf(kUpdateClauses, run.state);
  const bool one_per_line = clause.OnePerLine(run.opt);
  if (run.state == UpdateState::kSet && one_per_line && run.opt.CRLFBeforeCommaInColumnList) {
    NewLine();
    // The comma hangs two columns to the left so that the comma and one space bring the name back
    // to the item indent: with an indent of 4, the comma is at 2 and the name at 4.
    WriteToken(UpdateLineIndent(run) - 2);
  } else {
    if (!one_per_line) {
      // Checked before the comma is written, against the wrap point left by the previous comma;
      // the new point is taken only afterwards.
      WrapCheck(run.wrap, base_ + level_ + extra_ + UpdateLineIndent(run));
    }
    WriteToken(UpdateLineIndent(run), one_per_line && Kind(i_ + 1) != SqlTokenKind::kLineComment);
  }
  TakeWrapPoint(run.wrap);
}

// A clause or a sub-construct; false at MERGE's next WHEN.
bool FormatEngine::UpdateKeyword(UpdateRun& run) {
  const std::string& up = Up(i_);
  const UpdateClause* const clause = FindClause(kUpdateClauses, up);
  // SET counts as a clause only while the table is being read, so a later SET is an ordinary
  // keyword. The other clauses must stand outside brackets.
  const bool applies =
      clause != nullptr &&
      (clause->state == UpdateState::kSet ? run.state == UpdateState::kTable : run.depth == 0);
  if (!applies) {
    if (up == "WHEN" && run.depth == 0 && run.in_merge) {
      return false;
    }
    IndentLine(UpdateLineIndent(run));
    FormatSubConstruct();
    return true;
  }
  if (up == "WHERE") {
    run.state = UpdateState::kWhere;
    FormatWhere(ConditionOf(*clause, run.opt));
  } else if (up == "INTO") {
    FormatIntoList(IntoListOf(*clause, run.opt));
  } else {
    // SET of MERGE's WHEN MATCHED THEN UPDATE stays on its line; RETURNING breaks after its bracket.
    const bool set = clause->state == UpdateState::kSet;
    run.state = clause->state;
    EnterClause(*clause, run.opt, !set || !run.in_merge,
                clause->BreakAfter(run.opt) && (set || Kind(NextSig(i_)) != SqlTokenKind::kOpenBracket));
    run.align = column_ - (base_ + level_ + extra_);
    run.wrap = {};
  }
  return true;
}

// ---------------------------------------------------------------- DELETE

int FormatEngine::DeleteLineIndent(const DeleteRun& run) const {
  const DeleteClause* const clause = ClauseOf(kDeleteClauses, run.state);
  // The WHERE and INTO rows carry kStart only to mean no change of state. Without this test a
  // lookup in state kStart could pick one of them and indent the table part by its options.
  return clause != nullptr && run.state != DeleteState::kStart ? clause->LineIndent(run.opt, run.align) : 0;
}

void FormatEngine::FormatDelete() {
  DeleteRun run{o_.Delete};
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(run.depth)) {
      return;
    }
    // Must follow the end test. At the closing bracket of (a) the test still sees depth 1 and goes
    // on; counted first, it would see 0 and end the statement there.
    TrackDepth(run.depth);
    if (Kind(i_) == SqlTokenKind::kComma && run.depth == 0 && run.state == DeleteState::kReturning) {
      const bool one_per_line = run.opt.OneReturningColumnInLine;
      if (!one_per_line) {
        WrapCheck(run.wrap, base_ + level_ + extra_ + DeleteLineIndent(run));
      }
      WriteToken(DeleteLineIndent(run), one_per_line && Kind(i_ + 1) != SqlTokenKind::kLineComment);
      TakeWrapPoint(run.wrap);
      continue;
    }
    const DeleteClause* const clause =
        IsKeyword(i_) && run.depth == 0 ? FindClause(kDeleteClauses, Up(i_)) : nullptr;
    if (clause != nullptr) {
      // This path has no check that i_ moved, so DeleteClauseKeyword has to consume at least the
      // keyword or the loop would not end.
      DeleteClauseKeyword(run, *clause);
      continue;
    }
    if (IsKeyword(i_)) {
      IndentLine(DeleteLineIndent(run));
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteToken(DeleteLineIndent(run));
  }
}

void FormatEngine::DeleteClauseKeyword(DeleteRun& run, const DeleteClause& clause) {
  // Told apart by keyword, since WHERE and INTO share the same state value in the table.
  if (clause.keyword == "WHERE") {
    FormatWhere(ConditionOf(clause, run.opt));
    return;
  }
  if (clause.keyword == "INTO") {
    FormatIntoList(IntoListOf(clause, run.opt));
    return;
  }
  run.state = clause.state;
  const bool returning = clause.state == DeleteState::kReturning;
  EnterClause(clause, run.opt, true,
              clause.BreakAfter(run.opt) && (!returning || Kind(NextSig(i_)) != SqlTokenKind::kOpenBracket));
  run.align = column_ - (base_ + level_ + extra_);
  // Only commas of the RETURNING list use the wrap point, so FROM has nothing to reset.
  if (returning) {
    run.wrap = {};
  }
}

// ---------------------------------------------------------------- MERGE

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
    // USING and WHEN only get their optional break here and then fall through to the plain write
    // at the bottom of the loop.
    if (top && IsKw(i_, "USING")) {
      if (opt.CRLFBeforeUSING) {
        NewLine();
      }
    } else if (top && IsKw(i_, "ON")) {
      if (opt.CRLFBeforeON) {
        NewLine();
      }
      FormatWhere({false, false, 0, 0}, ConditionKind::kMergeOn);
      continue;
    } else if (top && IsKw(i_, "WHEN")) {
      if (opt.CRLFBeforeWHEN) {
        NewLine();
      }
    } else if (top && (IsKw(i_, "INSERT") || IsKw(i_, "UPDATE"))) {
      MergeAction();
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

// The INSERT or UPDATE of a WHEN branch, on a line of its own or where it stands.
void FormatEngine::MergeAction() {
  const TcfMergeOptions& opt = o_.Merge;
  if (opt.CRLFBeforeINSERT_UPDATE) {
    NewLine();
  }
  // The INSERT and UPDATE loops measure from level_, so moving it shifts the whole branch; it must
  // be restored or the next WHEN would be indented too.
  const int saved_level = level_;
  if (opt.CRLFBeforeINSERT_UPDATE) {
    level_ += opt.IndentBeforeINSERT_UPDATE;
  } else {
    // Makes base_ + level_ + extra_ equal the current column. After WHEN MATCHED THEN and a space
    // from column 0, column_ is 18, so with base_ and extra_ 0 the branch's own lines start from
    // 18.
    level_ = column_ - base_ - extra_;
  }
  if (IsKw(i_, "INSERT")) {
    FormatInsert(true);
  } else {
    FormatUpdate(true);
  }
  level_ = saved_level;
}

// A condition indented by the statement's extra indent as well.
void FormatEngine::FormatWhere(const Condition& condition, ConditionKind kind) {
  // Restored from a copy rather than by subtracting extra_, so the level comes back exactly even
  // if the condition changes either value.
  const int saved_level = level_;
  level_ += extra_;
  FormatCondition(kind, condition);
  level_ = saved_level;
}

}  // namespace qvs

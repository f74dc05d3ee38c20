// Blocks, statement lists and the PSQL control statements: IF, FOR, WHILE, WHEN, IN AUTONOMOUS
// TRANSACTION, EXECUTE PROCEDURE / STATEMENT and FETCH.
#include "scriptrunner/extract/format_engine.h"

namespace qvs {

// Lays out a body up to the END that matches its first BEGIN. Blocks nested directly in it are
// counted in begins instead of recursed into, and level_ grows by BlockIndent for each BEGIN.
// Returns with i_ just behind the last END, so what follows it is the caller's.
void FormatEngine::FormatBlock() {
  ResetLevel();
  extra_ = 0;
  int begins = 0;
  const int block_indent = o_.General.BlockIndent;
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (IsKw(i_, "BEGIN")) {
      WriteGeneric(false);
      ++begins;
      level_ += block_indent;
      continue;
    }
    if (IsKw(i_, "END")) {
      Dedent(block_indent, false);
      // With one BEGIN open, this END closes the body itself: it goes on a line of its own at
      // base_, whatever level_ holds. For BEGIN BEGIN END END, the first END finds begins at 2 and
      // lowers it to 1; the second finds 1 and returns.
      if (begins == 1) {
        if (!AtLineStart() && !out_.empty()) {
          LineBreak();
        }
        Spaces(base_);
        EmitToken(i_++);
        return;
      }
      WriteGeneric(false);
      --begins;
      Dedent(0, true);
      continue;
    }
    if ((IsKw(i_, "PROCEDURE") || IsKw(i_, "FUNCTION")) && in_package_) {
      if (!IsKw(PrevSig(i_), "BEGIN")) {
        BreakBefore(i_);
      }
      if (AtLineStart()) {
        Spaces(block_indent);
      }
      // Set rather than added to, so each routine of the package starts one block deep however the
      // previous one left level_.
      level_ = block_indent;
      FormatSubRoutine(true);
      ResetLevel();
      if (i_ != start) {
        continue;
      }
    }
    if (kind == SqlTokenKind::kKeyword) {
      // A token that StatementAt recognises as a statement form is not offered to
      // FormatSubConstruct, even when DispatchStatement declined it. The test on i_ below sends a
      // token that was reported as handled but not passed to WriteGeneric, which keeps the loop
      // from stalling on it.
      if (DispatchStatement() || (StatementAt(i_) == FormatStatement::kNone && FormatSubConstruct())) {
        if (i_ != start) {
          continue;
        }
      }
    }
    WriteGeneric(false);
  }
}

// Writes what may stand after THEN, ELSE or DO: one statement including its ";", or a whole BEGIN
// ... END. begins is 0 for the single statement and 1 once a block is open, and that decides
// whether a ";" or the END finishes the call. A ";" behind the END is not taken.
void FormatEngine::FormatStatementList() {
  int depth = 0;
  int begins = 0;
  const int block_indent = o_.General.BlockIndent;
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (IsKw(i_, "BEGIN")) {
      if (begins == 0) {
        WriteGeneric(false);
        begins = 1;
        level_ += block_indent;
      } else {
        // The inner call meets this same BEGIN with its own begins at 0, writes it and returns
        // behind the matching END. So begins here does not go beyond 1, and the next END seen by
        // this loop is its own.
        FormatStatementList();
      }
      continue;
    }
    if (IsKw(i_, "END")) {
      Dedent(block_indent, false);
      WriteGeneric(false);
      Dedent(0, true);
      return;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      WriteGeneric(false);
      if (begins == 0) {
        return;
      }
      continue;
    }
    if (kind == SqlTokenKind::kKeyword) {
      bool handled = DispatchStatement();
      if (!handled && StatementAt(start) == FormatStatement::kNone) {
        handled = FormatSubConstruct() && i_ != start;
      }
      if (handled) {
        // The formatter may have stopped on a blank or a comment. The look ahead goes past it
        // without moving i_, so that token is still there to be written.
        const int next = Kind(i_) == SqlTokenKind::kCloseBracket || Kind(i_) == SqlTokenKind::kSemicolon ||
                                 !IsInsignificant(Kind(i_))
                             ? i_
                             : NextSig(i_);
        // A lone statement is not finished while its ";" is still to come, so the loop goes round
        // once more to write it. An IF has already used up the ";" of its branch: in "IF (a) THEN
        // x = 1; y = 2;" the next token is y, which belongs to the caller, and the list ends here.
        if (begins > 0 || Kind(next) == SqlTokenKind::kSemicolon ||
            (depth > 0 && Kind(next) == SqlTokenKind::kCloseBracket)) {
          continue;
        }
        return;
      }
    }
    TrackDepth(depth);
    WriteGeneric(false);
  }
}

// Writes the IF word and the condition token by token, then hands THEN and ELSE to IfThen and
// IfElse, which write the branches through FormatStatementList. An ELSE IF comes back into this
// same loop, so a chain is handled without recursion and each part gets the same saved_level.
void FormatEngine::FormatIf() {
  const int saved_level = level_;
  int depth = 0;
  int continuation = 0;  // a condition's lines after its opening bracket
  bool between = false;  // the next AND belongs to BETWEEN
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon && depth <= 0) {
      return;
    }
    if (IsKw(i_, "THEN") || IsKw(i_, "ELSE")) {
      continuation = 0;
      const bool goes_on = IsKw(i_, "THEN") ? IfThen(saved_level) : IfElse(saved_level);
      if (!goes_on) {
        return;
      }
      continue;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      // Set at the outermost bracket and kept until THEN or ELSE. WriteToken applies it at line
      // start, so it shifts the condition's continuation lines by 4 and leaves tokens in mid-line
      // alone.
      if (depth == 0) {
        continuation = 4;
      }
      ++depth;
    } else if (kind == SqlTokenKind::kCloseBracket) {
      --depth;
    }
    if (IsKw(i_, "BETWEEN")) {
      between = true;
    }
    if (IsKw(i_, "AND") || IsKw(i_, "OR")) {
      IfLogic(continuation, between);
      continue;
    }
    const int start = i_;
    // IF is kept out of FormatSubConstruct because it is this statement's own first word and is
    // written by WriteToken below.
    if (kind == SqlTokenKind::kKeyword && !IsKw(i_, "IF") && FormatSubConstruct() && i_ != start) {
      continue;
    }
    WriteToken(continuation);
  }
}

// THEN and its statement; true when an ELSE follows.
bool FormatEngine::IfThen(int saved_level) {
  const TcfIfThenElseOptions& opt = o_.IfThenElse;
  const bool begin_follows = NextIsKw(i_, "BEGIN");
  const bool if_follows = NextIsKw(i_, "IF");
  IndentLine(0);
  EmitToken(i_);
  if (opt.CRLFAfterTHEN && !(begin_follows && opt.NoCRLFBetweenTHEN_BEGIN)) {
    BreakOrSpace();
  } else {
    SpaceAfter(i_);
  }
  // A nested IF is indented like any other single statement but does not set single_. A BEGIN gets
  // neither, since FormatStatementList adds the indent for the block's contents itself.
  if (!begin_follows && !if_follows) {
    single_ = true;
  }
  if (!begin_follows) {
    level_ += o_.General.BlockIndent;
  }
  // Advanced this late because the look ahead and the spacing above are all taken relative to
  // THEN.
  ++i_;
  FormatStatementList();
  level_ = saved_level;
  // Blanks or comments may lie between the branch and ELSE. They are looked past but not consumed,
  // so the loop in FormatIf still meets them before the ELSE.
  return IsKw(IsInsignificant(Kind(i_)) ? NextSig(i_) : i_, "ELSE");
}

// ELSE and its statement; true for ELSE IF, whose condition the IF goes on with.
bool FormatEngine::IfElse(int saved_level) {
  const TcfIfThenElseOptions& opt = o_.IfThenElse;
  // The shift applies to ELSE and to its statement. With level_ 2, IndentBeforeELSE 1 and
  // BlockIndent 2, ELSE stands at level 3 and a single statement at 5, then level_ returns to 2.
  // After ELSE IF the shift lasts until IfThen restores saved_level, so it does not add up along a
  // chain.
  if (opt.IndentBeforeELSE != 0) {
    level_ += opt.IndentBeforeELSE;
    else_indent_ = opt.IndentBeforeELSE;
  }
  const bool begin_follows = NextIsKw(i_, "BEGIN");
  const bool if_follows = NextIsKw(i_, "IF");
  if (!AtLineStart() && !out_.empty()) {
    LineBreak();
  }
  IndentLine(0);
  EmitToken(i_);
  // A line comment directly behind ELSE also rules out the break, so the comment stays on the ELSE
  // line.
  if (opt.CRLFAfterELSE && !(if_follows && opt.NoCRLFBetweenELSE_IF) &&
      !(begin_follows && opt.NoCRLFBetweenELSE_BEGIN) && Kind(i_ + 1) != SqlTokenKind::kLineComment) {
    BreakOrSpace();
  } else {
    SpaceAfter(i_);
  }
  if (!if_follows && !begin_follows) {
    single_ = true;
    level_ += o_.General.BlockIndent;
  }
  ++i_;
  // IF is written here, on the ELSE line unless a break was asked for, and i_ is left on its
  // condition. Returning true makes FormatIf carry on from there.
  if (if_follows) {
    SkipInsignificant();
    IndentLine(0);
    EmitToken(i_);
    SpaceAfter(i_);
    ++i_;
    return true;
  }
  FormatStatementList();
  level_ = saved_level;
  return false;
}

// AND or OR of an IF condition, on a line of its own when the options say so.
void FormatEngine::IfLogic(int continuation, bool& between) {
  const TcfIfThenElseOptions& opt = o_.IfThenElse;
  const bool is_and = IsKw(i_, "AND");
  // In "a BETWEEN 1 AND 5 AND b = 2" the first AND belongs to the range and is written as a plain
  // token. It clears the flag, so the second AND is laid out as a logical operator.
  if (is_and && between) {
    between = false;
    WriteToken(continuation);
    return;
  }
  if (is_and ? opt.CRLFBeforeAND : opt.CRLFBeforeOR) {
    NewLine();
  }
  IndentLine(continuation);
  EmitToken(i_);
  if (is_and ? opt.CRLFAfterAND : opt.CRLFAfterOR) {
    BreakOrSpace();
  } else {
    SpaceAfter(i_);
  }
  ++i_;
}

// Writes FOR, passes the query to the SELECT, EXECUTE or WITH formatter, and takes over again at
// DO for the loop body. This relies on those formatters returning at DO without writing it, as
// FormatExecute does.
void FormatEngine::FormatFor() {
  single_ = false;
  const int saved_level = level_;
  const TcfForOptions& opt = o_.For;
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    const bool is_select = IsKw(i_, "SELECT");
    const bool is_execute = IsKw(i_, "EXECUTE");
    const bool is_with = IsKw(i_, "WITH");
    if (is_select || is_execute || is_with) {
      const bool crlf = is_select    ? opt.CRLFBeforeSELECT
                        : is_execute ? opt.CRLFBeforeEXECUTE
                                     : opt.CRLFBeforeWITH;
      if (crlf && !AtLineStart()) {
        LineBreak();
      }
      // Raised for the query and taken back at DO. With level_ 2 and SelectExecuteIndent 4 the
      // query is laid out from level 6, while DO and a BEGIN after it return to 2.
      level_ += opt.SelectExecuteIndent;
      if (is_select) {
        // FormatSelect and FormatWith take an absolute column, hence base_ is added; FormatExecute
        // reads the indent state itself.
        FormatSelect(base_ + level_);
      } else if (is_execute) {
        FormatExecute();
      } else {
        FormatWith(base_ + level_);
      }
      if (i_ != start) {
        continue;
      }
    }
    if (IsKw(i_, "DO")) {
      level_ -= opt.SelectExecuteIndent;
      if (opt.CRLFBeforeDO) {
        NewLine();
      }
      const bool begin_follows = NextIsKw(i_, "BEGIN");
      IndentLine(0);
      EmitToken(i_);
      if (!begin_follows) {
        NewLine();
        level_ += o_.General.BlockIndent;
      } else if (opt.CRLFBeforeBEGIN) {
        NewLine();
      } else {
        SpaceAfter(i_);
      }
      ++i_;
      FormatStatementList();
      level_ = saved_level;
      return;
    }
    WriteToken(0);
  }
  level_ = saved_level;
}

// Shared by the statements whose head is plain tokens up to DO; the caller passes the break
// options of its own form. A ";" met before any DO is left to the caller.
void FormatEngine::FormatDoLoop(const TcfDoLoopOptions& options) {
  const int saved_level = level_;
  WriteToken(0);
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    if (IsKw(i_, "DO")) {
      single_ = false;
      if (options.CRLFBeforeDO && !AtLineStart()) {
        LineBreak();
      }
      const bool begin_follows = NextIsKw(i_, "BEGIN");
      IndentLine(0);
      EmitToken(i_);
      // A single statement goes on the next line, one block deeper. With BEGIN the level stays,
      // because FormatStatementList indents the block's contents.
      if (!begin_follows) {
        single_ = true;
        LineBreak();
        level_ += o_.General.BlockIndent;
      } else if (options.CRLFBeforeBEGIN) {
        LineBreak();
      } else {
        SpaceAfter(i_);
      }
      ++i_;
      FormatStatementList();
      level_ = saved_level;
      return;
    }
    WriteToken(0);
  }
}

// State of one EXECUTE statement, passed between FormatExecute and its helpers. The state tells
// whether commas separate parameters or variables, and with that which options and indent apply.
struct FormatEngine::ExecuteRun {
  const TcfExecuteOptions& opt;
  ExecuteState state = ExecuteState::kStatement;
  int depth = 0;
  int keyword_indent = 0;  // of the clause keyword that started the current line
  int align = 0;
  WrapPoint wrap;

  // Indent of a line that starts inside the current part, relative to base, level and extra. Items
  // set one per line line up under the first when that one shares the line with the bracket or
  // keyword; otherwise the configured item indent is used.
  int ItemIndent() const {
    switch (state) {
      case ExecuteState::kParams:
        return keyword_indent +
               (opt.OneParamValueInLine && !opt.CRLFBeforeParamsList ? align : opt.IndentBeforeParamValue);
      case ExecuteState::kVariables:
        return keyword_indent +
               (opt.OneVariableInLine && !opt.CRLFBeforeVarsList ? align : opt.IndentBeforeVariable);
      case ExecuteState::kStatement:
        break;
    }
    return keyword_indent;
  }
  // Unlike ItemIndent this leaves out keyword_indent, so wrapped lines are measured from the
  // statement's own indent.
  int WrapIndent() const {
    return state == ExecuteState::kParams ? opt.IndentBeforeParamValue : opt.IndentBeforeVariable;
  }
};

namespace {

using EO = TcfExecuteOptions;
using ExecuteClause = Clause<ExecuteState, EO>;

// WITH stands as "WITH TRANSACTION" (AUTONOMOUS or COMMON) and "WITH CALLER"; RETURNING_VALUES and
// INTO start the variables.
constexpr std::array<ExecuteClause, 7> kExecuteClauses{{
    {"ON", ExecuteState::kStatement, &EO::CRLFBeforeOnExternal, &EO::IndentBeforeOnExternal},
    {"AS", ExecuteState::kStatement, &EO::CRLFBeforeAsUser, &EO::IndentBeforeAsUser},
    {"PASSWORD", ExecuteState::kStatement, &EO::CRLFBeforePassword, &EO::IndentBeforePassword},
    {"WITH TRANSACTION", ExecuteState::kStatement, &EO::CRLFBeforeWithTransaction,
     &EO::IndentBeforeWithTransaction},
    {"WITH CALLER", ExecuteState::kStatement, &EO::CRLFBeforeWithCallerPrivileges,
     &EO::IndentBeforeWithCallerPrivileges},
    {"RETURNING_VALUES", ExecuteState::kVariables, &EO::CRLFBeforeRETURNING,
     &EO::IndentBeforeRETURNING_VALUES, &EO::CRLFBeforeVarsList},
    {"INTO", ExecuteState::kVariables, &EO::CRLFBeforeINTO, &EO::IndentBeforeINTO, &EO::CRLFBeforeVarsList},
}};

}  // namespace

void FormatEngine::FormatExecute() {
  ExecuteRun run{o_.Execute};
  WriteToken(0);
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      // The last variable has no comma behind it to trigger the margin check, so it is checked
      // here before the ";" goes to the caller.
      if (run.state == ExecuteState::kVariables && !run.opt.OneVariableInLine) {
        WrapCheck(run.wrap, base_ + level_ + extra_ + run.WrapIndent());
      }
      return;
    }
    // DO belongs to the enclosing FOR, which resumes its own layout at this token.
    if (run.depth == 0 && IsKw(i_, "DO")) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      if (!ExecuteBracket(run)) {
        return;
      }
      continue;
    }
    if (run.depth == 0 && IsKeyword(i_) && ExecuteClauseKeyword(run)) {
      continue;
    }
    if (kind == SqlTokenKind::kComma) {
      // The depth test keeps commas of nested calls out: in "(f(a, b), c)" the comma between a and
      // b is at depth 2 and neither breaks the line nor becomes a wrap point.
      const bool params = run.state == ExecuteState::kParams && run.depth == 1;
      const bool one_per_line = (params && run.opt.OneParamValueInLine) ||
                                (run.state == ExecuteState::kVariables && run.opt.OneVariableInLine);
      if (!one_per_line && run.depth <= 1) {
        // The check comes before the comma is written and uses the point taken after the previous
        // comma, so it judges the item just finished. The new point is taken once this comma is
        // out.
        WrapCheck(run.wrap, base_ + level_ + extra_ + run.WrapIndent());
      }
      WriteToken(run.ItemIndent(), one_per_line && Kind(i_ + 1) != SqlTokenKind::kLineComment);
      if (run.state == ExecuteState::kVariables || params) {
        TakeWrapPoint(run.wrap);
      }
      continue;
    }
    WriteToken(run.ItemIndent());
  }
}

// The parameter list opens and closes; false at a bracket that closes what the statement stands in.
bool FormatEngine::ExecuteBracket(ExecuteRun& run) {
  if (Kind(i_) == SqlTokenKind::kOpenBracket) {
    const bool opens_params = run.depth == 0 && run.state == ExecuteState::kStatement;
    ++run.depth;
    WriteToken(run.ItemIndent(), opens_params && run.opt.CRLFBeforeParamsList);
    if (opens_params) {
      run.state = ExecuteState::kParams;
      // Distance from the line's indent to the column reached behind the bracket. With base 0,
      // level 2, no other indent and column 30, align is 28, and a later parameter line starts at
      // 2 + 28 = 30 again.
      run.align = column_ - (base_ + level_ + extra_ + run.keyword_indent);
    }
    return true;
  }
  --run.depth;
  if (run.depth == 0 && run.state == ExecuteState::kParams) {
    if (!run.opt.OneParamValueInLine) {
      WrapCheck(run.wrap, base_ + level_ + extra_ + run.WrapIndent());
    }
    run.wrap = {};
    WriteToken(run.ItemIndent());
    // Back to kStatement, so another bracket at depth 0 opens a list too, as in EXECUTE STATEMENT
    // ('...') (:a, :b).
    run.state = ExecuteState::kStatement;
    return true;
  }
  // This bracket was not opened by the statement. It stays unwritten for the caller that opened
  // it.
  if (run.depth < 0) {
    return false;
  }
  WriteToken(run.ItemIndent());
  return true;
}

// A clause keyword from the table; false for any other keyword.
bool FormatEngine::ExecuteClauseKeyword(ExecuteRun& run) {
  std::string key = Up(i_);
  // WITH alone does not identify a clause; the word after it selects the table row.
  if (key == "WITH") {
    key = NextIsKw(i_, "AUTONOMOUS") || NextIsKw(i_, "COMMON") ? "WITH TRANSACTION"
          : NextIsKw(i_, "CALLER")                             ? "WITH CALLER"
                                                               : "";
  }
  const ExecuteClause* const clause = FindClause(kExecuteClauses, key);
  if (clause == nullptr) {
    return false;
  }
  // keyword_indent changes only when the clause starts a line. A clause that stays on the current
  // line keeps the indent of the keyword that opened that line.
  if (clause->BreakBefore(run.opt)) {
    NewLine();
    run.keyword_indent = clause->Indent(run.opt);
  }
  // Rows marked kStatement leave the state alone, so once the variables have begun, it stays
  // kVariables to the end of the statement.
  if (clause->state == ExecuteState::kVariables) {
    run.state = ExecuteState::kVariables;
  }
  WriteToken(run.keyword_indent, clause->BreakAfter(run.opt));
  run.align = column_ - (base_ + level_ + extra_ + run.keyword_indent);
  run.wrap = {};
  return true;
}

// Writes FETCH and the cursor up to INTO, then the variable list. The ";" is left to the caller.
void FormatEngine::FormatFetch() {
  const TcfFetchOptions& opt = o_.Fetch;
  bool in_vars = false;
  int keyword_indent = 0;
  int align = 0;
  WrapPoint wrap;
  // Captures by reference, so it sees the keyword_indent and align that are set when INTO is
  // reached.
  const auto variable_indent = [&] {
    return keyword_indent + (opt.CRLFBeforeVarsList ? opt.IndentBeforeVariable : align);
  };
  WriteToken(0);
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    if (IsKw(i_, "INTO") && !in_vars) {
      if (opt.CRLFBeforeINTO) {
        NewLine();
      }
      if (AtLineStart()) {
        keyword_indent = opt.IndentBeforeINTO;
      }
      IndentLine(keyword_indent);
      EmitToken(i_);
      if (opt.CRLFBeforeVarsList) {
        LineBreak();
      } else {
        SpaceAfter(i_);
      }
      // Measured after INTO and its space or break are out, and used when the variables begin on
      // the INTO line. With base and extra 0, level 2, keyword_indent 0 and column 18, it is 16,
      // which brings wrapped variables back to column 18.
      align = column_ - (base_ + level_ + extra_ + keyword_indent);
      in_vars = true;
      ++i_;
      continue;
    }
    const int indent = in_vars ? variable_indent() : keyword_indent;
    if (kind == SqlTokenKind::kComma && in_vars) {
      if (!opt.OneVariableInLine) {
        // WrapCheck takes an absolute column, while IndentLine below adds base, level and extra by
        // itself and so gets the relative value.
        WrapCheck(wrap, base_ + level_ + extra_ + variable_indent());
      }
      IndentLine(indent);
      EmitToken(i_);
      if (opt.OneVariableInLine) {
        LineBreak();
      } else {
        SpaceAfter(i_);
        TakeWrapPoint(wrap);
      }
      ++i_;
      continue;
    }
    WriteToken(indent);
  }
}

}  // namespace qvs

// Blocks, statement lists and the PSQL control statements: IF, FOR, WHILE, WHEN, IN AUTONOMOUS
// TRANSACTION, EXECUTE PROCEDURE / STATEMENT and FETCH.
#include "sql/format/format_engine.h"

namespace qvs {

// Works from the body's BEGIN to the END that matches it, taking that END and leaving what follows
// it to the caller. The body's own BEGIN and any other BEGIN this loop meets are counted in
// `begins`, not handled by recursion. The level starts afresh, so everything is measured from
// indent_.base, which FormatSubRoutine shifts for a nested routine.
void PsqlFormatter::FormatBlock() {
  indent_.ResetLevel();
  indent_.extra = 0;
  int begins = 0;
  const int block_indent = o_.General.BlockIndent;
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (cursor_.IsKw("BEGIN")) {
      engine_.WriteGeneric(false);
      ++begins;
      indent_.level += block_indent;
      continue;
    }
    if (cursor_.IsKw("END")) {
      // This comes before the END is written, because the END must already stand outside the lines
      // of its block.
      indent_.Dedent(block_indent, false);
      // The body's last END goes to indent_.base whatever the level has become, so it lines up
      // with the header even if a statement inside left the level changed.
      if (begins == 1) {
        if (!output_.AtLineStart() && !output_.Empty()) {
          output_.LineBreak();
        }
        output_.Spaces(indent_.base);
        engine_.EmitToken(cursor_.Take());
        return;
      }
      engine_.WriteGeneric(false);
      --begins;
      indent_.Dedent(0, true);
      continue;
    }
    // A routine inside a package starts here. The break before it is skipped right after the
    // package's BEGIN, where nothing separates the two.
    if ((cursor_.IsKw("PROCEDURE") || cursor_.IsKw("FUNCTION")) && indent_.in_package) {
      if (!cursor_.IsKw(cursor_.PrevSig(cursor_.Pos()), "BEGIN")) {
        engine_.BreakBefore(cursor_.Pos());
      }
      if (output_.AtLineStart()) {
        output_.Spaces(block_indent);
      }
      indent_.level = block_indent;
      FormatSubRoutine(true);
      indent_.ResetLevel();
      // If the sub-routine rules took no token, control falls through to the generic write below.
      // Going round again from the same position would loop forever.
      if (cursor_.Pos() != start) {
        continue;
      }
    }
    // Whole statements are tried first. A sub-construct is tried only where no statement starts,
    // and either counts as handled only if the cursor moved, for the same reason as above.
    if (kind == SqlTokenKind::kKeyword) {
      if (engine_.DispatchStatement() ||
          (engine_.StatementAt(cursor_.Pos()) == FormatStatement::kNone && engine_.FormatSubConstruct())) {
        if (cursor_.Pos() != start) {
          continue;
        }
      }
    }
    engine_.WriteGeneric(false);
  }
}

// Takes one statement with its semicolon or, when a BEGIN comes first, everything up to that
// block's END. This is what lets FormatBody use one call for both forms of a THEN, ELSE or DO.
// `begins` is 0 or 1 here, since deeper blocks go to a nested call.
void PsqlFormatter::FormatStatementList() {
  int depth = 0;
  int begins = 0;
  const int block_indent = o_.General.BlockIndent;
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (cursor_.IsKw("BEGIN")) {
      if (begins == 0) {
        engine_.WriteGeneric(false);
        begins = 1;
        indent_.level += block_indent;
      } else {
        // The nested call starts on this same BEGIN with its own `begins` at 0, so it writes the
        // BEGIN, takes the block and returns after its END.
        FormatStatementList();
      }
      continue;
    }
    if (cursor_.IsKw("END")) {
      indent_.Dedent(block_indent, false);
      engine_.WriteGeneric(false);
      indent_.Dedent(0, true);
      return;
    }
    // Inside a block a semicolon merely separates statements. Without one it ends the single
    // statement, and the next statement belongs to the caller.
    if (kind == SqlTokenKind::kSemicolon) {
      engine_.WriteGeneric(false);
      if (begins == 0) {
        return;
      }
      continue;
    }
    if (kind == SqlTokenKind::kKeyword) {
      bool handled = engine_.DispatchStatement();
      if (!handled && engine_.StatementAt(start) == FormatStatement::kNone) {
        handled = engine_.FormatSubConstruct() && cursor_.Pos() != start;
      }
      if (handled) {
        // A handled statement may stop before its semicolon or have taken it already, so the next
        // significant token decides. In "IF (a) THEN IF (b) THEN x = 1; y = 2;" the inner IF has
        // used up "x = 1;" and the next token is y, so the list returns and y stays outside the
        // outer IF.
        const int next = cursor_.Kind() == SqlTokenKind::kCloseBracket ||
                                 cursor_.Kind() == SqlTokenKind::kSemicolon ||
                                 !IsInsignificant(cursor_.Kind())
                             ? cursor_.Pos()
                             : cursor_.NextSig();
        // Going on is right inside a block, when the semicolon still has to be written, or when
        // the construct stood in brackets that are still open.
        if (begins > 0 || cursor_.Kind(next) == SqlTokenKind::kSemicolon ||
            (depth > 0 && cursor_.Kind(next) == SqlTokenKind::kCloseBracket)) {
          continue;
        }
        return;
      }
    }
    engine_.TrackDepth(depth);
    engine_.WriteGeneric(false);
  }
}

// One loop carries the condition, THEN, ELSE and a whole ELSE IF chain. saved_level is read once
// at the start, so every branch of the chain returns to the level of the first IF. A semicolon
// outside brackets is left for the caller to write.
void PsqlFormatter::FormatIf() {
  const int saved_level = indent_.level;
  int depth = 0;
  int continuation = 0;  // a condition's lines after its opening bracket
  bool between = false;  // the next AND belongs to BETWEEN
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon && depth <= 0) {
      return;
    }
    if (cursor_.IsKw("THEN") || cursor_.IsKw("ELSE")) {
      continuation = 0;
      const bool goes_on = cursor_.IsKw("THEN") ? IfThen(saved_level) : IfElse(saved_level);
      if (!goes_on) {
        return;
      }
      continue;
    }
    // The deeper continuation starts at the outermost bracket and stays until THEN or ELSE, so a
    // condition made of several bracketed parts keeps it between them.
    if (kind == SqlTokenKind::kOpenBracket) {
      if (depth == 0) {
        continuation = 4;
      }
      ++depth;
    } else if (kind == SqlTokenKind::kCloseBracket) {
      --depth;
    }
    // In "a BETWEEN 1 AND 5 AND b = 2" the first AND finds this flag set, clears it and stays on
    // the line. The second is a logical AND and follows the line-break options.
    if (cursor_.IsKw("BETWEEN")) {
      between = true;
    }
    if (cursor_.IsKw("AND") || cursor_.IsKw("OR")) {
      IfLogic(continuation, between);
      continue;
    }
    const int start = cursor_.Pos();
    // IF itself is kept out of the sub-construct rules, because this loop is already laying it out
    // and has to write the word.
    if (kind == SqlTokenKind::kKeyword && !cursor_.IsKw("IF") && engine_.FormatSubConstruct() &&
        cursor_.Pos() != start) {
      continue;
    }
    engine_.WriteToken(continuation);
  }
}

// THEN and its statement; true when an ELSE follows.
bool PsqlFormatter::IfThen(int saved_level) {
  const TcfIfThenElseOptions& opt = o_.IfThenElse;
  // Both look-aheads are taken while the cursor is still on THEN, since FormatBody moves past it.
  const bool begin_follows = cursor_.NextIsKw(cursor_.Pos(), "BEGIN");
  const bool if_follows = cursor_.NextIsKw(cursor_.Pos(), "IF");
  engine_.IndentLine(0);
  engine_.EmitToken(cursor_.Pos());
  // With both options on, "THEN BEGIN" stays on one line while a plain statement after THEN still
  // gets its own.
  if (opt.CRLFAfterTHEN && !(begin_follows && opt.NoCRLFBetweenTHEN_BEGIN)) {
    engine_.BreakOrSpace();
  } else {
    engine_.SpaceAfter(cursor_.Pos());
  }
  FormatBody(begin_follows, if_follows, saved_level);
  // This only peeks past blanks and comments. When no ELSE follows they are still unread, and the
  // code that comes next places them.
  return cursor_.IsKw(IsInsignificant(cursor_.Kind()) ? cursor_.NextSig() : cursor_.Pos(), "ELSE");
}

// ELSE and its statement; true for ELSE IF, whose condition the IF goes on with.
bool PsqlFormatter::IfElse(int saved_level) {
  const TcfIfThenElseOptions& opt = o_.IfThenElse;
  // The extra step holds for the ELSE and its statement, until FormatBody puts back saved_level.
  // At level 2 with IndentBeforeELSE 2 and BlockIndent 2, ELSE stands at 4, its single statement
  // at 6, and the level returns to 2.
  if (opt.IndentBeforeELSE != 0) {
    indent_.level += opt.IndentBeforeELSE;
    indent_.else_indent = opt.IndentBeforeELSE;
  }
  const bool begin_follows = cursor_.NextIsKw(cursor_.Pos(), "BEGIN");
  const bool if_follows = cursor_.NextIsKw(cursor_.Pos(), "IF");
  if (!output_.AtLineStart() && !output_.Empty()) {
    output_.LineBreak();
  }
  engine_.IndentLine(0);
  engine_.EmitToken(cursor_.Pos());
  // A line comment that is the very next token stays beside the ELSE instead of being pushed to
  // the following line.
  if (opt.CRLFAfterELSE && !(if_follows && opt.NoCRLFBetweenELSE_IF) &&
      !(begin_follows && opt.NoCRLFBetweenELSE_BEGIN) &&
      cursor_.Kind(cursor_.Pos() + 1) != SqlTokenKind::kLineComment) {
    engine_.BreakOrSpace();
  } else {
    engine_.SpaceAfter(cursor_.Pos());
  }
  // The IF is written here and not passed to a nested FormatIf, so a long ELSE IF chain does not
  // step further right with each link. Skipping to the IF may write a comment first, hence the new
  // IndentLine before it.
  if (if_follows) {
    cursor_.Advance();
    engine_.SkipInsignificant();
    engine_.IndentLine(0);
    engine_.EmitToken(cursor_.Pos());
    engine_.SpaceAfter(cursor_.Pos());
    cursor_.Advance();
    return true;
  }
  FormatBody(begin_follows, false, saved_level);
  return false;
}

// The statement of the THEN, ELSE or DO at the current token: a block, or one statement a step further
// in, which its semicolon ends (single_). An IF there marks its own statements at its THEN and ELSE: a
// mark set here would stay on through a block of that IF and move the block's lines back at its first
// semicolon.
void PsqlFormatter::FormatBody(bool block, bool if_follows, int saved_level) {
  // A block gets no step here because FormatStatementList adds it after writing BEGIN. At level 2
  // with BlockIndent 2, a single statement stands at 4, while BEGIN stands at 2 and its contents
  // at 4.
  if (!block) {
    indent_.level += o_.General.BlockIndent;
  }
  indent_.single = !block && !if_follows;
  // The caller has written THEN, ELSE or DO but left the cursor on it, so it is stepped over
  // before the statement is read.
  cursor_.Advance();
  FormatStatementList();
  indent_.level = saved_level;
}

// The DO of a loop at the current token, on a line of its own when the loop's options say so, and the
// loop's statement. Every loop lays out its DO and statement alike; FOR's own step is only to take back
// the indent of its SELECT or EXECUTE first.
void PsqlFormatter::FormatLoopDo(bool crlf_before_do, bool crlf_before_begin, int saved_level) {
  if (crlf_before_do) {
    output_.LineBreak();
  }
  const bool block = cursor_.NextIsKw(cursor_.Pos(), "BEGIN");
  engine_.IndentLine(0);
  engine_.EmitToken(cursor_.Pos());
  // Without a block the statement gets its own line whatever the options say; the option decides
  // only about "DO BEGIN".
  if (!block || crlf_before_begin) {
    output_.LineBreak();
  } else {
    engine_.SpaceAfter(cursor_.Pos());
  }
  FormatBody(block, cursor_.NextIsKw(cursor_.Pos(), "IF"), saved_level);
}

// AND or OR of an IF condition, on a line of its own when the options say so.
void PsqlFormatter::IfLogic(int continuation, bool& between) {
  const TcfIfThenElseOptions& opt = o_.IfThenElse;
  const bool is_and = cursor_.IsKw("AND");
  if (is_and && between) {
    between = false;
    engine_.WriteToken(continuation);
    return;
  }
  if (is_and ? opt.CRLFBeforeAND : opt.CRLFBeforeOR) {
    engine_.NewLine();
  }
  engine_.IndentLine(continuation);
  engine_.EmitToken(cursor_.Pos());
  if (is_and ? opt.CRLFAfterAND : opt.CRLFAfterOR) {
    engine_.BreakOrSpace();
  } else {
    engine_.SpaceAfter(cursor_.Pos());
  }
  cursor_.Advance();
}

// The query or EXECUTE is handed to its own rules, which stop at DO, and FormatLoopDo then
// finishes the loop.
void PsqlFormatter::FormatFor() {
  const int saved_level = indent_.level;
  const TcfForOptions& opt = o_.For;
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    const bool is_select = cursor_.IsKw("SELECT");
    const bool is_execute = cursor_.IsKw("EXECUTE");
    const bool is_with = cursor_.IsKw("WITH");
    if (is_select || is_execute || is_with) {
      const bool crlf = is_select    ? opt.CRLFBeforeSELECT
                        : is_execute ? opt.CRLFBeforeEXECUTE
                                     : opt.CRLFBeforeWITH;
      if (crlf && !output_.AtLineStart()) {
        output_.LineBreak();
      }
      // This step covers the query alone and is taken back at DO. At level 2 with a step of 4, the
      // query starts at level 6 and DO at level 2. The DML rules get the absolute column, while
      // FormatExecute reads the level from the shared indent.
      indent_.level += opt.SelectExecuteIndent;
      if (is_select) {
        dml_.FormatSelect(indent_.base + indent_.level);
      } else if (is_execute) {
        FormatExecute();
      } else {
        dml_.FormatWith(indent_.base + indent_.level);
      }
      if (cursor_.Pos() != start) {
        continue;
      }
    }
    if (cursor_.IsKw("DO")) {
      indent_.level -= opt.SelectExecuteIndent;
      FormatLoopDo(opt.CRLFBeforeDO, opt.CRLFBeforeBEGIN, saved_level);
      return;
    }
    engine_.WriteToken(0);
  }
  indent_.level = saved_level;
}

// Serves loops whose head holds no query, so no indent has to be taken back before DO. The caller
// chooses the options that apply.
void PsqlFormatter::FormatDoLoop(const TcfDoLoopOptions& options) {
  const int saved_level = indent_.level;
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    if (cursor_.IsKw("DO")) {
      FormatLoopDo(options.CRLFBeforeDO, options.CRLFBeforeBEGIN, saved_level);
      return;
    }
    engine_.WriteToken(0);
  }
}

// The state of one FormatExecute call, passed to its helpers. It goes from kStatement to kParams
// at a bracket, back at the matching one, and to kVariables at INTO or RETURNING_VALUES, where it
// stays. All indents in it are relative to indent_.Total().
struct PsqlFormatter::ExecuteRun {
  const TcfExecuteOptions& opt;
  ExecuteState state = ExecuteState::kStatement;
  int depth = 0;
  int keyword_indent = 0;  // of the clause keyword that started the current line
  // The distance from the keyword's indent to the first item. With a total of 0, keyword_indent 2
  // and the column at 7 after "INTO ", it is 5, and later items stand at 2 + 5 = 7.
  int align = 0;
  FormatOutput::WrapPoint wrap{};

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
  // No wrap point is set in kStatement, as the closing bracket and each clause keyword clear it,
  // so that state needs no value of its own.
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

// Stops without taking the semicolon, the DO of an enclosing FOR, or a closing bracket it did not
// open.
void PsqlFormatter::FormatExecute() {
  ExecuteRun run{o_.Execute};
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      // Wrapping is checked when the next comma arrives, and the last variable has none, so the
      // end of the statement checks it.
      if (run.state == ExecuteState::kVariables && !run.opt.OneVariableInLine) {
        engine_.WrapCheck(run.wrap, indent_.Total() + run.WrapIndent());
      }
      return;
    }
    if (run.depth == 0 && cursor_.IsKw("DO")) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      if (!ExecuteBracket(run)) {
        return;
      }
      continue;
    }
    // Keywords inside brackets are not clauses: the AS of CAST(x AS INTEGER) in a parameter must
    // not start a new line.
    if (run.depth == 0 && cursor_.IsKeyword() && ExecuteClauseKeyword(run)) {
      continue;
    }
    if (kind == SqlTokenKind::kComma) {
      // Only commas directly in the list separate parameters. In "(F(a, b), c)" the first comma is
      // at depth 2 and the second at depth 1, so only the second may break the line.
      const bool params = run.state == ExecuteState::kParams && run.depth == 1;
      const bool one_per_line = (params && run.opt.OneParamValueInLine) ||
                                (run.state == ExecuteState::kVariables && run.opt.OneVariableInLine);
      // The check uses the point left by the previous comma and must run before TakeWrapPoint
      // replaces it. If the line passes the margin at the third comma, it is broken after the
      // second.
      if (!one_per_line && run.depth <= 1) {
        engine_.WrapCheck(run.wrap, indent_.Total() + run.WrapIndent());
      }
      engine_.WriteToken(run.ItemIndent(),
                         one_per_line && cursor_.Kind(cursor_.Pos() + 1) != SqlTokenKind::kLineComment);
      if (run.state == ExecuteState::kVariables || params) {
        output_.TakeWrapPoint(run.wrap);
      }
      continue;
    }
    engine_.WriteToken(run.ItemIndent());
  }
}

// The parameter list opens and closes; false at a bracket that closes what the statement stands in.
bool PsqlFormatter::ExecuteBracket(ExecuteRun& run) {
  if (cursor_.Kind() == SqlTokenKind::kOpenBracket) {
    // A bracket met in kStatement outside other brackets opens a list. In "EXECUTE STATEMENT (s)
    // (a, b)" both lists pass through kParams, one after the other.
    const bool opens_params = run.depth == 0 && run.state == ExecuteState::kStatement;
    ++run.depth;
    engine_.WriteToken(run.ItemIndent(), opens_params && run.opt.CRLFBeforeParamsList);
    if (opens_params) {
      run.state = ExecuteState::kParams;
      // Measured after the bracket is written, so it includes the bracket and any space or break
      // that follows.
      run.align = output_.Column() - (indent_.Total() + run.keyword_indent);
    }
    return true;
  }
  --run.depth;
  if (run.depth == 0 && run.state == ExecuteState::kParams) {
    if (!run.opt.OneParamValueInLine) {
      engine_.WrapCheck(run.wrap, indent_.Total() + run.WrapIndent());
    }
    run.wrap = {};
    // Written before the state changes, so a bracket that starts a line is indented like the
    // parameters.
    engine_.WriteToken(run.ItemIndent());
    run.state = ExecuteState::kStatement;
    return true;
  }
  if (run.depth < 0) {
    return false;
  }
  engine_.WriteToken(run.ItemIndent());
  return true;
}

// A clause keyword from the table; false for any other keyword.
bool PsqlFormatter::ExecuteClauseKeyword(ExecuteRun& run) {
  std::string key = cursor_.Up();
  if (key == "WITH") {
    key = cursor_.NextIsKw(cursor_.Pos(), "AUTONOMOUS") || cursor_.NextIsKw(cursor_.Pos(), "COMMON")
              ? "WITH TRANSACTION"
          : cursor_.NextIsKw(cursor_.Pos(), "CALLER") ? "WITH CALLER"
                                                      : "";
  }
  const ExecuteClause* const clause = FindClause(kExecuteClauses, key);
  if (clause == nullptr) {
    return false;
  }
  // The keyword's indent changes only when it starts a line. Otherwise the items stay relative to
  // the keyword that did.
  if (clause->BreakBefore(run.opt)) {
    engine_.NewLine();
    run.keyword_indent = clause->Indent(run.opt);
  }
  if (clause->state == ExecuteState::kVariables) {
    run.state = ExecuteState::kVariables;
  }
  engine_.WriteToken(run.keyword_indent, clause->BreakAfter(run.opt));
  run.align = output_.Column() - (indent_.Total() + run.keyword_indent);
  // A point from an earlier list must not be used to break the line of this clause.
  run.wrap = {};
  return true;
}

// Follows the same pattern as FormatExecute for the single list after INTO, and leaves the
// semicolon to the caller.
void PsqlFormatter::FormatFetch() {
  const TcfFetchOptions& opt = o_.Fetch;
  bool in_vars = false;
  int keyword_indent = 0;
  int align = 0;
  FormatOutput::WrapPoint wrap{};
  const auto variable_indent = [&] {
    return keyword_indent + (opt.CRLFBeforeVarsList ? opt.IndentBeforeVariable : align);
  };
  engine_.WriteToken(0);
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    if (cursor_.IsKw("INTO") && !in_vars) {
      if (opt.CRLFBeforeINTO) {
        engine_.NewLine();
      }
      if (output_.AtLineStart()) {
        keyword_indent = opt.IndentBeforeINTO;
      }
      engine_.IndentLine(keyword_indent);
      engine_.EmitToken(cursor_.Pos());
      if (opt.CRLFBeforeVarsList) {
        output_.LineBreak();
      } else {
        engine_.SpaceAfter(cursor_.Pos());
      }
      // Taken after the space, and it works in mid-line too: after "FETCH C INTO " from column 0
      // it is 13, and variables on later lines line up there.
      align = output_.Column() - (indent_.Total() + keyword_indent);
      in_vars = true;
      cursor_.Advance();
      continue;
    }
    const int indent = in_vars ? variable_indent() : keyword_indent;
    if (kind == SqlTokenKind::kComma && in_vars) {
      if (!opt.OneVariableInLine) {
        engine_.WrapCheck(wrap, indent_.Total() + variable_indent());
      }
      engine_.IndentLine(indent);
      engine_.EmitToken(cursor_.Pos());
      if (opt.OneVariableInLine) {
        output_.LineBreak();
      } else {
        engine_.SpaceAfter(cursor_.Pos());
        output_.TakeWrapPoint(wrap);
      }
      cursor_.Advance();
      continue;
    }
    engine_.WriteToken(indent);
  }
}

}  // namespace qvs

// Blocks, statement lists and the PSQL control statements: IF, FOR, WHILE, WHEN, IN AUTONOMOUS
// TRANSACTION, EXECUTE PROCEDURE / STATEMENT and FETCH.
#include "sql/format/format_engine.h"

namespace qvs {

void PsqlFormatter::FormatBlock() {
  engine_.ResetLevel();
  engine_.extra_ = 0;
  int begins = 0;
  const int block_indent = engine_.o_.General.BlockIndent;
  while (engine_.Inside(engine_.i_)) {
    const int start = engine_.i_;
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (engine_.PassBlank()) {
      continue;
    }
    if (engine_.IsKw(engine_.i_, "BEGIN")) {
      engine_.WriteGeneric(false);
      ++begins;
      engine_.level_ += block_indent;
      continue;
    }
    if (engine_.IsKw(engine_.i_, "END")) {
      engine_.Dedent(block_indent, false);
      if (begins == 1) {
        if (!engine_.AtLineStart() && !engine_.out_.empty()) {
          engine_.LineBreak();
        }
        engine_.Spaces(engine_.base_);
        engine_.EmitToken(engine_.i_++);
        return;
      }
      engine_.WriteGeneric(false);
      --begins;
      engine_.Dedent(0, true);
      continue;
    }
    if ((engine_.IsKw(engine_.i_, "PROCEDURE") || engine_.IsKw(engine_.i_, "FUNCTION")) &&
        engine_.in_package_) {
      if (!engine_.IsKw(engine_.PrevSig(engine_.i_), "BEGIN")) {
        engine_.BreakBefore(engine_.i_);
      }
      if (engine_.AtLineStart()) {
        engine_.Spaces(block_indent);
      }
      engine_.level_ = block_indent;
      FormatSubRoutine(true);
      engine_.ResetLevel();
      if (engine_.i_ != start) {
        continue;
      }
    }
    if (kind == SqlTokenKind::kKeyword) {
      if (engine_.DispatchStatement() ||
          (engine_.StatementAt(engine_.i_) == FormatStatement::kNone && engine_.FormatSubConstruct())) {
        if (engine_.i_ != start) {
          continue;
        }
      }
    }
    engine_.WriteGeneric(false);
  }
}

void PsqlFormatter::FormatStatementList() {
  int depth = 0;
  int begins = 0;
  const int block_indent = engine_.o_.General.BlockIndent;
  while (engine_.Inside(engine_.i_)) {
    const int start = engine_.i_;
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (engine_.PassBlank()) {
      continue;
    }
    if (engine_.IsKw(engine_.i_, "BEGIN")) {
      if (begins == 0) {
        engine_.WriteGeneric(false);
        begins = 1;
        engine_.level_ += block_indent;
      } else {
        FormatStatementList();
      }
      continue;
    }
    if (engine_.IsKw(engine_.i_, "END")) {
      engine_.Dedent(block_indent, false);
      engine_.WriteGeneric(false);
      engine_.Dedent(0, true);
      return;
    }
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
        handled = engine_.FormatSubConstruct() && engine_.i_ != start;
      }
      if (handled) {
        const int next = engine_.Kind(engine_.i_) == SqlTokenKind::kCloseBracket ||
                                 engine_.Kind(engine_.i_) == SqlTokenKind::kSemicolon ||
                                 !IsInsignificant(engine_.Kind(engine_.i_))
                             ? engine_.i_
                             : engine_.NextSig(engine_.i_);
        if (begins > 0 || engine_.Kind(next) == SqlTokenKind::kSemicolon ||
            (depth > 0 && engine_.Kind(next) == SqlTokenKind::kCloseBracket)) {
          continue;
        }
        return;
      }
    }
    engine_.TrackDepth(depth);
    engine_.WriteGeneric(false);
  }
}

void PsqlFormatter::FormatIf() {
  const int saved_level = engine_.level_;
  int depth = 0;
  int continuation = 0;  // a condition's lines after its opening bracket
  bool between = false;  // the next AND belongs to BETWEEN
  while (engine_.Inside(engine_.i_)) {
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon && depth <= 0) {
      return;
    }
    if (engine_.IsKw(engine_.i_, "THEN") || engine_.IsKw(engine_.i_, "ELSE")) {
      continuation = 0;
      const bool goes_on = engine_.IsKw(engine_.i_, "THEN") ? IfThen(saved_level) : IfElse(saved_level);
      if (!goes_on) {
        return;
      }
      continue;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      if (depth == 0) {
        continuation = 4;
      }
      ++depth;
    } else if (kind == SqlTokenKind::kCloseBracket) {
      --depth;
    }
    if (engine_.IsKw(engine_.i_, "BETWEEN")) {
      between = true;
    }
    if (engine_.IsKw(engine_.i_, "AND") || engine_.IsKw(engine_.i_, "OR")) {
      IfLogic(continuation, between);
      continue;
    }
    const int start = engine_.i_;
    if (kind == SqlTokenKind::kKeyword && !engine_.IsKw(engine_.i_, "IF") && engine_.FormatSubConstruct() &&
        engine_.i_ != start) {
      continue;
    }
    engine_.WriteToken(continuation);
  }
}

// THEN and its statement; true when an ELSE follows.
bool PsqlFormatter::IfThen(int saved_level) {
  const TcfIfThenElseOptions& opt = engine_.o_.IfThenElse;
  const bool begin_follows = engine_.NextIsKw(engine_.i_, "BEGIN");
  const bool if_follows = engine_.NextIsKw(engine_.i_, "IF");
  engine_.IndentLine(0);
  engine_.EmitToken(engine_.i_);
  if (opt.CRLFAfterTHEN && !(begin_follows && opt.NoCRLFBetweenTHEN_BEGIN)) {
    engine_.BreakOrSpace();
  } else {
    engine_.SpaceAfter(engine_.i_);
  }
  FormatBody(begin_follows, if_follows, saved_level);
  return engine_.IsKw(IsInsignificant(engine_.Kind(engine_.i_)) ? engine_.NextSig(engine_.i_) : engine_.i_,
                      "ELSE");
}

// ELSE and its statement; true for ELSE IF, whose condition the IF goes on with.
bool PsqlFormatter::IfElse(int saved_level) {
  const TcfIfThenElseOptions& opt = engine_.o_.IfThenElse;
  if (opt.IndentBeforeELSE != 0) {
    engine_.level_ += opt.IndentBeforeELSE;
    engine_.else_indent_ = opt.IndentBeforeELSE;
  }
  const bool begin_follows = engine_.NextIsKw(engine_.i_, "BEGIN");
  const bool if_follows = engine_.NextIsKw(engine_.i_, "IF");
  if (!engine_.AtLineStart() && !engine_.out_.empty()) {
    engine_.LineBreak();
  }
  engine_.IndentLine(0);
  engine_.EmitToken(engine_.i_);
  if (opt.CRLFAfterELSE && !(if_follows && opt.NoCRLFBetweenELSE_IF) &&
      !(begin_follows && opt.NoCRLFBetweenELSE_BEGIN) &&
      engine_.Kind(engine_.i_ + 1) != SqlTokenKind::kLineComment) {
    engine_.BreakOrSpace();
  } else {
    engine_.SpaceAfter(engine_.i_);
  }
  if (if_follows) {
    ++engine_.i_;
    engine_.SkipInsignificant();
    engine_.IndentLine(0);
    engine_.EmitToken(engine_.i_);
    engine_.SpaceAfter(engine_.i_);
    ++engine_.i_;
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
  if (!block) {
    engine_.level_ += engine_.o_.General.BlockIndent;
  }
  engine_.single_ = !block && !if_follows;
  ++engine_.i_;
  FormatStatementList();
  engine_.level_ = saved_level;
}

// The DO of a loop at the current token, on a line of its own when the loop's options say so, and the
// loop's statement. Every loop lays out its DO and statement alike; FOR's own step is only to take back
// the indent of its SELECT or EXECUTE first.
void PsqlFormatter::FormatLoopDo(bool crlf_before_do, bool crlf_before_begin, int saved_level) {
  if (crlf_before_do) {
    engine_.LineBreak();
  }
  const bool block = engine_.NextIsKw(engine_.i_, "BEGIN");
  engine_.IndentLine(0);
  engine_.EmitToken(engine_.i_);
  if (!block || crlf_before_begin) {
    engine_.LineBreak();
  } else {
    engine_.SpaceAfter(engine_.i_);
  }
  FormatBody(block, engine_.NextIsKw(engine_.i_, "IF"), saved_level);
}

// AND or OR of an IF condition, on a line of its own when the options say so.
void PsqlFormatter::IfLogic(int continuation, bool& between) {
  const TcfIfThenElseOptions& opt = engine_.o_.IfThenElse;
  const bool is_and = engine_.IsKw(engine_.i_, "AND");
  if (is_and && between) {
    between = false;
    engine_.WriteToken(continuation);
    return;
  }
  if (is_and ? opt.CRLFBeforeAND : opt.CRLFBeforeOR) {
    engine_.NewLine();
  }
  engine_.IndentLine(continuation);
  engine_.EmitToken(engine_.i_);
  if (is_and ? opt.CRLFAfterAND : opt.CRLFAfterOR) {
    engine_.BreakOrSpace();
  } else {
    engine_.SpaceAfter(engine_.i_);
  }
  ++engine_.i_;
}

void PsqlFormatter::FormatFor() {
  const int saved_level = engine_.level_;
  const TcfForOptions& opt = engine_.o_.For;
  engine_.WriteToken(0);
  while (engine_.Inside(engine_.i_)) {
    const int start = engine_.i_;
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    const bool is_select = engine_.IsKw(engine_.i_, "SELECT");
    const bool is_execute = engine_.IsKw(engine_.i_, "EXECUTE");
    const bool is_with = engine_.IsKw(engine_.i_, "WITH");
    if (is_select || is_execute || is_with) {
      const bool crlf = is_select    ? opt.CRLFBeforeSELECT
                        : is_execute ? opt.CRLFBeforeEXECUTE
                                     : opt.CRLFBeforeWITH;
      if (crlf && !engine_.AtLineStart()) {
        engine_.LineBreak();
      }
      engine_.level_ += opt.SelectExecuteIndent;
      if (is_select) {
        engine_.dml_.FormatSelect(engine_.base_ + engine_.level_);
      } else if (is_execute) {
        FormatExecute();
      } else {
        engine_.dml_.FormatWith(engine_.base_ + engine_.level_);
      }
      if (engine_.i_ != start) {
        continue;
      }
    }
    if (engine_.IsKw(engine_.i_, "DO")) {
      engine_.level_ -= opt.SelectExecuteIndent;
      FormatLoopDo(opt.CRLFBeforeDO, opt.CRLFBeforeBEGIN, saved_level);
      return;
    }
    engine_.WriteToken(0);
  }
  engine_.level_ = saved_level;
}

void PsqlFormatter::FormatDoLoop(const TcfDoLoopOptions& options) {
  const int saved_level = engine_.level_;
  engine_.WriteToken(0);
  while (engine_.Inside(engine_.i_)) {
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    if (engine_.IsKw(engine_.i_, "DO")) {
      FormatLoopDo(options.CRLFBeforeDO, options.CRLFBeforeBEGIN, saved_level);
      return;
    }
    engine_.WriteToken(0);
  }
}

struct PsqlFormatter::ExecuteRun {
  const TcfExecuteOptions& opt;
  ExecuteState state = ExecuteState::kStatement;
  int depth = 0;
  int keyword_indent = 0;  // of the clause keyword that started the current line
  int align = 0;
  FormatEngine::WrapPoint wrap{};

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

void PsqlFormatter::FormatExecute() {
  ExecuteRun run{engine_.o_.Execute};
  engine_.WriteToken(0);
  while (engine_.Inside(engine_.i_)) {
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      if (run.state == ExecuteState::kVariables && !run.opt.OneVariableInLine) {
        engine_.WrapCheck(run.wrap, engine_.base_ + engine_.level_ + engine_.extra_ + run.WrapIndent());
      }
      return;
    }
    if (run.depth == 0 && engine_.IsKw(engine_.i_, "DO")) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket || kind == SqlTokenKind::kCloseBracket) {
      if (!ExecuteBracket(run)) {
        return;
      }
      continue;
    }
    if (run.depth == 0 && engine_.IsKeyword(engine_.i_) && ExecuteClauseKeyword(run)) {
      continue;
    }
    if (kind == SqlTokenKind::kComma) {
      const bool params = run.state == ExecuteState::kParams && run.depth == 1;
      const bool one_per_line = (params && run.opt.OneParamValueInLine) ||
                                (run.state == ExecuteState::kVariables && run.opt.OneVariableInLine);
      if (!one_per_line && run.depth <= 1) {
        engine_.WrapCheck(run.wrap, engine_.base_ + engine_.level_ + engine_.extra_ + run.WrapIndent());
      }
      engine_.WriteToken(run.ItemIndent(),
                         one_per_line && engine_.Kind(engine_.i_ + 1) != SqlTokenKind::kLineComment);
      if (run.state == ExecuteState::kVariables || params) {
        engine_.TakeWrapPoint(run.wrap);
      }
      continue;
    }
    engine_.WriteToken(run.ItemIndent());
  }
}

// The parameter list opens and closes; false at a bracket that closes what the statement stands in.
bool PsqlFormatter::ExecuteBracket(ExecuteRun& run) {
  if (engine_.Kind(engine_.i_) == SqlTokenKind::kOpenBracket) {
    const bool opens_params = run.depth == 0 && run.state == ExecuteState::kStatement;
    ++run.depth;
    engine_.WriteToken(run.ItemIndent(), opens_params && run.opt.CRLFBeforeParamsList);
    if (opens_params) {
      run.state = ExecuteState::kParams;
      run.align = engine_.column_ - (engine_.base_ + engine_.level_ + engine_.extra_ + run.keyword_indent);
    }
    return true;
  }
  --run.depth;
  if (run.depth == 0 && run.state == ExecuteState::kParams) {
    if (!run.opt.OneParamValueInLine) {
      engine_.WrapCheck(run.wrap, engine_.base_ + engine_.level_ + engine_.extra_ + run.WrapIndent());
    }
    run.wrap = {};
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
  std::string key = engine_.Up(engine_.i_);
  if (key == "WITH") {
    key = engine_.NextIsKw(engine_.i_, "AUTONOMOUS") || engine_.NextIsKw(engine_.i_, "COMMON")
              ? "WITH TRANSACTION"
          : engine_.NextIsKw(engine_.i_, "CALLER") ? "WITH CALLER"
                                                   : "";
  }
  const ExecuteClause* const clause = FindClause(kExecuteClauses, key);
  if (clause == nullptr) {
    return false;
  }
  if (clause->BreakBefore(run.opt)) {
    engine_.NewLine();
    run.keyword_indent = clause->Indent(run.opt);
  }
  if (clause->state == ExecuteState::kVariables) {
    run.state = ExecuteState::kVariables;
  }
  engine_.WriteToken(run.keyword_indent, clause->BreakAfter(run.opt));
  run.align = engine_.column_ - (engine_.base_ + engine_.level_ + engine_.extra_ + run.keyword_indent);
  run.wrap = {};
  return true;
}

void PsqlFormatter::FormatFetch() {
  const TcfFetchOptions& opt = engine_.o_.Fetch;
  bool in_vars = false;
  int keyword_indent = 0;
  int align = 0;
  FormatEngine::WrapPoint wrap{};
  const auto variable_indent = [&] {
    return keyword_indent + (opt.CRLFBeforeVarsList ? opt.IndentBeforeVariable : align);
  };
  engine_.WriteToken(0);
  while (engine_.Inside(engine_.i_)) {
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (engine_.PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    if (engine_.IsKw(engine_.i_, "INTO") && !in_vars) {
      if (opt.CRLFBeforeINTO) {
        engine_.NewLine();
      }
      if (engine_.AtLineStart()) {
        keyword_indent = opt.IndentBeforeINTO;
      }
      engine_.IndentLine(keyword_indent);
      engine_.EmitToken(engine_.i_);
      if (opt.CRLFBeforeVarsList) {
        engine_.LineBreak();
      } else {
        engine_.SpaceAfter(engine_.i_);
      }
      align = engine_.column_ - (engine_.base_ + engine_.level_ + engine_.extra_ + keyword_indent);
      in_vars = true;
      ++engine_.i_;
      continue;
    }
    const int indent = in_vars ? variable_indent() : keyword_indent;
    if (kind == SqlTokenKind::kComma && in_vars) {
      if (!opt.OneVariableInLine) {
        engine_.WrapCheck(wrap, engine_.base_ + engine_.level_ + engine_.extra_ + variable_indent());
      }
      engine_.IndentLine(indent);
      engine_.EmitToken(engine_.i_);
      if (opt.OneVariableInLine) {
        engine_.LineBreak();
      } else {
        engine_.SpaceAfter(engine_.i_);
        engine_.TakeWrapPoint(wrap);
      }
      ++engine_.i_;
      continue;
    }
    engine_.WriteToken(indent);
  }
}

}  // namespace qvs

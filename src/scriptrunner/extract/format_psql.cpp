// Blocks, statement lists and the PSQL control statements: IF, FOR, WHILE, WHEN, IN AUTONOMOUS
// TRANSACTION, EXECUTE PROCEDURE / STATEMENT and FETCH.
#include "scriptrunner/extract/format_engine.h"

namespace qvs {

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
    if ((IsKw(i_, "PROCEDURE") || IsKw(i_, "FUNCTION")) && (context_ == 4 || context_ == 5)) {
      if (!IsKw(PrevSig(i_), "BEGIN")) {
        BreakBefore(i_);
      }
      if (AtLineStart()) {
        Spaces(block_indent);
      }
      level_ = block_indent;
      FormatSubRoutine(true);
      ResetLevel();
      if (i_ != start) {
        continue;
      }
    }
    if (kind == SqlTokenKind::kKeyword) {
      if (DispatchStatement() || (StatementKind(i_) == 0 && FormatSubConstruct())) {
        if (i_ != start) {
          continue;
        }
      }
    }
    WriteGeneric(false);
  }
}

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
      if (!handled && StatementKind(start) == 0) {
        handled = FormatSubConstruct() && i_ != start;
      }
      if (handled) {
        const int next = Kind(i_) == SqlTokenKind::kCloseBracket || Kind(i_) == SqlTokenKind::kSemicolon ||
                                 !IsInsignificant(Kind(i_))
                             ? i_
                             : NextSig(i_);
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

void FormatEngine::FormatIf() {
  const int saved_level = level_;
  const int block_indent = o_.General.BlockIndent;
  const TcfIfThenElseOptions& opt = o_.IfThenElse;
  int depth = 0;
  int continuation = 0;
  bool between = false;
  const auto current_sig = [&] { return IsInsignificant(Kind(i_)) ? NextSig(i_) : i_; };
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon && depth <= 0) {
      return;
    }
    if (IsKw(i_, "THEN")) {
      continuation = 0;
      const bool begin_follows = NextIsKw(i_, "BEGIN");
      const bool if_follows = NextIsKw(i_, "IF");
      IndentLine(0);
      EmitToken(i_);
      if (opt.CRLFAfterTHEN && !(begin_follows && opt.NoCRLFBetweenTHEN_BEGIN)) {
        BreakOrSpace();
      } else {
        SpaceAfter(i_);
      }
      if (!begin_follows && !if_follows) {
        single_ = true;
      }
      if (!begin_follows) {
        level_ += block_indent;
      }
      ++i_;
      FormatStatementList();
      level_ = saved_level;
      if (!IsKw(current_sig(), "ELSE")) {
        return;
      }
      continue;
    }
    if (IsKw(i_, "ELSE")) {
      continuation = 0;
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
      if (opt.CRLFAfterELSE && !(if_follows && opt.NoCRLFBetweenELSE_IF) &&
          !(begin_follows && opt.NoCRLFBetweenELSE_BEGIN) && Kind(i_ + 1) != SqlTokenKind::kLineComment) {
        BreakOrSpace();
      } else {
        SpaceAfter(i_);
      }
      if (!if_follows && !begin_follows) {
        single_ = true;
        level_ += block_indent;
      }
      ++i_;
      if (if_follows) {
        SkipInsignificant();
        IndentLine(0);
        EmitToken(i_);
        SpaceAfter(i_);
        ++i_;
        continue;
      }
      FormatStatementList();
      level_ = saved_level;
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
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
      const bool is_and = IsKw(i_, "AND");
      if (is_and && between) {
        between = false;
        WriteToken(continuation);
        continue;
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
      continue;
    }
    const int start = i_;
    if (kind == SqlTokenKind::kKeyword && !IsKw(i_, "IF") && FormatSubConstruct() && i_ != start) {
      continue;
    }
    WriteToken(continuation);
  }
}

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
      level_ += opt.SelectExecuteIndent;
      if (is_select) {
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

void FormatEngine::FormatExecute() {
  const TcfExecuteOptions& opt = o_.Execute;
  int state = 1;
  int depth = 0;
  int keyword_indent = 0;
  int align = 0;
  WrapPoint wrap;
  const auto item_indent = [&] {
    if (state == 2) {
      return keyword_indent +
             (opt.OneParamValueInLine && !opt.CRLFBeforeParamsList ? align : opt.IndentBeforeParamValue);
    }
    if (state == 5) {
      return keyword_indent +
             (opt.OneVariableInLine && !opt.CRLFBeforeVarsList ? align : opt.IndentBeforeVariable);
    }
    return keyword_indent;
  };
  const auto wrap_indent = [&] { return state == 2 ? opt.IndentBeforeParamValue : opt.IndentBeforeVariable; };
  WriteToken(0);
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      if (state == 5 && !opt.OneVariableInLine) {
        WrapCheck(wrap, base_ + level_ + extra_ + wrap_indent());
      }
      return;
    }
    if (depth == 0 && IsKw(i_, "DO")) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      const bool opens_params = depth == 0 && state == 1;
      ++depth;
      if (opens_params) {
        WriteToken(item_indent(), opt.CRLFBeforeParamsList);
        state = 2;
        align = column_ - (base_ + level_ + extra_ + keyword_indent);
        continue;
      }
      WriteToken(item_indent());
      continue;
    }
    if (kind == SqlTokenKind::kCloseBracket) {
      --depth;
      if (depth == 0 && state == 2) {
        if (!opt.OneParamValueInLine) {
          WrapCheck(wrap, base_ + level_ + extra_ + wrap_indent());
        }
        wrap = {};
        WriteToken(item_indent());
        state = 1;
        continue;
      }
      if (depth < 0) {
        return;
      }
      WriteToken(item_indent());
      continue;
    }
    if (depth == 0 && IsKeyword(i_)) {
      bool crlf = false;
      int indent = -1;
      bool starts_vars = false;
      if (IsKw(i_, "ON")) {
        crlf = opt.CRLFBeforeOnExternal, indent = opt.IndentBeforeOnExternal;
      } else if (IsKw(i_, "AS")) {
        crlf = opt.CRLFBeforeAsUser, indent = opt.IndentBeforeAsUser;
      } else if (IsKw(i_, "PASSWORD")) {
        crlf = opt.CRLFBeforePassword, indent = opt.IndentBeforePassword;
      } else if (IsKw(i_, "WITH") && (NextIsKw(i_, "AUTONOMOUS") || NextIsKw(i_, "COMMON"))) {
        crlf = opt.CRLFBeforeWithTransaction, indent = opt.IndentBeforeWithTransaction;
      } else if (IsKw(i_, "WITH") && NextIsKw(i_, "CALLER")) {
        crlf = opt.CRLFBeforeWithCallerPrivileges, indent = opt.IndentBeforeWithCallerPrivileges;
      } else if (IsKw(i_, "RETURNING_VALUES")) {
        crlf = opt.CRLFBeforeRETURNING, indent = opt.IndentBeforeRETURNING_VALUES, starts_vars = true;
      } else if (IsKw(i_, "INTO")) {
        crlf = opt.CRLFBeforeINTO, indent = opt.IndentBeforeINTO, starts_vars = true;
      }
      if (indent >= 0) {
        if (crlf) {
          NewLine();
          keyword_indent = indent;
        }
        state = starts_vars ? 5 : state;
        WriteToken(keyword_indent, starts_vars && opt.CRLFBeforeVarsList);
        align = column_ - (base_ + level_ + extra_ + keyword_indent);
        wrap = {};
        continue;
      }
    }
    if (kind == SqlTokenKind::kComma) {
      const bool one_per_line =
          (state == 2 && depth == 1 && opt.OneParamValueInLine) || (state == 5 && opt.OneVariableInLine);
      if (!one_per_line && depth <= 1) {
        WrapCheck(wrap, base_ + level_ + extra_ + wrap_indent());
      }
      WriteToken(item_indent(), one_per_line && Kind(i_ + 1) != SqlTokenKind::kLineComment);
      if (state == 5 || (state == 2 && depth == 1)) {
        TakeWrapPoint(wrap);
      }
      continue;
    }
    WriteToken(item_indent());
  }
}

void FormatEngine::FormatFetch() {
  const TcfFetchOptions& opt = o_.Fetch;
  bool in_vars = false;
  int keyword_indent = 0;
  int align = 0;
  WrapPoint wrap;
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
      align = column_ - (base_ + level_ + extra_ + keyword_indent);
      in_vars = true;
      ++i_;
      continue;
    }
    const int indent = in_vars ? variable_indent() : keyword_indent;
    if (kind == SqlTokenKind::kComma && in_vars) {
      if (!opt.OneVariableInLine) {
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

// INSERT (and UPDATE OR INSERT), UPDATE, DELETE and MERGE.
#include "scriptrunner/extract/format_engine.h"

namespace qvs {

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
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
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
    if (kind == SqlTokenKind::kCloseBracket) {
      if (--depth == 0) {
        WrapCheck(wrap, wrap_indent());
      }
      WriteToken(clause_indent());
      continue;
    }
    if (kind == SqlTokenKind::kComma) {
      const bool one_per_line = depth == 1 && ((state == kColumns && opt.OneInsertedColumnInLine) ||
                                               (state == kValues && opt.OneValuesExpressionInLine) ||
                                               (state == kMatching && opt.OneMatchingColumnInLine) ||
                                               (state == kReturning && opt.OneReturningColumnInLine));
      if (!one_per_line && (state == kColumns || state == kMatching || state == kReturning ||
                            (state == kValues && depth == 1))) {
        WrapCheck(wrap, wrap_indent());
      }
      WriteToken(clause_indent(), one_per_line && Kind(i_ + 1) != SqlTokenKind::kLineComment);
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
      const bool after = !is_values && Kind(NextSig(i_)) != SqlTokenKind::kOpenBracket &&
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
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      ++depth;
      const bool brk = state == kReturning && depth == 1 && opt.CRLFAfterRETURNING;
      WriteToken(state_indent(), brk);
      if (state == kReturning && depth == 1) {
        align = column_ - (base_ + level_ + extra_);
      }
      continue;
    }
    if (kind == SqlTokenKind::kCloseBracket) {
      --depth;
      WriteToken(state_indent());
      continue;
    }
    if (kind == SqlTokenKind::kComma && depth == 0 && (state == kSet || state == kReturning)) {
      const bool one_per_line =
          state == kSet ? opt.OneColumnValueExpressionInLine : opt.OneReturningColumnInLine;
      if (state == kSet && one_per_line && opt.CRLFBeforeCommaInColumnList) {
        NewLine();
        WriteToken(state_indent() - 2);
      } else {
        if (!one_per_line) {
          WrapCheck(wrap, wrap_indent());
        }
        WriteToken(state_indent(), one_per_line && Kind(i_ + 1) != SqlTokenKind::kLineComment);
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
                 Kind(NextSig(i_)) != SqlTokenKind::kOpenBracket && opt.CRLFAfterRETURNING);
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
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (AtStatementEnd(depth)) {
      return;
    }
    TrackDepth(depth);
    if (kind == SqlTokenKind::kComma && depth == 0 && state == kReturning) {
      if (!opt.OneReturningColumnInLine) {
        WrapCheck(wrap, base_ + level_ + extra_ + state_indent());
      }
      WriteToken(state_indent(), opt.OneReturningColumnInLine && Kind(i_ + 1) != SqlTokenKind::kLineComment);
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
                 Kind(NextSig(i_)) != SqlTokenKind::kOpenBracket && opt.CRLFAfterRETURNING);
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

}  // namespace qvs

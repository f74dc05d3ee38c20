// Conditions of WHERE, JOIN ... ON and MERGE ... ON, and CASE expressions.
#include "sql/format/format_engine.h"
#include "sql/format/format_words.h"

namespace qvs {

// The AND and OR rules of a condition: JOIN ... ON has its own, WHERE and MERGE ... ON theirs.
struct FormatEngine::ConditionRun {
  ConditionKind which;
  const Condition& c;
  bool and_before;
  bool and_after;
  bool or_before;
  bool or_after;
  int and_indent;
  int or_indent;
  int indent;  // of the condition's lines
  int depth = 0;
  bool between = false;  // the next AND belongs to BETWEEN
  bool keyword_done = false;

  ConditionRun(ConditionKind kind, const Condition& condition, const TcfOptions& o)
      : which(kind),
        c(condition),
        and_before(kind == ConditionKind::kJoin ? o.JoinOn.CRLFBeforeAND : Logic(kind, o).CRLFBeforeAND),
        and_after(kind == ConditionKind::kJoin ? o.JoinOn.CRLFAfterAND : Logic(kind, o).CRLFAfterAND),
        or_before(kind == ConditionKind::kJoin ? o.JoinOn.CRLFBeforeOR : Logic(kind, o).CRLFBeforeOR),
        or_after(kind == ConditionKind::kJoin ? o.JoinOn.CRLFAfterOR : Logic(kind, o).CRLFAfterOR),
        and_indent(kind == ConditionKind::kJoin ? o.JoinOn.IndentBeforeAND : Logic(kind, o).IndentBeforeAND),
        or_indent(kind == ConditionKind::kJoin ? o.JoinOn.IndentBeforeOR : Logic(kind, o).IndentBeforeOR),
        indent(condition.keyword_indent) {}

  static const TcfConditionOptions& Logic(ConditionKind kind, const TcfOptions& o) {
    return kind == ConditionKind::kWhere ? o.Where : o.MergeOn;
  }
};

void FormatEngine::FormatCondition(ConditionKind which, const Condition& c) {
  ConditionRun run(which, c, o_);
  if (which == ConditionKind::kJoin && c.crlf_before) {
    NewLine();
  }
  // The clause keyword: WHERE and MERGE's ON here, the JOIN after LEFT OUTER and the like below.
  if (which != ConditionKind::kJoin) {
    if (which == ConditionKind::kWhere && c.crlf_before) {
      NewLine();
    }
    ConditionKeyword(run);
  }
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon || (kind == SqlTokenKind::kCloseBracket && run.depth == 0) ||
        ConditionEnds(run)) {
      return;
    }
    TrackDepth(run.depth);
    if (!run.keyword_done && IsKw(i_, "JOIN")) {
      ConditionKeyword(run);
      continue;
    }
    if (IsKw(i_, "BETWEEN")) {
      run.between = true;
    }
    const std::string& up = Up(i_);
    if ((up == "AND" || up == "OR") && IsKeyword(i_) && !(up == "AND" && run.between)) {
      ConditionLogic(run);
      continue;
    }
    if (up == "AND" && IsKeyword(i_)) {
      run.between = false;
    }
    if (which == ConditionKind::kJoin && IsKw(i_, "ON")) {
      int line = run.indent;
      if (o_.JoinOn.CRLFBeforeON) {
        NewLine();
        line += o_.JoinOn.IndentBeforeON;
      }
      WriteTokenNoExtra(line, o_.JoinOn.CRLFAfterON);
      continue;
    }
    if (IsKeyword(i_)) {
      IndentLineNoExtra(run.indent);
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteTokenNoExtra(run.indent);
  }
}

// WHERE, MERGE's ON or the JOIN word, then the indent of the condition's lines.
void FormatEngine::ConditionKeyword(ConditionRun& run) {
  IndentLineNoExtra(run.indent);
  EmitToken(i_);
  if (!run.c.crlf_after) {
    SpaceAfter(i_);
  }
  ++i_;
  if (run.c.crlf_after) {
    NewLine();
  }
  run.indent = run.c.crlf_after ? run.c.items_indent + run.c.keyword_indent
                                : run.c.keyword_indent + (run.which == ConditionKind::kMergeOn ? 3 : 6);
  run.keyword_done = true;
}

// A keyword that ends the condition at its own level: the next clause, or for a join and MERGE's ON
// the next join or WHEN. LEFT and RIGHT followed by a bracket are functions.
bool FormatEngine::ConditionEnds(const ConditionRun& run) const {
  if (!IsKeyword(i_) || run.depth != 0 || !run.keyword_done) {
    return false;
  }
  const std::string& up = Up(i_);
  const bool function_call =
      (up == "LEFT" || up == "RIGHT") && Kind(NextSig(i_)) == SqlTokenKind::kOpenBracket;
  const bool ends = OneOf(up, kConditionEnders) ||
                    (run.which != ConditionKind::kWhere &&
                     (OneOf(up, kJoinWords) || (run.which == ConditionKind::kMergeOn && up == "WHEN")));
  return ends && !function_call;
}

void FormatEngine::ConditionLogic(ConditionRun& run) {
  const bool is_and = Up(i_) == "AND";
  int line = run.indent;
  if (is_and ? run.and_before : run.or_before) {
    NewLine();
    line += is_and ? run.and_indent : run.or_indent;
  }
  IndentLineNoExtra(line);
  EmitToken(i_);
  const bool after = is_and ? run.and_after : run.or_after;
  const bool comment_next = run.which == ConditionKind::kWhere && Kind(i_ + 1) == SqlTokenKind::kLineComment;
  if (after && !comment_next) {
    NewLine();
  } else if (!AtLineStart()) {
    SpaceAfter(i_);
  }
  ++i_;
}

void FormatEngine::FormatCase() {
  const TcfCaseOptions& opt = o_.Case;
  const int after_then = (opt.CRLFBeforeWHEN ? opt.IndentBeforeWHEN : 0) +
                         (opt.CRLFBeforeTHEN ? opt.IndentBeforeTHEN : 0) +
                         (opt.CRLFAfterTHEN ? opt.IndentBeforeTHENExpression : 0);
  int indent = opt.IndentBeforeWHEN;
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
    if (depth == 0 && IsKw(i_, "WHEN")) {
      if (opt.CRLFBeforeWHEN) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeWHEN : 0);
      indent = opt.IndentBeforeWHEN;
      continue;
    }
    if (depth == 0 && IsKw(i_, "THEN")) {
      if (opt.CRLFBeforeTHEN) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeTHEN : 0, opt.CRLFAfterTHEN);
      indent = after_then;
      continue;
    }
    if (depth == 0 && IsKw(i_, "ELSE")) {
      if (opt.CRLFBeforeELSE) {
        NewLine();
      }
      WriteToken(AtLineStart() ? opt.IndentBeforeELSE : 0);
      indent = after_then;
      continue;
    }
    if (depth == 0 && IsKw(i_, "END")) {
      if (opt.CRLFBeforeEND) {
        NewLine();
      }
      WriteToken(0);
      return;
    }
    if (IsKw(i_, "CASE") || IsKw(i_, "SELECT") || (depth > 0 && IsKeyword(i_))) {
      IndentLine(indent);
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteToken(indent);
  }
}

void FormatEngine::FormatWhere(const Condition& condition, ConditionKind kind) {
  const int saved_level = level_;
  level_ += extra_;
  FormatCondition(kind, condition);
  level_ = saved_level;
}

}  // namespace qvs

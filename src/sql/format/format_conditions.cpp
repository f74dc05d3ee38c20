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
  // Starts as the keyword's indent; ConditionKeyword moves it to the indent of the lines that
  // follow the keyword.
  int indent;  // of the condition's lines
  int depth = 0;
  bool between = false;  // the next AND belongs to BETWEEN
  // ConditionEnds finds no end before this is set. Otherwise the LEFT of LEFT OUTER JOIN, itself a
  // join word, would end the condition it starts.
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

  // Called for WHERE and MERGE's ON only; the constructor reads JoinOn directly for a join.
  static const TcfConditionOptions& Logic(ConditionKind kind, const TcfOptions& o) {
    return kind == ConditionKind::kWhere ? o.Where : o.MergeOn;
  }
};

// Handles one token or sub-construct per round and returns with the cursor still on the token that
// ends the condition, which the caller then writes.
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
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    const SqlTokenKind kind = cursor_.Kind();
    if (PassBlank()) {
      continue;
    }
    // A semicolon ends the condition at any depth, so an unclosed bracket cannot pull in the next
    // statement. A closing bracket at depth 0 belongs to the enclosing construct, which is why
    // this test comes before TrackDepth.
    if (kind == SqlTokenKind::kSemicolon || (kind == SqlTokenKind::kCloseBracket && run.depth == 0) ||
        ConditionEnds(run)) {
      return;
    }
    TrackDepth(run.depth);
    if (!run.keyword_done && cursor_.IsKw("JOIN")) {
      ConditionKeyword(run);
      continue;
    }
    if (cursor_.IsKw("BETWEEN")) {
      run.between = true;
    }
    const std::string& up = cursor_.Up();
    // In "a BETWEEN 1 AND 5 AND b = 2" the first AND finds run.between set, clears it below and is
    // written in line; the second one reaches ConditionLogic and may break.
    if ((up == "AND" || up == "OR") && cursor_.IsKeyword() && !(up == "AND" && run.between)) {
      ConditionLogic(run);
      continue;
    }
    if (up == "AND" && cursor_.IsKeyword()) {
      run.between = false;
    }
    if (which == ConditionKind::kJoin && cursor_.IsKw("ON")) {
      int line = run.indent;
      if (o_.JoinOn.CRLFBeforeON) {
        NewLine();
        // The extra indent is for the ON line alone; run.indent keeps its value for the lines
        // after it.
        line += o_.JoinOn.IndentBeforeON;
      }
      WriteTokenNoExtra(line, o_.JoinOn.CRLFAfterON);
      continue;
    }
    if (cursor_.IsKeyword()) {
      IndentLineNoExtra(run.indent);
      // The write below is skipped only if the cursor moved. Otherwise the same token would come
      // round again without end.
      if (FormatSubConstruct() && cursor_.Pos() != start) {
        continue;
      }
    }
    WriteTokenNoExtra(run.indent);
  }
}

// WHERE, MERGE's ON or the JOIN word, then the indent of the condition's lines.
void FormatEngine::ConditionKeyword(ConditionRun& run) {
  IndentLineNoExtra(run.indent);
  EmitToken(cursor_.Pos());
  if (!run.c.crlf_after) {
    SpaceAfter(cursor_.Pos());
  }
  cursor_.Advance();
  if (run.c.crlf_after) {
    NewLine();
  }
  // With a break after the keyword, items_indent 4 and keyword_indent 2 give 6. Without one, the
  // lines align behind the keyword: 3 columns for "ON ", 6 for "WHERE ", and a join takes 6 too.
  run.indent = run.c.crlf_after ? run.c.items_indent + run.c.keyword_indent
                                : run.c.keyword_indent + (run.which == ConditionKind::kMergeOn ? 3 : 6);
  run.keyword_done = true;
}

// A keyword that ends the condition at its own level: the next clause, or for a join and MERGE's ON
// the next join or WHEN. LEFT and RIGHT followed by a bracket are functions.
bool FormatEngine::ConditionEnds(const ConditionRun& run) const {
  // Keywords inside brackets belong to a subquery or an expression and cannot end the condition.
  if (!cursor_.IsKeyword() || run.depth != 0 || !run.keyword_done) {
    return false;
  }
  const std::string& up = cursor_.Up();
  const bool function_call =
      (up == "LEFT" || up == "RIGHT") && cursor_.Kind(cursor_.NextSig()) == SqlTokenKind::kOpenBracket;
  const bool ends = OneOf(up, kConditionEnders) ||
                    (run.which != ConditionKind::kWhere &&
                     (OneOf(up, kJoinWords) || (run.which == ConditionKind::kMergeOn && up == "WHEN")));
  return ends && !function_call;
}

void FormatEngine::ConditionLogic(ConditionRun& run) {
  const bool is_and = cursor_.Up() == "AND";
  int line = run.indent;
  if (is_and ? run.and_before : run.or_before) {
    NewLine();
    // The operator's own indent counts only when it starts a line: run.indent 6 and
    // IndentBeforeAND 2 put a broken AND at 8.
    line += is_and ? run.and_indent : run.or_indent;
  }
  IndentLineNoExtra(line);
  EmitToken(cursor_.Pos());
  const bool after = is_and ? run.and_after : run.or_after;
  // In a WHERE, a line comment directly behind the operator stays on its line; the operator then
  // gets a space instead of the break.
  const bool comment_next =
      run.which == ConditionKind::kWhere && cursor_.Kind(cursor_.Pos() + 1) == SqlTokenKind::kLineComment;
  if (after && !comment_next) {
    NewLine();
  } else if (!output_.AtLineStart()) {
    SpaceAfter(cursor_.Pos());
  }
  cursor_.Advance();
}

void FormatEngine::FormatCase() {
  const TcfCaseOptions& opt = o_.Case;
  // Each indent counts only if its break is on. With all three at 2, three breaks give 6, and a
  // break before THEN alone gives 2. The expression after ELSE uses the same sum.
  const int after_then = (opt.CRLFBeforeWHEN ? opt.IndentBeforeWHEN : 0) +
                         (opt.CRLFBeforeTHEN ? opt.IndentBeforeTHEN : 0) +
                         (opt.CRLFAfterTHEN ? opt.IndentBeforeTHENExpression : 0);
  int indent = opt.IndentBeforeWHEN;
  int depth = 0;
  WriteToken(0);
  while (cursor_.AtToken()) {
    const int start = cursor_.Pos();
    if (PassBlank()) {
      continue;
    }
    // A CASE without END stops here, with the token that ends the statement left for the caller.
    if (AtStatementEnd(depth)) {
      return;
    }
    TrackDepth(depth);
    if (depth == 0 && cursor_.IsKw("WHEN")) {
      if (opt.CRLFBeforeWHEN) {
        NewLine();
      }
      // The line start is tested on the output, not on the option, so a WHEN that comes first on a
      // line for another reason is indented as well.
      WriteToken(output_.AtLineStart() ? opt.IndentBeforeWHEN : 0);
      indent = opt.IndentBeforeWHEN;
      continue;
    }
    if (depth == 0 && cursor_.IsKw("THEN")) {
      if (opt.CRLFBeforeTHEN) {
        NewLine();
      }
      WriteToken(output_.AtLineStart() ? opt.IndentBeforeTHEN : 0, opt.CRLFAfterTHEN);
      indent = after_then;
      continue;
    }
    if (depth == 0 && cursor_.IsKw("ELSE")) {
      if (opt.CRLFBeforeELSE) {
        NewLine();
      }
      WriteToken(output_.AtLineStart() ? opt.IndentBeforeELSE : 0);
      indent = after_then;
      continue;
    }
    if (depth == 0 && cursor_.IsKw("END")) {
      if (opt.CRLFBeforeEND) {
        NewLine();
      }
      WriteToken(0);
      return;
    }
    // A nested CASE has to be consumed as a whole. If its words came round in this loop, its END
    // would close the outer CASE.
    if (cursor_.IsKw("CASE") || cursor_.IsKw("SELECT") || (depth > 0 && cursor_.IsKeyword())) {
      IndentLine(indent);
      if (FormatSubConstruct() && cursor_.Pos() != start) {
        continue;
      }
    }
    WriteToken(indent);
  }
}

void FormatEngine::FormatWhere(const Condition& condition, ConditionKind kind) {
  // The condition writes its lines through the NoExtra calls, so the extra indent is folded into
  // the level meanwhile: level 4 and extra 2 run at 6, and the level is 4 again afterwards.
  const int saved_level = indent_.level;
  indent_.level += indent_.extra;
  FormatCondition(kind, condition);
  indent_.level = saved_level;
}

}  // namespace qvs

// Conditions of WHERE, JOIN ... ON and MERGE ... ON, and CASE expressions.
#include "scriptrunner/extract/format_engine.h"
#include "scriptrunner/extract/format_words.h"

namespace qvs {

// Writes one condition from its keyword up to the token that ends it, which is left at i_ for the
// caller. The three kinds share this loop and differ in their options, in when the keyword is
// written and in which words end the clause. For a join, `logic` points to the MERGE options but
// is not read.
void FormatEngine::FormatCondition(ConditionKind which, const Condition& c) {
  const TcfConditionOptions* logic = which == ConditionKind::kWhere ? &o_.Where : &o_.MergeOn;
  const TcfJoinOnOptions& join = o_.JoinOn;
  const bool and_before = which == ConditionKind::kJoin ? join.CRLFBeforeAND : logic->CRLFBeforeAND;
  const bool and_after = which == ConditionKind::kJoin ? join.CRLFAfterAND : logic->CRLFAfterAND;
  const bool or_before = which == ConditionKind::kJoin ? join.CRLFBeforeOR : logic->CRLFBeforeOR;
  const bool or_after = which == ConditionKind::kJoin ? join.CRLFAfterOR : logic->CRLFAfterOR;
  const int and_indent = which == ConditionKind::kJoin ? join.IndentBeforeAND : logic->IndentBeforeAND;
  const int or_indent = which == ConditionKind::kJoin ? join.IndentBeforeOR : logic->IndentBeforeOR;

  int indent = c.keyword_indent;
  if (which == ConditionKind::kJoin && c.crlf_before) {
    NewLine();
  }
  // The clause keyword: WHERE, the first JOIN (after LEFT OUTER and the like), or MERGE's ON.
  const auto after_keyword = [&] {
    if (c.crlf_after) {
      NewLine();
    }
    // Without a break the items start behind the keyword: with keyword_indent 2, WHERE and its
    // space lead to column 8, ON and its space to 5.
    indent = c.crlf_after ? c.items_indent + c.keyword_indent
                          : c.keyword_indent + (which == ConditionKind::kMergeOn ? 3 : 6);
  };
  // A join starts with this false, so that LEFT or INNER ahead of JOIN is written out instead of
  // ending the clause.
  bool keyword_done = false;
  if (which != ConditionKind::kJoin) {
    if (which == ConditionKind::kWhere && c.crlf_before) {
      NewLine();
    }
    IndentLineNoExtra(indent);
    EmitToken(i_);
    if (!c.crlf_after) {
      SpaceAfter(i_);
    }
    ++i_;
    after_keyword();
    keyword_done = true;
  }
  int depth = 0;
  bool between = false;
  while (Inside(i_)) {
    const int start = i_;
    const SqlTokenKind kind = Kind(i_);
    if (PassBlank()) {
      continue;
    }
    if (kind == SqlTokenKind::kSemicolon) {
      return;
    }
    // An unmatched closing bracket belongs to an enclosing construct, such as a subquery, and is
    // left to it.
    if (kind == SqlTokenKind::kCloseBracket && depth == 0) {
      return;
    }
    const std::string& up = Up(i_);
    if (IsKeyword(i_) && depth == 0 && keyword_done) {
      // LEFT and RIGHT are also functions: LEFT(name, 1) = 'A' goes on with the condition, while
      // LEFT JOIN ends it.
      const bool function_call =
          (up == "LEFT" || up == "RIGHT") && Kind(NextSig(i_)) == SqlTokenKind::kOpenBracket;
      const bool ends = OneOf(up, kConditionEnders) ||
                        (which != ConditionKind::kWhere &&
                         (OneOf(up, kJoinWords) || (which == ConditionKind::kMergeOn && up == "WHEN")));
      if (ends && !function_call) {
        return;
      }
    }
    // Comes after the end tests, which need the depth as it was before this token.
    TrackDepth(depth);
    if (!keyword_done && IsKw(i_, "JOIN")) {
      IndentLineNoExtra(indent);
      EmitToken(i_);
      if (!c.crlf_after) {
        SpaceAfter(i_);
      }
      ++i_;
      after_keyword();
      keyword_done = true;
      continue;
    }
    // In a BETWEEN 1 AND 5 AND b = 2 the first AND belongs to BETWEEN and must not break the line.
    // It skips the branch below and clears the flag, so the second AND is treated as a logical
    // one.
    if (IsKw(i_, "BETWEEN")) {
      between = true;
    }
    if ((up == "AND" || up == "OR") && IsKeyword(i_) && !(up == "AND" && between)) {
      const bool is_and = up == "AND";
      int line = indent;
      if (is_and ? and_before : or_before) {
        NewLine();
        // The extra indent applies only with a break before the word: indent 6 and IndentBeforeAND
        // 2 put AND at 8.
        line += is_and ? and_indent : or_indent;
      }
      IndentLineNoExtra(line);
      EmitToken(i_);
      const bool after = is_and ? and_after : or_after;
      // In a WHERE clause a line comment right after AND or OR stays on that line instead of being
      // pushed to the next.
      const bool comment_next =
          which == ConditionKind::kWhere ? Kind(i_ + 1) == SqlTokenKind::kLineComment : false;
      if (after && !comment_next) {
        NewLine();
      } else if (!AtLineStart()) {
        SpaceAfter(i_);
      }
      ++i_;
      continue;
    }
    if (up == "AND" && IsKeyword(i_)) {
      between = false;
    }
    if (which == ConditionKind::kJoin && IsKw(i_, "ON")) {
      int line = indent;
      if (join.CRLFBeforeON) {
        NewLine();
        line += join.IndentBeforeON;
      }
      WriteTokenNoExtra(line, join.CRLFAfterON);
      continue;
    }
    if (IsKeyword(i_)) {
      IndentLineNoExtra(indent);
      // If nothing was consumed, the token is written below; continuing without progress would
      // loop forever.
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteTokenNoExtra(indent);
  }
}

// Starts on CASE and returns after writing its END. Nested CASE and SELECT are offered to
// FormatSubConstruct first, so that their own WHEN and END are not taken for this level's.
void FormatEngine::FormatCase() {
  const TcfCaseOptions& opt = o_.Case;
  // Each indent counts only if its break is on. With all three indents at 2 and all breaks on, the
  // result is 6; without the break after THEN it is 4. ELSE expressions use it too.
  const int after_then = (opt.CRLFBeforeWHEN ? opt.IndentBeforeWHEN : 0) +
                         (opt.CRLFBeforeTHEN ? opt.IndentBeforeTHEN : 0) +
                         (opt.CRLFAfterTHEN ? opt.IndentBeforeTHENExpression : 0);
  // Applies to an operand between CASE and the first WHEN.
  int indent = opt.IndentBeforeWHEN;
  int depth = 0;
  WriteToken(0);
  while (Inside(i_)) {
    const int start = i_;
    if (PassBlank()) {
      continue;
    }
    // A CASE without END stops at the end of the statement, so the statements after it are not
    // swallowed.
    if (AtStatementEnd(depth)) {
      return;
    }
    TrackDepth(depth);
    if (depth == 0 && IsKw(i_, "WHEN")) {
      if (opt.CRLFBeforeWHEN) {
        NewLine();
      }
      // The indent is passed only at a line start; in running text it would be wrong to add it.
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
    // Within brackets every keyword may open a construct; outside them just CASE and SELECT are
    // tried.
    if (IsKw(i_, "CASE") || IsKw(i_, "SELECT") || (depth > 0 && IsKeyword(i_))) {
      IndentLine(indent);
      if (FormatSubConstruct() && i_ != start) {
        continue;
      }
    }
    WriteToken(indent);
  }
}

}  // namespace qvs

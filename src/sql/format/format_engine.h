#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/format/format_clauses.h"
#include "sql/format/format_cursor.h"
#include "sql/format/format_dml.h"
#include "sql/format/format_indent.h"
#include "sql/format/format_output.h"
#include "sql/format/format_psql.h"
#include "sql/format/format_states.h"
#include "sql/format/formatter_options.h"
#include "sql/format/sql_tokens.h"

namespace qvs {

// One run of the code formatter over a token list cut in formatting mode. The rules are split by
// what they lay out: format_engine.cpp holds the pipeline, writing tokens, the shared spacing and
// break rules and the top-level loop; format_conditions.cpp conditions and CASE; format_lists.cpp
// comma lists and their wrapping. The statement forms have formatters of their own: PsqlFormatter
// (routines, blocks and PSQL control statements) and DmlFormatter (SELECT, WITH, INSERT, UPDATE,
// DELETE and MERGE).
//
// The engine owns the run's token cursor, output and indent state and hands them to the statement
// formatters, which also call the shared rules below. Every formatter starts at the current token,
// writes while advancing, and returns on the first token it leaves to its caller.
class FormatEngine {
 public:
  FormatEngine(SqlTokens& tokens, const TcfOptions& options, const KeywordSet& keywords, int base_indent);
  FormatEngine(const FormatEngine&) = delete;
  FormatEngine& operator=(const FormatEngine&) = delete;
  std::string Run();

  // ---- token position
  void SkipInsignificant();
  // Inside statements: a blank (the break before a comment) is passed over, an empty-line marker
  // written. True when the current token was one of them.
  bool PassBlank();
  // The ";" that ends a statement, or a ")" that closes the bracket the statement stands in.
  bool AtStatementEnd(int depth) const;
  // Counts the bracket at the current token.
  void TrackDepth(int& depth) const;

  // ---- writing tokens
  void EmitToken(int i);
  void NewLine();
  void BreakOrSpace();
  // At line start: base + level + extra + x spaces.
  void IndentLine(int x);
  // At line start: base + level + x spaces (SELECT and conditions ignore the extra indent).
  void IndentLineNoExtra(int x);

  // ---- shared rules
  void SpaceAfter(int i, int count = 0);
  bool BreakAfter(int i);
  bool BreakBefore(int i);
  // The statement form that starts at token i.
  FormatStatement StatementAt(int i) const;
  bool FormatSubConstruct(int column = -1);
  void WriteGeneric(bool top_level);
  // At line start IndentLine(x); the token; then a break (when asked) or SpaceAfter.
  void WriteToken(int x, bool break_after = false);
  void WriteTokenNoExtra(int x, bool break_after = false);
  void WriteCurrent(bool break_after);
  bool DispatchStatement();

  // ---- lists and conditions
  struct IntoList {
    bool crlf_before;
    bool crlf_after;
    bool crlf_before_comma;
    int items_indent;
    int keyword_indent;
    bool one_item_in_line;
  };
  void FormatIntoList(const IntoList& into);
  void FormatCase();
  void FormatInList();
  struct Condition {
    bool crlf_before;
    bool crlf_after;
    int items_indent;
    int keyword_indent;
  };
  enum class ConditionKind { kWhere, kJoin, kMergeOn };
  void FormatCondition(ConditionKind kind, const Condition& condition);
  // A condition indented by the statement's extra indent as well.
  void FormatWhere(const Condition& condition, ConditionKind kind = ConditionKind::kWhere);

  // ---- clauses: a row of a statement form's clause table
  template <class State, class Options>
  static Condition ConditionOf(const Clause<State, Options>& clause, const Options& options) {
    return {clause.BreakBefore(options), clause.BreakAfter(options), clause.ItemsIndent(options),
            clause.Indent(options)};
  }
  template <class State, class Options>
  static IntoList IntoListOf(const Clause<State, Options>& clause, const Options& options) {
    return {clause.BreakBefore(options), clause.BreakAfter(options), false,
            clause.ItemsIndent(options), clause.Indent(options),     clause.OnePerLine(options)};
  }
  // The clause keyword on a line of its own (when its options and the caller allow) at its indent,
  // then a break or a space.
  template <class State, class Options>
  void EnterClause(const Clause<State, Options>& clause, const Options& options, bool may_break_before,
                   bool break_after) {
    if (may_break_before && clause.BreakBefore(options)) {
      NewLine();
    }
    WriteToken(output_.AtLineStart() ? clause.Indent(options) : 0, break_after);
  }

  // Right-margin wrapping of comma lists.
  void WrapCheck(FormatOutput::WrapPoint& point, int indent);
  void MoveCommentBehindComma();

 private:
  void MarkCommentsAfterMarkers();
  void PrepareTokens();

  struct ConditionRun;
  void ConditionKeyword(ConditionRun& run);
  bool ConditionEnds(const ConditionRun& run) const;
  void ConditionLogic(ConditionRun& run);

  const TcfOptions& o_;
  const KeywordSet& keywords_;

  FormatCursor cursor_;
  FormatOutput output_;
  FormatIndent indent_;

  DmlFormatter dml_{*this, {cursor_, output_, indent_, o_}};
  PsqlFormatter psql_{*this, dml_, {cursor_, output_, indent_, o_}};
};

}  // namespace qvs

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/extract/format_clauses.h"
#include "scriptrunner/extract/format_states.h"
#include "scriptrunner/extract/formatter_options.h"
#include "scriptrunner/extract/sql_tokens.h"

namespace qvs {

// One run of the code formatter over a token list cut in formatting mode. The rules are split by
// what they lay out: format_engine.cpp holds the pipeline, the indent state, the shared spacing and
// break rules and the top-level loop; format_output.cpp the output buffer; format_routines.cpp
// routines and their headers; format_psql.cpp blocks and PSQL control statements;
// format_select.cpp SELECT and WITH; format_dml.cpp INSERT, UPDATE, DELETE and MERGE;
// format_conditions.cpp conditions and CASE; format_lists.cpp comma lists and their wrapping.
//
// Every formatter starts at the current token, writes while advancing, and returns on the first
// token it leaves to its caller.
class FormatEngine {
 public:
  FormatEngine(SqlTokens& tokens, const TcfOptions& options, const std::vector<std::string>& sorted_keywords,
               int base_indent);
  std::string Run();

 private:
  void MarkCommentsAfterMarkers();
  void PrepareTokens();

  // ---- tokens
  int Count() const { return static_cast<int>(tokens_.size()); }
  bool Inside(int i) const { return i >= 0 && i < Count(); }
  SqlTokenKind Kind(int i) const;
  const std::string& Text(int i) const;
  const std::string& Up(int i) const;  // upper-cased text
  bool IsKeyword(int i) const { return Kind(i) == SqlTokenKind::kKeyword; }
  bool IsKw(int i, std::string_view word) const;
  bool IsWordOrQuoted(int i) const;
  int NextSig(int i) const;  // next significant index after i, or Count()
  int PrevSig(int i) const;  // -1 when none
  bool NextIsKw(int i, std::string_view word) const { return IsKw(NextSig(i), word); }
  bool CommentFollowsOnSameLine(int i) const;
  int NthKeywordAfter(int i, int n) const;
  void SkipInsignificant();
  // Inside statements: a blank (the break before a comment) is passed over, an empty-line marker
  // written. True when the current token was one of them.
  bool PassBlank();
  // The ";" that ends a statement, or a ")" that closes the bracket the statement stands in.
  bool AtStatementEnd(int depth) const;
  // Counts the bracket at the current token.
  void TrackDepth(int& depth) const;

  // ---- output
  bool AtLineStart() const { return !out_.empty() && out_.back() == '\n'; }
  char LastChar() const { return out_.empty() ? '\0' : out_.back(); }
  void Emit(std::string_view text, int indent = 0);
  void EmitToken(int i);
  void NewLine();
  void LineBreak();
  bool OnEmptyLine() const;
  void BreakOrSpace();
  void InsertAt(std::string_view text, std::size_t position);
  void Spaces(int count) { Emit("", count); }
  // At line start: base + level + extra + x spaces.
  void IndentLine(int x);
  // At line start: base + level + x spaces (SELECT and conditions ignore the extra indent).
  void IndentLineNoExtra(int x);

  // ---- indent state
  void ResetLevel();
  void Dedent(int amount, bool with_else);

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

  // ---- routines, blocks and PSQL statements
  bool TryFormatRoutine();
  void FormatRoutineHeader();
  void FormatParamList(bool returns);
  std::vector<int> ParamNames(int& longest) const;
  bool AfterParamToken(int& depth, const std::vector<int>& names, int longest);
  void FormatSqlSecurity();
  void FormatAsSection();
  int DeclaredName(int declare) const;
  int LongestDeclaredName() const;
  void EndDeclarationLine(int following);
  void FormatDeclarations();
  void DeclaredCursorSelect();
  bool DeclarationEnds();
  void FormatSubRoutine(bool in_package);
  void FormatBlock();
  void FormatStatementList();
  void FormatIf();
  bool IfThen(int saved_level);
  bool IfElse(int saved_level);
  void IfLogic(int continuation, bool& between);
  void FormatFor();
  void FormatDoLoop(const TcfDoLoopOptions& options);
  struct ExecuteRun;
  void FormatExecute();
  bool ExecuteBracket(ExecuteRun& run);
  bool ExecuteClauseKeyword(ExecuteRun& run);
  void FormatFetch();
  void FormatExecuteBlock();
  void FormatView();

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
  struct ConditionRun;
  void ConditionKeyword(ConditionRun& run);
  bool ConditionEnds(const ConditionRun& run) const;
  void ConditionLogic(ConditionRun& run);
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
    WriteToken(AtLineStart() ? clause.Indent(options) : 0, break_after);
  }

  // ---- DML
  int FindSelectListStart(int select) const;
  struct SelectRun;
  void FormatSelect(int column);
  int SelectLineIndent(const SelectRun& run) const;
  void SelectComma(SelectRun& run);
  bool SelectKeyword(SelectRun& run);
  bool SelectClauseApplies(const SelectRun& run, SelectState clause, int next) const;
  void EnterSelectClause(SelectRun& run, const Clause<SelectState, TcfSelectOptions>& clause, int next);
  struct WithRun;
  void FormatWith(int column);
  void WithBracket(WithRun& run);
  bool WithSeparator(WithRun& run);
  struct InsertRun;
  void FormatInsert(bool in_merge);
  int InsertLineIndent(const InsertRun& run) const;
  bool InsertOnePerLine(const InsertRun& run) const;
  void InsertPunctuation(InsertRun& run);
  bool InsertKeyword(InsertRun& run);
  struct UpdateRun;
  void FormatUpdate(bool in_merge);
  int UpdateLineIndent(const UpdateRun& run) const;
  void UpdateComma(UpdateRun& run);
  bool UpdateKeyword(UpdateRun& run);
  struct DeleteRun;
  void FormatDelete();
  int DeleteLineIndent(const DeleteRun& run) const;
  void DeleteClauseKeyword(DeleteRun& run, const Clause<DeleteState, TcfDeleteOptions>& clause);
  void FormatMerge();
  void MergeAction();

  // Right-margin wrapping of comma lists.
  struct WrapPoint {
    bool set = false;
    std::size_t position = 0;
    int line = 0;
  };
  void TakeWrapPoint(WrapPoint& point) const;
  void WrapCheck(WrapPoint& point, int indent);
  void MoveCommentBehindComma();

  SqlTokens& tokens_;
  std::vector<std::string> upper_;
  const TcfOptions& o_;
  const std::vector<std::string>& keywords_;

  int i_ = 0;  // current token
  std::string out_;
  int column_ = 0;
  std::size_t line_start_ = 0;  // just after the last LF; 0 while the output has none
  int lines_ = 0;
  int last_token_ = -1;            // the last token written
  std::size_t protected_end_ = 0;  // where its text ends in the buffer; trimming stops there
  bool line_open_ = false;         // a line comment or open quoted name still owns the current line

  bool in_package_ = false;  // a package header or body: its routines start lines
  int base_ = 0;
  int level_ = 0;
  int else_indent_ = 0;
  int extra_ = 0;
  bool single_ = false;
};

}  // namespace qvs

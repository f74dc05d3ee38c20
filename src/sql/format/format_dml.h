#pragma once

#include "sql/format/format_clauses.h"
#include "sql/format/format_stage.h"
#include "sql/format/format_states.h"
#include "sql/format/formatter_options.h"

namespace qvs {

class FormatEngine;

// The formatter's rules for SELECT and WITH (format_select.cpp) and for INSERT, UPDATE, DELETE and
// MERGE (format_dml.cpp). Each starts at the cursor's current token and returns on the first token
// it leaves to its caller.
class DmlFormatter {
 public:
  // `engine`: the shared rules.
  DmlFormatter(FormatEngine& engine, const FormatStage& stage)
      : engine_(engine),
        cursor_(stage.cursor),
        output_(stage.output),
        indent_(stage.indent),
        o_(stage.options) {}

  // `column`: where the statement started; the select list and its clauses line up to it.
  void FormatSelect(int column);
  void FormatWith(int column);
  void FormatInsert(bool in_merge);
  void FormatUpdate(bool in_merge);
  void FormatDelete();
  void FormatMerge();

 private:
  int FindSelectListStart(int select) const;
  struct SelectRun;
  int SelectLineIndent(const SelectRun& run) const;
  void SelectComma(SelectRun& run);
  bool SelectKeyword(SelectRun& run);
  bool SelectClauseApplies(const SelectRun& run, SelectState clause, int next) const;
  void EnterSelectClause(SelectRun& run, const Clause<SelectState, TcfSelectOptions>& clause, int next);
  struct WithRun;
  void WithBracket(WithRun& run);
  bool WithSeparator(WithRun& run);
  struct InsertRun;
  int InsertLineIndent(const InsertRun& run) const;
  bool InsertOnePerLine(const InsertRun& run) const;
  void InsertPunctuation(InsertRun& run);
  bool InsertKeyword(InsertRun& run);
  struct UpdateRun;
  int UpdateLineIndent(const UpdateRun& run) const;
  void UpdateComma(UpdateRun& run);
  bool UpdateKeyword(UpdateRun& run);
  struct DeleteRun;
  int DeleteLineIndent(const DeleteRun& run) const;
  void DeleteClauseKeyword(DeleteRun& run, const Clause<DeleteState, TcfDeleteOptions>& clause);
  void MergeAction();

  FormatEngine& engine_;
  FormatCursor& cursor_;
  FormatOutput& output_;
  FormatIndent& indent_;
  const TcfOptions& o_;
};

}  // namespace qvs

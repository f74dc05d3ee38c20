#pragma once

#include <cstdint>
#include <string_view>

#include "scriptrunner/block/syntax/block_semantic.h"
#include "scriptrunner/block/syntax/statement_kind.h"

namespace qvs {

class ParserState;

// Records what an embedded SQL statement touches (affected tables, referenced objects, columns,
// text replacements), its flags, and the findings for forms a server version lacks. The SQL text
// itself goes to the server unchanged.
class SqlActions {
 public:
  explicit SqlActions(ParserState& st) : st_(st) {}

  void EndSelectStatement(const BlockSemantic& last);
  void EndDml(BlockStatementKind kind, const BlockSemantic& last);
  void BeginSelect();
  void BeginWith();
  void EndWith();
  void CommonTableName(const BlockSemantic& name, const BlockSemantic* recursive);
  void DmlTable(const BlockSemantic& name, const BlockSemantic* qualifier);
  // A table, view or selectable procedure read by the statement.
  void SourceTable(const BlockSemantic& name, const BlockSemantic* package);
  void AliasCursor(const BlockSemantic& alias);
  void BeginProcedureArgs();
  void EndProcedureArgs();
  void DerivedTable(const BlockSemantic& paren);
  void CurrentOf(const BlockSemantic& cursor);
  void SetColumnMode(int mode);
  void SuspendColumnMode(bool suspended);
  void AffectedColumn(const BlockSemantic& name);
  void Overriding(const BlockSemantic& first, const BlockSemantic& second, const BlockSemantic& third);
  void DefaultValues(const BlockSemantic& word);
  void DefaultValue(const BlockSemantic& word);
  void MergeMatched(const BlockSemantic& word, bool not_matched);
  void Returning(const BlockSemantic& word);
  void Asterisk(const BlockSemantic& star);
  void SelectColumn(const BlockSemantic& column);
  void OrderBy(const BlockSemantic& order);
  void NullsPosition(const BlockSemantic& word);
  void FetchFirst(const BlockSemantic& fetch, const BlockSemantic& word);
  void WithCheckOption(const BlockSemantic& with);
  void BeginExport(const BlockSemantic& format);
  void ExportOptions(const BlockSemantic& word);
  void EndExport(const BlockSemantic& word);
  // Cursor declarations and views: their select is recorded on the cursor or on one statement.
  void BeginCursor(const BlockSemantic& name, bool scroll, const BlockSemantic& scroll_word);
  void EndCursor(const BlockSemantic& close);
  void BeginView(const BlockSemantic& verb);
  void EndView();

 private:
  void AddTable(const BlockSemantic& name);

  ParserState& st_;
  BlockSemantic returning_{0, 0, -1, 0};  // the RETURNING word of the statement, if any
  bool current_of_ = false;
  int table_index_ = 0;  // the DML target among the affected tables
  int check_option_at_ = -1;
  std::size_t export_params_ = 0;  // the select's own parameters; the export's values come after
};

}  // namespace qvs

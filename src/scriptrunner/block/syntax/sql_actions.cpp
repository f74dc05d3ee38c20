/*
 * Grammar actions for the SQL inside blocks, PSQL objects and views: selects, DML, common table
 * expressions, cursors, exports and views. They fill the statement or cursor in progress with
 * kinds, text bounds, tables and columns, and report syntax the server version lacks. Clauses that
 * can be judged only once the statement is complete are parked in members and settled by the
 * closing action, so Returning and CurrentOf must run before EndDml, and WithCheckOption between
 * BeginView and EndView. While a cursor is set, names and tables are handled on its behalf instead
 * of the statement's.
 */
#include "scriptrunner/block/syntax/sql_actions.h"

#include <algorithm>
#include <string>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {

void SqlActions::EndSelectStatement(const BlockSemantic& last) {
  TQVSProcStatement& statement = *st_.Statement();
  // An export keeps its kind, which EndExport may already have set. Whatever is chosen here is no
  // longer kProvisional, so Finish will not drop the statement.
  if (statement.kind != BlockStatementKind::kExport) {
    statement.kind = st_.top_with ? BlockStatementKind::kWith : BlockStatementKind::kSelect;
  }
  statement.source_end = last.start + last.length;
  statement.ClearLocalForWideTypes();
}

void SqlActions::EndDml(BlockStatementKind kind, const BlockSemantic& last) {
  TQVSProcStatement& statement = *st_.Statement();
  const bool block = st_.Current().block_mode;
  // A text index of 0 or more means Returning was called for this statement; -1 means it was not.
  if (returning_.text >= 0) {
    // This pair is checked inside blocks too, the rest only outside. For example, outside a block
    // on Firebird 2.5 an UPDATE with RETURNING passes, but with WHERE CURRENT OF it is reported,
    // as that form needs 3.0.
    if (kind == BlockStatementKind::kDelete || kind == BlockStatementKind::kUpdateOrInsert) {
      st_.Gate(returning_, kNoServer | kFirebird21Up);
    } else if (!block && kind == BlockStatementKind::kUpdate && current_of_) {
      st_.Gate(returning_, kNoServer | kFirebird30Up);
    } else if (!block) {
      st_.Gate(returning_, kNoServer | kFirebird20Up);
    }
  }
  if ((kind == BlockStatementKind::kDelete || kind == BlockStatementKind::kUpdate) &&
      (statement.flags & kStmtHasWhere) == 0) {
    st_.Warning(kErrMissingWhere, last);
  }
  // Both marks are cleared here, or the next DML statement would be checked for clauses it does
  // not have.
  returning_ = BlockSemantic{0, 0, -1, 0};
  current_of_ = false;
  statement.kind = kind;
  statement.source_end = last.start + last.length;
  statement.ClearLocalForWideTypes();
}

void SqlActions::BeginSelect() {
  TQVSProcStatement* statement = st_.Statement();
  // Only the outermost select of a statement opens a span. Subselects find in_span set, and the
  // selects of an IF condition or a cursor have their text handled elsewhere.
  if (st_.in_span || statement == nullptr || statement->kind == BlockStatementKind::kIf ||
      st_.cursor != nullptr) {
    return;
  }
  st_.in_span = true;
  st_.sql_mode = true;
  // Zero means not set yet; a start recorded earlier is kept.
  if (statement->text_start == 0) {
    statement->text_start = st_.Lexer().TokenStart();
  }
}

void SqlActions::BeginWith() {
  if (!st_.in_span && st_.Statement() != nullptr && st_.cursor == nullptr) {
    st_.stmt.BeginSqlSpan();
    // Remembered for the end of the statement, where it selects kWith over kSelect or, for an
    // export, sets kStmtWithSelect.
    st_.top_with = true;
  }
}

void SqlActions::EndWith() {}

void SqlActions::CommonTableName(const BlockSemantic& name, const BlockSemantic* recursive) {
  TQVSProcStatement* statement = st_.Statement();
  if (recursive != nullptr) {
    // Must be read before the flag is set below, or the first RECURSIVE would already count as a
    // repetition.
    const bool repeated = statement != nullptr && (statement->flags & kStmtRecursive) != 0;
    if (st_.Upper(*recursive) != "RECURSIVE" || repeated) {
      st_.Error(kErrFeatureNotSupported, *recursive);
    }
    st_.stmt.AddStatementFlags(kStmtRecursive);
  }
  const std::string normalised = st_.Current().Normalize(st_.Text(name));
  // The names collected here are those AddTable looks up, in normalised form, to leave common
  // table expressions out of the database objects.
  if (st_.cursor != nullptr) {
    st_.cursor->names.push_back(normalised);
  } else if (statement != nullptr) {
    statement->options.push_back(normalised);
  }
}

void SqlActions::AddTable(const BlockSemantic& name) {
  TParseContext& context = st_.Current();
  const std::string text(st_.Text(name));
  const std::string normalised = context.Normalize(text);
  TQVSProcStatement* statement = st_.Statement();
  // A common table expression of the statement is no database object.
  if (statement != nullptr && std::find(statement->options.begin(), statement->options.end(), normalised) !=
                                  statement->options.end()) {
    return;
  }
  // Checked in addition to the statement's names, because a cursor keeps its own list.
  if (st_.cursor != nullptr &&
      std::find(st_.cursor->names.begin(), st_.cursor->names.end(), normalised) != st_.cursor->names.end()) {
    return;
  }
  if (st_.cursor == nullptr && statement != nullptr) {
    context.AddAffectedObject(*statement, text, kObjTable);
  } else if (normalised == context.own_name) {
    context.self_reference = true;
  }
  context.AddReferencedObject(text, kObjTable);
  context.RecordReplacement(text, {}, name.start);
}

void SqlActions::DmlTable(const BlockSemantic& name, const BlockSemantic* qualifier) {
  if (qualifier != nullptr) {
    if (st_.Current().block_mode && st_.Statement() != nullptr) {
      st_.Statement()->connection_name = st_.Current().Normalize(st_.Text(*qualifier));
    } else {
      st_.Error(kErrFeatureNotSupported, *qualifier);
    }
  }
  // The table is recorded even when its qualifier was rejected.
  AddTable(name);
  if (TQVSProcStatement* statement = st_.Statement()) {
    // Taken right after the target table is added, because tables named later in the statement can
    // extend the list. AffectedColumn uses it to tie INSERT columns to their table.
    table_index_ = static_cast<int>(statement->affected_objects.size()) - 1;
  }
}

void SqlActions::SourceTable(const BlockSemantic& name, const BlockSemantic* package) {
  if (package == nullptr) {
    AddTable(name);
    return;
  }
  TParseContext& context = st_.Current();
  // The reference and the replacement are recorded before the version check, so they are there
  // even when the server is too old for packages.
  context.AddReferencedObject(st_.Text(*package), kObjPackage);
  context.RecordReplacement(st_.Text(name), st_.Text(*package), package->start);
  if (!st_.ServerIn(kNoServer | kFirebird30Up)) {
    st_.Error(kErrFeatureNotSupported, name);
    return;
  }
  if (TQVSProcStatement* statement = st_.Statement()) {
    statement->AddUsedObject(context.Normalize(st_.Text(name)), context.Normalize(st_.Text(*package)),
                             kObjPackageRoutine);
    statement->flags |= kStmtPackageRoutine;
  }
}

void SqlActions::AliasCursor(const BlockSemantic& alias) {
  TQVSProcStatement* statement = st_.Statement();
  // The alias names a cursor only while the statement has no record name and no final kind.
  if (alias.number != 1 || statement == nullptr || !statement->record_name.empty() ||
      statement->kind != BlockStatementKind::kProvisional) {
    return;
  }
  const std::string_view source = st_.Source();
  const auto start = static_cast<std::size_t>(statement->source_start);
  // The length test comes first because substr throws when the start lies beyond the end of the
  // source.
  if (start + 3 > source.size() || base::AsciiUpper(source.substr(start, 3)) != "FOR") {
    return;  // only a FOR SELECT takes a cursor in the alias place
  }
  st_.stmt.ForCursor(BlockSemantic{alias.start, alias.length, alias.text, 0});
  // Moves the end of the text to the alias's first character: an alias at offset 62 gives a
  // text_end of 62 and stays outside.
  statement->text_end = alias.start;
  statement->flags |= kStmtCursorAlias;
}

void SqlActions::BeginProcedureArgs() {}

void SqlActions::EndProcedureArgs() {}

void SqlActions::DerivedTable(const BlockSemantic& paren) {
  // The look-ahead is the derived table's first word.
  const bool with = base::AsciiUpper(st_.Lexer().TokenText()) == "WITH";
  // A plain derived table needs Firebird 2.0, one that starts with WITH needs 2.1.
  if (!st_.ServerIn(kNoServer | kFirebird20Up) || (with && !st_.ServerIn(kNoServer | kFirebird21Up))) {
    st_.Error(kErrDerivedTable, paren);
  }
}

void SqlActions::CurrentOf(const BlockSemantic& cursor) {
  // EndDml reads this to choose the version that RETURNING requires.
  current_of_ = true;
  if (TQVSProcStatement* statement = st_.Statement()) {
    st_.Current().FindCursorRef(*statement, st_.Text(cursor));
  }
}

void SqlActions::SetColumnMode(int mode) {
  st_.column_mode = mode;
  // A new mode starts unsuspended, so a suspension left from the previous column list cannot hide
  // its columns.
  st_.column_mode_suspended = false;
}

void SqlActions::SuspendColumnMode(bool suspended) {
  // The mode itself is kept, so that recording resumes with the same kind of column.
  st_.column_mode_suspended = suspended;
}

void SqlActions::AffectedColumn(const BlockSemantic& name) {
  TQVSProcStatement* statement = st_.Statement();
  if (st_.column_mode == 0 || st_.column_mode_suspended || statement == nullptr) {
    return;
  }
  const std::string column = st_.Current().Normalize(st_.Text(name));
  statement->affected_columns.emplace_back(column, st_.column_mode);
  if (st_.column_mode == 1) {
    // An INSERT column is stored a second time with its table's index: ID for the third affected
    // object gives "ID" and "2.ID". The index is held at 0 or above in case no object was
    // recorded.
    statement->affected_columns.emplace_back(std::to_string(std::max(table_index_, 0)) + "." + column, 1);
  }
}

void SqlActions::Overriding(const BlockSemantic& first, const BlockSemantic& second,
                            const BlockSemantic& third) {
  // The three words are compared by text, and the first mismatch ends the check, so one clause
  // yields at most one finding. The version check is reached only by a well-formed clause.
  if (st_.Upper(first) != "OVERRIDING") {
    st_.Error(kErrSyntax, first, "OVERRIDING expected, but " + std::string(st_.Text(first)) + " found");
    return;
  }
  const std::string kind = st_.Upper(second);
  if ((kind != "SYSTEM" && kind != "USER") || st_.Upper(third) != "VALUE") {
    st_.Error(kErrSyntax, second,
              "OVERRIDING SYSTEM/USER VALUE expected, but " + std::string(st_.Text(second)) + " " +
                  std::string(st_.Text(third)) + " found");
    return;
  }
  st_.Gate(first, kNoServer | kFirebird40);
}

void SqlActions::DefaultValues(const BlockSemantic& word) {
  st_.Gate(word, kNoServer | kFirebird21Up);
}

void SqlActions::DefaultValue(const BlockSemantic& word) {
  st_.Gate(word, kFirebird40);
}

void SqlActions::MergeMatched(const BlockSemantic& word, bool not_matched) {
  if (st_.Upper(word) != "MATCHED") {
    st_.Error(kErrMatchedExpected, word, std::string(st_.Text(word)));
  }
  // The flag is set even after a wrong word was reported, since the branch itself is still an
  // insert.
  if (not_matched) {
    st_.stmt.AddStatementFlags(kStmtMergeInsert);
  }
}

void SqlActions::Returning(const BlockSemantic& word) {
  // Only kept here, because the version needed depends on the statement's kind and on CurrentOf,
  // which are both known in EndDml.
  returning_ = word;
}

void SqlActions::Asterisk(const BlockSemantic& star) {
  // The columns of a select inside EXISTS do not matter, so an asterisk there is not reported.
  if (!st_.Current().block_mode && !st_.expr.InExists()) {
    st_.Warning(kErrAsterisk, star);
  }
}

void SqlActions::SelectColumn(const BlockSemantic& column) {
  if (column.number == 1) {
    st_.Gate(column, kNoServer | kFirebird30Up);
  }
}

void SqlActions::OrderBy(const BlockSemantic& order) {
  if (st_.Current().kind == kContextView && !st_.ServerIn(kNoServer | kFirebird15Up | kYaffil)) {
    st_.Error(kErrOrderByInView, order);
  }
}

void SqlActions::NullsPosition(const BlockSemantic& word) {
  const std::string upper = st_.Upper(word);
  if (upper != "FIRST" && upper != "LAST") {
    st_.Error(kErrSyntax, word, "FIRST/LAST expected but " + std::string(st_.Text(word)) + " found");
  }
}

void SqlActions::FetchFirst(const BlockSemantic& fetch, const BlockSemantic& word) {
  // The two checks are independent: a wrong word on a server before 3.0 gives two findings.
  st_.Gate(fetch, kNoServer | kFirebird30Up);
  const std::string upper = st_.Upper(word);
  if (upper != "FIRST" && upper != "NEXT") {
    st_.Error(kErrSyntax, word, "FIRST/NEXT expected but " + std::string(st_.Text(word)) + " found");
  }
}

void SqlActions::WithCheckOption(const BlockSemantic& with) {
  check_option_at_ = with.start;
}

void SqlActions::BeginExport(const BlockSemantic& format) {
  TQVSProcStatement& statement = *st_.Statement();
  st_.stmt.BlockOnly(format);
  statement.dataset_name = std::string(st_.Text(format));
  // Marks how many parameters belong to the select itself; EndExport cuts back to this number.
  export_params_ = statement.param_vars.size();
  // The file name and the options are the block's values, not the server's.
  statement.main_code.Clear();
  // Out() writes through current_output, so from here on expressions compile into the emptied main
  // code.
  statement.current_output = &statement.main_code;
  st_.sql_mode = false;
}

void SqlActions::ExportOptions(const BlockSemantic& word) {
  if (st_.Upper(word) != "OPTIONS") {
    st_.Error(kErrFeatureNotSupported, word);
  }
  st_.stmt.SwitchToValueStream();
}

void SqlActions::EndExport(const BlockSemantic& /*word*/) {
  TQVSProcStatement& statement = *st_.Statement();
  statement.kind = BlockStatementKind::kExport;
  statement.flags |= kStmtLocalEvaluation;
  // Variables in the file name and the options are read by the block, never sent as parameters.
  statement.param_vars.resize(std::min(statement.param_vars.size(), export_params_));
  statement.param_spans.resize(std::min(statement.param_spans.size(), export_params_));
  // The kind is now kExport and can no longer say that the select began with WITH, so a flag does.
  if (st_.top_with) {
    statement.flags |= kStmtWithSelect;
  }
}

void SqlActions::BeginCursor(const BlockSemantic& name, bool scroll, const BlockSemantic& scroll_word) {
  TParseContext& context = st_.Current();
  if (scroll_word.number != 0) {
    st_.Gate(scroll_word, kNoServer | kFirebird30Up);
  }
  TSQLCursor& cursor = context.NewCursor();
  cursor.SetName(st_.Text(name));
  cursor.scroll = scroll;
  // The scanner already stands on the first word of the select, so the cursor's text starts there.
  cursor.start_position = st_.Lexer().TokenStart();
  // From here until EndCursor, BeginSelect and BeginWith leave the statement alone, and tables are
  // not added to its affected objects.
  st_.cursor = &cursor;
  st_.sql_mode = true;
}

void SqlActions::EndCursor(const BlockSemantic& close) {
  if (st_.cursor != nullptr) {
    // Cut at the closing parenthesis: the text is [start, end - 1).
    st_.cursor->end_position = close.start + 1;
  }
  st_.cursor = nullptr;
  st_.sql_mode = false;
}

void SqlActions::BeginView(const BlockSemantic& verb) {
  if (verb.number == 1 && !st_.ServerIn(kNoServer | kFirebird25Up)) {
    st_.Error(kErrCreateOrAlter, verb);
  }
  st_.stmt.BeginStatement();
  // Cleared for each view, or a view without the clause would be cut at the offset of an earlier
  // one.
  check_option_at_ = -1;
}

void SqlActions::EndView() {
  TQVSProcStatement& statement = *st_.Statement();
  st_.stmt.EndSpan();
  // Done after EndSpan so that the clause's offset has the last word on where the view's select
  // ends; source_end below follows it.
  if (check_option_at_ >= 0) {
    statement.text_end = check_option_at_;
  }
  statement.kind = st_.top_with ? BlockStatementKind::kWith : BlockStatementKind::kSelect;
  statement.source_end = statement.text_end;
}

}  // namespace qvs

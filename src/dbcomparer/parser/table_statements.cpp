// CREATE TABLE and ALTER TABLE.
#include <algorithm>

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {
namespace {

// Puts the column at a 1-based position, as ALTER COLUMN ... POSITION does, and renumbers all.
void MoveColumn(TTblData& table, const std::string& name, std::int64_t position) {
  auto& fields = table.Fields;
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const auto& field) { return field->Name == name; });
  // An unknown column or a position below 1 leaves the order as it was. The test also keeps
  // position - 1 from going negative before the cast to an unsigned type below.
  if (found == fields.end() || position < 1) {
    return;
  }
  // The pointer is taken out before the erase, which would otherwise destroy the column with its
  // slot; found is invalid afterwards.
  auto column = std::move(*found);
  fields.erase(found);
  // The size is read after the erase, so it is one smaller. With columns A B C D, moving D to
  // position 2 gives min(1, 3) = 1 and the order A D B C; moving A to position 9 gives min(8, 3) =
  // 3, the end.
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(position - 1), fields.size());
  fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(column));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i]->FieldPosition = static_cast<unsigned>(i);
  }
}

}  // namespace

// Builds the table in a local object, reads its elements into it and hands it to the model only at
// the end. The statement itself is recorded whether or not the table is added.
void TIbParser::TableStatement::ReadCreate(bool global_temporary) {
  Next();
  const std::string name = ReadName();
  Log("Table: " + name);
  auto table = std::make_unique<TTblData>(objects_);
  table->SetName(name);
  table->GlobalTemporary = global_temporary;
  if (IsWord("EXTERNAL")) {
    Next();
    if (IsWord("FILE")) {
      Next();
    }
    if (Expect(tok::kString)) {
      table->ExternalFile = Token().Literal;
      Next();
    }
  }
  // A plain pointer to a table this method still owns. It is cleared below, before the table is
  // moved away or freed on return.
  p_.building_.table = table.get();
  if (ExpectAndNext(tok::kOpenParen)) {
    for (;;) {
      ReadElement(*table);
      if (Kind() != tok::kComma) {
        break;
      }
      Next();
    }
    ExpectAndNext(tok::kCloseParen);
  }
  // OnCommit becomes 1 for DELETE ROWS and 2 for PRESERVE ROWS; after any other word it keeps its
  // value and an error is reported.
  if (IsWord("ON")) {
    Next();
    ExpectWord("COMMIT");
    Next();
    if (IsWord("DELETE")) {
      table->OnCommit = 1;
    } else if (IsWord("PRESERVE")) {
      table->OnCommit = 2;
    } else {
      Error("Must be: DELETE ROWS / PRESERVE ROWS.");
    }
    Next();
    ExpectWord("ROWS");
    Next();
  }
  p_.building_.table = nullptr;
  Statement(TStatementKind::Statement, 1, 1, name);
  // Taken out before the test below, so the constraints of a table that is not added go away with
  // this local and do not reach the next table.
  std::vector<std::unique_ptr<TCtrData>> constraints = std::move(p_.building_.constraints);
  p_.building_.constraints.clear();
  const bool internal = IgnoreQVS() && name.starts_with("QVS$");
  // The first definition of a name stays: a second CREATE TABLE for it adds neither table nor
  // constraints. The table is added ahead of its constraints.
  if (!internal && objects_ != nullptr && objects_->FindTable(name) == nullptr) {
    Add(std::move(table));
    for (auto& constraint : constraints) {
      Add(std::move(constraint));
    }
  }
  ConsumeTerminator();
}

void TIbParser::TableStatement::ReadElement(TTblData& table) {
  // Relies on the constraint words having kinds of their own: one that came as a plain identifier
  // would be read as a column name here.
  if (Kind() == tok::kIdent) {
    auto column = ColumnClause(p_).ReadColumn(&table);
    // The size before the insertion is the new column's 0-based index, so the first column gets 0
    // and the third gets 2. After the move only the pointer returned by AddField may be used.
    column->FieldPosition = static_cast<unsigned>(table.Fields.size());
    TFldData* const added = table.AddField(std::move(column));
    if (!added->DomainName.empty() && objects_ != nullptr) {
      AddDependency(added, objects_->FindDomain(added->DomainName));
    }
    return;
  }
  if (IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") || IsWord("CHECK")) {
    ConstraintClause constraints(p_);
    if (auto constraint = constraints.Read(nullptr, nullptr, table.Name, &table)) {
      Log("Constraint: " + constraint->Ddl().GetCreateSQL());
      constraints.File(std::move(constraint), false, &table);
    }
    return;
  }
  Error("Missing: PRIMARY... or UNIQUE...");
}

// Works through clauses separated by commas. The table is null if the model does not know it; the
// clauses are then still parsed and recorded, but no column is added or moved.
void TIbParser::TableStatement::ReadAlter() {
  Next();
  const std::string name = ReadName();
  TTblData* const table = objects_ != nullptr ? objects_->FindTable(name) : nullptr;
  while (!AtStatementEnd()) {
    if (IsWord("ADD")) {
      Next();
      if (IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") ||
          IsWord("CHECK")) {
        ConstraintClause constraints(p_);
        if (auto constraint = constraints.Read(nullptr, nullptr, name, table)) {
          constraints.File(std::move(constraint), true, table);
        }
      } else {
        auto column = ColumnClause(p_).ReadColumn(table);
        // Copied because the column may be moved into the table before the name is needed for the
        // statement.
        const std::string column_name = column->Name;
        if (table != nullptr) {
          column->FieldPosition = static_cast<unsigned>(table->Fields.size());
          TFldData* const added = table->AddField(std::move(column));
          if (!added->DomainName.empty()) {
            AddDependency(added, objects_->FindDomain(added->DomainName));
          }
        }
        Statement(TStatementKind::Statement, 1, 11, column_name, name);
      }
    } else if (IsWord("ALTER")) {
      Next();
      if (IsWord("COLUMN")) {
        Next();
      }
      const std::string column_name = ReadName();
      // A new position is kept: the order of the columns is part of the table.
      if (IsWord("POSITION") && table != nullptr) {
        Next();
        if (Kind() == tok::kInteger) {
          MoveColumn(*table, column_name, Token().IntValue);
        }
      }
      // Other changes of a column leave the structure as it is; the clause ends at a comma.
      for (int depth = 0; !AtStatementEnd() && !(depth == 0 && Kind() == tok::kComma); Next()) {
        depth += Kind() == tok::kOpenParen ? 1 : Kind() == tok::kCloseParen ? -1 : 0;
      }
      Statement(TStatementKind::Statement, 2, 11, column_name, name);
    } else if (IsWord("DROP")) {
      Next();
      if (IsWord("CONSTRAINT")) {
        Next();
        const std::string constraint = ReadName();
        Statement(TStatementKind::Statement, 3, 14, constraint, name);
      } else if (Kind() == tok::kIdent) {
        const std::string column = ReadName();
        Statement(TStatementKind::Statement, 3, 11, column, name);
      } else {
        Error("Unknown ALTER TABLE " + name + " DROP statement");
        SkipToTerminator();
      }
    } else {
      Error("Unknown symbol");
      SkipToTerminator();
    }
    // A clause must be followed by a comma or the end of the statement. Anything else skips to the
    // end, so the loop cannot stay on the same token.
    if (Kind() == tok::kComma) {
      Next();
    } else if (!AtStatementEnd()) {
      Error("Unknown symbol");
      SkipToTerminator();
    }
  }
  ConsumeTerminator();
}

}  // namespace dbc

// Tables, indices, views, domains, exceptions, generators and roles.
#include <algorithm>

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/role.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/ddl_parser.h"

namespace dbc {
namespace {

// Puts the column at a 1-based position, as ALTER COLUMN ... POSITION does, and renumbers all.
void MoveColumn(TTblData& table, const std::string& name, std::int64_t position) {
  auto& fields = table.Fields;
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const auto& field) { return field->Name == name; });
  // An unknown column or a position below 1 leaves the table untouched. The check also keeps
  // position - 1 from wrapping round when it is made unsigned.
  if (found == fields.end() || position < 1) {
    return;
  }
  // The pointer is moved out first, since erase destroys the slot it came from.
  auto column = std::move(*found);
  fields.erase(found);
  // Computed after the erase, when the list is one shorter. Moving A to 3 in A, B, C, D leaves B,
  // C, D and inserts at index 2, giving B, C, A, D; position 9 is cut to 3 and puts A last.
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(position - 1), fields.size());
  fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(column));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // FieldPosition counts from 0, unlike the position in the SQL text.
    fields[i]->FieldPosition = static_cast<unsigned>(i);
  }
}

}  // namespace

// ---- tables ----

void TIbParser::ParseCreateTable(bool global_temporary) {
  Next();
  const std::string name = ReadName();
  Log("Table: " + name);
  // The table stays private to this method until it is complete; the model receives it only at the
  // end.
  auto table = std::make_unique<TTblData>(objects_);
  table->SetName(name);
  table->GlobalTemporary = global_temporary;
  if (IsWord("EXTERNAL")) {
    Next();
    // The word FILE is optional; the string after it is what counts.
    if (IsWord("FILE")) {
      Next();
    }
    if (Expect(tok::kString)) {
      table->ExternalFile = Token().Literal;
      Next();
    }
  }
  // Constraints are held in pending_constraints_ while the table is not yet in the model, and they
  // are added once it is.
  defer_constraints_ = true;
  // A borrowed pointer to the table under construction. It must be reset before the table is
  // handed over or destroyed, or it would dangle.
  building_table_ = table.get();
  if (ExpectAndNext(tok::kOpenParen)) {
    for (;;) {
      ParseTableElement(*table);
      if (Kind() != tok::kComma) {
        break;
      }
      Next();
    }
    ExpectAndNext(tok::kCloseParen);
  }
  if (IsWord("ON")) {
    Next();
    ExpectWord("COMMIT");
    Next();
    if (IsWord("DELETE")) {
      // 1 stands for DELETE ROWS and 2 for PRESERVE ROWS; the value isn't touched when the clause
      // is missing.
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
  defer_constraints_ = false;
  building_table_ = nullptr;
  Statement(TStatementKind::Statement, 1, 1, name);
  // Taken out in any case, even if the table is then discarded, so that its constraints don't leak
  // into the next CREATE TABLE.
  std::vector<std::unique_ptr<TCtrData>> constraints = std::move(pending_constraints_);
  pending_constraints_.clear();
  const bool internal = IgnoreQVS() && name.starts_with("QVS$");
  // The first definition of a name wins: a second CREATE TABLE is parsed and reported, but it and
  // its constraints are dropped.
  if (!internal && objects_ != nullptr && objects_->FindTable(name) == nullptr) {
    // The table goes in before its constraints, so they find it in the model.
    Add(std::move(table));
    for (auto& constraint : constraints) {
      Add(std::move(constraint));
    }
  }
  ConsumeTerminator();
}

// Handles one entry between commas, either a column or a table constraint, and leaves the comma or
// closing parenthesis to the caller.
void TIbParser::ParseTableElement(TTblData& table) {
  if (Kind() == tok::kIdent) {
    auto column = ParseColumn(&table);
    // The current count is the next free zero-based position, so it must be read before AddField
    // makes the list longer.
    column->FieldPosition = static_cast<unsigned>(table.Fields.size());
    // The table owns the column from here on; the returned pointer is what may still be used after
    // the move.
    TFldData* const added = table.AddField(std::move(column));
    if (!added->DomainName.empty() && objects_ != nullptr) {
      AddDependency(added, objects_->FindDomain(added->DomainName));
    }
    return;
  }
  if (IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") || IsWord("CHECK")) {
    auto constraint = ParseConstraint(nullptr, nullptr, table.Name, &table);
    if (constraint) {
      Log("Constraint: " + constraint->GetCreateSQL());
      AddConstraint(std::move(constraint), false, &table);
    }
    return;
  }
  Error("Missing: PRIMARY... or UNIQUE...");
}

// The table may be unknown, and then the clauses are still parsed and reported but change nothing.
// Each pass of the loop reads one clause and the comma after it.
void TIbParser::ParseAlterTable() {
  Next();
  const std::string name = ReadName();
  TTblData* const table = objects_ != nullptr ? objects_->FindTable(name) : nullptr;
  while (!AtStatementEnd()) {
    if (IsWord("ADD")) {
      Next();
      if (IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") ||
          IsWord("CHECK")) {
        auto constraint = ParseConstraint(nullptr, nullptr, name, table);
        if (constraint) {
          AddConstraint(std::move(constraint), true, table);
        }
      } else {
        auto column = ParseColumn(table);
        // Copied because the column may be moved into the table before the name is reported.
        const std::string column_name = column->Name;
        if (table != nullptr) {
          column->FieldPosition = static_cast<unsigned>(table->Fields.size());
          TFldData* const added = table->AddField(std::move(column));
          if (!added->DomainName.empty()) {
            // No check of objects_ is needed here: a table that was found implies a model.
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
        // Commas inside parentheses don't end the clause. In ALTER A TYPE NUMERIC(10,2), ADD B
        // INTEGER the depth is 1 at the first comma and back to 0 at the second, where the loop
        // stops.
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
    if (Kind() == tok::kComma) {
      Next();
    } else if (!AtStatementEnd()) {
      Error("Unknown symbol");
      SkipToTerminator();
    }
  }
  ConsumeTerminator();
}

// ---- indices ----

void TIbParser::ParseCreateIndex() {
  auto index = std::make_unique<TIdxData>(objects_);
  // Starts at the current token without a Next, because the words before INDEX carry the options.
  // They may come in any order.
  while (!IsWord("INDEX")) {
    if (IsWord("UNIQUE")) {
      index->Unique = true;
    } else if (IsWord("DESC") || IsWord("DESCENDING")) {
      index->Descending = true;
    } else if (!IsWord("ASC") && !IsWord("ASCENDING")) {
      Error("Bad INDEX definition");
      // Leaves the loop without consuming the bad word; the check below then steps only if INDEX
      // really is there.
      break;
    }
    Next();
  }
  if (IsWord("INDEX")) {
    Next();
  }
  index->SetName(ReadName());
  ExpectWord("ON");
  Next();
  index->TableName = ReadName();
  // An index has either an expression, kept as its body, or a list of columns.
  if (IsWord("COMPUTED")) {
    ReadBody(*index, std::string::npos);
  } else {
    index->IndexColumns = ParseNameList();
  }
  Log("Index: " + index->GetCreateSQL());
  // Copied because the index may be moved into the model before the name is last used.
  const std::string name = index->Name;
  Statement(TStatementKind::Statement, 1, 6, name);
  const bool internal = IgnoreQVS() && (name.starts_with("QVS$") || index->TableName.starts_with("QVS$"));
  // An index is kept only when its table is already known, so the table must come earlier in the
  // script.
  if (!internal && objects_ != nullptr && objects_->FindTable(index->TableName) != nullptr) {
    Add(std::move(index));
  }
  ConsumeTerminator();
}

void TIbParser::ParseAlterIndex() {
  Next();
  const std::string name = ReadName();
  TIdxData* const index = objects_ != nullptr ? objects_->FindIndex(name) : nullptr;
  if (IsWord("ACTIVE") || IsWord("INACTIVE")) {
    // An unknown index changes nothing in the model, but the clause is consumed and reported all
    // the same.
    if (index != nullptr) {
      index->Active = IsWord("ACTIVE");
      Log("Alter index: " + index->GetCreateSQL());
    }
    Next();
  } else {
    Error("Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)");
  }
  SkipStatement(TStatementKind::Statement, 2, 6, name);
}

// ---- views ----

void TIbParser::ParseView() {
  Next();
  const std::string name = ReadName();
  // A view that is already known is updated in place, so pointers to it stay valid; otherwise a
  // new one is built and added at the end.
  TViwData* existing = objects_ != nullptr ? objects_->FindView(name) : nullptr;
  std::unique_ptr<TViwData> created;
  TViwData* view = existing;
  if (view == nullptr) {
    created = std::make_unique<TViwData>(objects_);
    created->SetName(name);
    view = created.get();
  } else {
    // The old columns go first, otherwise the new list would be appended to them.
    view->Columns.clear();
  }
  if (Kind() == tok::kOpenParen) {
    for (const std::string& column_name : ParseNameList()) {
      // These columns carry only a name; the list in parentheses gives no types.
      auto column = std::make_unique<TFldData>(objects_);
      column->SetName(column_name);
      view->AddColumn(std::move(column));
    }
  }
  Log("View: " + view->GetCaption());
  if (IsWord("AS")) {
    ReadBody(*view, std::string::npos);
  } else {
    Expect(tok::kIdent);
    SkipToTerminator();
  }
  // created also tells the two cases apart: 1 reports a new view and 2 a changed one. It has to be
  // tested before the move below empties it.
  Statement(TStatementKind::Statement, created ? 1 : 2, 8, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

// ---- domains, exceptions, generators, roles ----

void TIbParser::ParseDomain() {
  Next();
  const std::string name = ReadName();
  auto domain = std::make_unique<TDmnData>(objects_);
  domain->SetName(name);
  domain->Body->AltCaption = name;
  if (IsWord("AS")) {
    Next();
  }
  // The domain's type is read into its Body by the same kind of call that serves a column, with
  // true marking it as a domain.
  ParseDataType(*domain->Body, true);
  Log("Domain: " + domain->GetCaption());
  Statement(TStatementKind::Statement, 1, 7, name);
  Add(std::move(domain));
  ConsumeTerminator();
}

void TIbParser::ParseException(bool alter) {
  Next();
  const std::string name = ReadName();
  // Only the alter form looks for an existing exception. If the name is unknown, a new one is
  // created, added and reported as such.
  TExcData* existing = alter && objects_ != nullptr ? objects_->FindException(name) : nullptr;
  std::unique_ptr<TExcData> created;
  if (existing == nullptr) {
    created = std::make_unique<TExcData>(objects_);
    created->SetName(name);
    existing = created.get();
  }
  // Without a string the error is reported and the message keeps its former value.
  if (Expect(tok::kString)) {
    existing->Message = Token().Literal;
    Next();
  }
  Log("Exception: " + existing->GetCaption());
  Statement(TStatementKind::Statement, created ? 1 : 2, 5, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

void TIbParser::ParseGenerator() {
  Next();
  auto generator = std::make_unique<TGnrData>(objects_);
  generator->SetName(ReadName());
  // Reads an optional plus or minus and then the number, so START WITH -5 gives -5. A missing
  // number is reported and counts as 0.
  const auto read_signed = [this]() -> std::int64_t {
    const bool negative = Kind() == tok::kMinus;
    if (Kind() == tok::kMinus || Kind() == tok::kPlus) {
      Next();
    }
    const std::int64_t value = Expect(tok::kInteger) ? Token().IntValue : 0;
    Next();
    return negative ? -value : value;
  };
  while (!AtStatementEnd()) {
    if (IsWord("START")) {
      Next();
      ExpectWord("WITH");
      Next();
      generator->StartValue = read_signed();
      // The flag separates a clause that was written from one that was left out, which the number
      // alone cannot show.
      generator->HasStartValue = true;
    } else if (IsWord("INCREMENT")) {
      Next();
      ExpectWord("BY");
      Next();
      generator->Increment = read_signed();
      generator->HasIncrement = true;
    } else {
      Error("Missing: <TERM> (" + tok::KindName(Kind()) + ")");
      // Reaching the terminator also ends the loop, so the error is reported once.
      SkipToTerminator();
    }
  }
  const std::string name = generator->Name;
  Log("Generator: " + generator->GetCaption());
  Statement(TStatementKind::Statement, 1, 9, name);
  // The statement is reported either way; only the model leaves out QVS$ generators when IgnoreQVS
  // is on.
  if (!(IgnoreQVS() && name.starts_with("QVS$"))) {
    Add(std::move(generator));
  }
  ConsumeTerminator();
}

void TIbParser::ParseRole() {
  Next();
  auto role = std::make_unique<TRolData>(objects_);
  role->SetName(ReadName());
  // Taken now because Add receives the role by move and the pointer is empty afterwards.
  const std::string name = role->Name;
  Statement(TStatementKind::Statement, 1, 21, name);
  Add(std::move(role));
  // Whatever follows the role's name is passed over without being stored.
  SkipToTerminator();
  ConsumeTerminator();
}

}  // namespace dbc

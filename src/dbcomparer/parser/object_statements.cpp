// Indices, views, domains, exceptions, generators and roles.
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/role.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {

// ---- indices ----

void TIbParser::ObjectStatement::ReadCreateIndex() {
  // Starts on the first word after the verb, so the modifiers can be gathered on the way to INDEX:
  // UNIQUE DESC INDEX sets both flags. The other readers here begin by stepping over their own
  // keyword instead.
  auto index = std::make_unique<TIdxData>(objects_);
  while (!IsWord("INDEX")) {
    if (IsWord("UNIQUE")) {
      index->Unique = true;
    } else if (IsWord("DESC") || IsWord("DESCENDING")) {
      index->Descending = true;
    } else if (!IsWord("ASC") && !IsWord("ASCENDING")) {
      Error("Bad INDEX definition");
      // The bad word is left unread, and the test below steps on only if INDEX is really there.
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
  if (IsWord("COMPUTED")) {
    // A computed index has an expression in place of names, so IndexColumns stays empty and
    // LinkDependencies later ties it to its table alone.
    ReadBody(*index, std::string::npos);
  } else {
    index->IndexColumns = ParseNameList();
  }
  Log("Index: " + index->Ddl().GetCreateSQL());
  const std::string name = index->Name;
  Statement(TStatementKind::Statement, 1, 6, name);
  const bool internal = IgnoreQVS() && (name.starts_with("QVS$") || index->TableName.starts_with("QVS$"));
  // An index is kept only if its table has been read before it. Otherwise the statement is still
  // recorded, but the object is freed on return. With IgnoreQVS on, a QVS$ prefix on either the
  // index or the table has the same effect.
  if (!internal && objects_ != nullptr && objects_->FindTable(index->TableName) != nullptr) {
    Add(std::move(index));
  }
  ConsumeTerminator();
}

void TIbParser::ObjectStatement::ReadAlterIndex() {
  Next();
  const std::string name = ReadName();
  TIdxData* const index = objects_ != nullptr ? objects_->FindIndex(name) : nullptr;
  if (IsWord("ACTIVE") || IsWord("INACTIVE")) {
    // The flag is changed in place on the index already read. An unknown name is passed over
    // without an error, while a missing ACTIVE or INACTIVE is reported.
    if (index != nullptr) {
      index->Active = IsWord("ACTIVE");
      Log("Alter index: " + index->Ddl().GetCreateSQL());
    }
    Next();
  } else {
    Error("Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)");
  }
  SkipStatement(TStatementKind::Statement, 2, 6, name);
}

// ---- views ----

void TIbParser::ObjectStatement::ReadView() {
  // Serves new and known views alike. A known view is refilled in place, so links pointing at it
  // still hold, and its old columns are cleared first because AddColumn would otherwise add to
  // them. A new one is owned by created until Add takes it.
  Next();
  const std::string name = ReadName();
  TViwData* existing = objects_ != nullptr ? objects_->FindView(name) : nullptr;
  std::unique_ptr<TViwData> created;
  TViwData* view = existing;
  if (view == nullptr) {
    created = std::make_unique<TViwData>(objects_);
    created->SetName(name);
    view = created.get();
  } else {
    view->Columns.clear();
  }
  // The column list is optional; without it no columns are set here.
  if (Kind() == tok::kOpenParen) {
    for (const std::string& column_name : ParseNameList()) {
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
  // Whether created is set tells a new view from a changed one, so this must come before the move
  // below, which empties it.
  Statement(TStatementKind::Statement, created ? 1 : 2, 8, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

// ---- domains, exceptions, generators, roles ----

void TIbParser::ObjectStatement::ReadDomain() {
  Next();
  const std::string name = ReadName();
  auto domain = std::make_unique<TDmnData>(objects_);
  domain->SetName(name);
  domain->Body->AltCaption = name;
  if (IsWord("AS")) {
    Next();
  }
  // The type goes into the domain's Body through the reader that also serves routine parameters.
  // AS before the type is optional and has been stepped over by now.
  ColumnClause(p_).ReadDataType(*domain->Body, true);
  Log("Domain: " + domain->GetCaption());
  Statement(TStatementKind::Statement, 1, 7, name);
  Add(std::move(domain));
  ConsumeTerminator();
}

// Only ALTER looks for an exception already read. If none is found it goes on as if creating one,
// and the statement is then recorded with 1 rather than 2.
void TIbParser::ObjectStatement::ReadException(bool alter) {
  Next();
  const std::string name = ReadName();
  TExcData* existing = alter && objects_ != nullptr ? objects_->FindException(name) : nullptr;
  std::unique_ptr<TExcData> created;
  if (existing == nullptr) {
    created = std::make_unique<TExcData>(objects_);
    created->SetName(name);
    existing = created.get();
  }
  // Without a string the message stays as it was, so an altered exception keeps its old text, and
  // the token is left for ConsumeTerminator.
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

void TIbParser::ObjectStatement::ReadGenerator() {
  Next();
  auto generator = std::make_unique<TGnrData>(objects_);
  generator->SetName(ReadName());
  // The tokenizer gives a leading sign as a token of its own, so -10 arrives as a minus and 10 and
  // is joined here. If no integer follows, the value is 0 and one token is still consumed.
  const auto read_signed = [this]() -> std::int64_t {
    const bool negative = Kind() == tok::kMinus;
    if (Kind() == tok::kMinus || Kind() == tok::kPlus) {
      Next();
    }
    const std::int64_t value = Expect(tok::kInteger) ? Token().IntValue : 0;
    Next();
    return negative ? -value : value;
  };
  // START WITH and INCREMENT BY may come in either order or be left out. The Has flags tell a
  // value that was written from a default.
  while (!AtStatementEnd()) {
    if (IsWord("START")) {
      Next();
      ExpectWord("WITH");
      Next();
      generator->StartValue = read_signed();
      generator->HasStartValue = true;
    } else if (IsWord("INCREMENT")) {
      Next();
      ExpectWord("BY");
      Next();
      generator->Increment = read_signed();
      generator->HasIncrement = true;
    } else {
      Error("Missing: <TERM> (" + tok::KindName(Kind()) + ")");
      SkipToTerminator();
    }
  }
  const std::string name = generator->Name;
  Log("Generator: " + generator->GetCaption());
  Statement(TStatementKind::Statement, 1, 9, name);
  // A QVS$ generator is recorded as a statement but kept out of the model when IgnoreQVS is on.
  if (!(IgnoreQVS() && name.starts_with("QVS$"))) {
    Add(std::move(generator));
  }
  ConsumeTerminator();
}

void TIbParser::ObjectStatement::ReadRole() {
  Next();
  auto role = std::make_unique<TRolData>(objects_);
  role->SetName(ReadName());
  const std::string name = role->Name;
  Statement(TStatementKind::Statement, 1, 21, name);
  Add(std::move(role));
  // Only the role's name is kept; clauses after it are skipped unread.
  SkipToTerminator();
  ConsumeTerminator();
}

}  // namespace dbc

// Column and table constraints: CHECK, PRIMARY KEY, UNIQUE and FOREIGN KEY.
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {

// Reads a constraint into a TCtrData and files it with its table. Read sets the name, table and
// key columns and then branches by kind; foreign keys go through ReadForeignKey, and keys and
// foreign keys may end with USING INDEX. File looks for an earlier primary key, reports a
// constraint that is a statement of its own, and stores it. While a CREATE TABLE is being read,
// constraints wait in the parser's building_ state, so lookups search there before they search the
// container.
void TIbParser::ConstraintClause::ReadUsingIndex(TCtrData& constraint) {
  if (!IsWord("USING")) {
    return;
  }
  Next();
  if (IsWord("DESC") || IsWord("DESCENDING")) {
    constraint.IndexDescending = true;
    Next();
  } else if (IsWord("ASC") || IsWord("ASCENDING")) {
    Next();
  }
  ExpectWord("INDEX");
  Next();
  constraint.IndexName = ReadName();
}

// Starts at REFERENCES for both the column and the table form; Read has set the key columns by
// then.
void TIbParser::ConstraintClause::ReadForeignKey(TCtrData& constraint, TTblData* table) {
  ExpectWord("REFERENCES");
  Next();
  constraint.SetRefTableName(ReadName());
  if (Kind() == tok::kOpenParen) {
    constraint.RefColumns = ParseNameList();
  } else {
    // Looked up at this moment and copied. In CREATE TABLE T (ID INTEGER PRIMARY KEY, P INTEGER
    // REFERENCES T) the key on ID is already pending, so RefColumns becomes ID. If no key is
    // found, the list stays empty.
    constraint.RefColumns = PrimaryKeyColumns(constraint.RefTableName);
  }
  while (IsWord("ON")) {
    Next();
    const bool on_delete = IsWord("DELETE");
    if (!on_delete && !IsWord("UPDATE")) {
      Error("Missing: UPDATE/DELETE");
      return;
    }
    Next();
    // Starts from the current value, so NO ACTION leaves the rule as it was.
    std::uint8_t rule = on_delete ? constraint.DeleteRule : constraint.UpdateRule;
    if (IsWord("NO")) {
      Next();
      if (!IsWord("ACTION")) {
        Error("Must be: ACTION");
      }
    } else if (IsWord("CASCADE")) {
      rule = 2;
    } else if (IsWord("SET")) {
      Next();
      if (IsWord("DEFAULT")) {
        rule = 3;
      } else if (IsWord("NULL")) {
        rule = 4;
      } else {
        Error("Missing: DEFAULT/NULL");
      }
    } else {
      Error("Unknown action into UPDATE/DELETE rule.");
    }
    // Passes the last word of the action, on which each branch above stops. For ON DELETE SET NULL
    // the SET branch moves to NULL and sets 4, and this step passes NULL.
    Next();
    (on_delete ? constraint.DeleteRule : constraint.UpdateRule) = rule;
  }
  ReadUsingIndex(constraint);
  if (objects_ != nullptr) {
    AddDependency(&constraint, table);
    AddDependency(&constraint, objects_->FindTable(constraint.RefTableName));
  }
}

// Keys of the table being created come first, then those in the container. The table name must
// match exactly, and the result is a copy.
std::vector<std::string> TIbParser::ConstraintClause::PrimaryKeyColumns(const std::string& table) const {
  for (const auto& pending : p_.building_.constraints) {
    if (pending->ConstraintType == TConstraintType::PrimaryKey && pending->TableName == table) {
      return pending->KeyColumns;
    }
  }
  if (objects_ != nullptr) {
    for (const auto& object : objects_->Objects) {
      if (object->Kind == ObjKind::PrimaryKey && static_cast<const TCtrData&>(*object).TableName == table) {
        return static_cast<const TCtrData&>(*object).KeyColumns;
      }
    }
  }
  return {};
}

// A constraint passed in is filled further, not replaced. When no kind follows, it is destroyed
// and the caller gets null.
std::unique_ptr<TCtrData> TIbParser::ConstraintClause::Read(std::unique_ptr<TCtrData> constraint,
                                                            TFldData* column, const std::string& table_name,
                                                            TTblData* table) {
  if (!constraint) {
    constraint = std::make_unique<TCtrData>(objects_);
  }
  if (IsWord("CONSTRAINT")) {
    Next();
    constraint->SetName(ReadName());
  }
  constraint->SetTableName(table != nullptr ? table->Name : table_name);
  if (column != nullptr) {
    // The default for a constraint written on a column: ID INTEGER PRIMARY KEY gets ID. A list in
    // parentheses replaces it below.
    constraint->KeyColumns = {column->Name};
  }
  if (IsWord("CHECK")) {
    constraint->SetConstraintType(TConstraintType::Check);
    // The cursor still stands on CHECK here; unlike the other kinds, the word is left for
    // ReadBody.
    ReadBody(*constraint, std::string::npos);
    Log("Check: " + constraint->Ddl().GetCreateSQL());
  } else if (IsWord("FOREIGN") || IsWord("REFERENCES")) {
    constraint->SetConstraintType(TConstraintType::ForeignKey);
    // Only the table form has FOREIGN KEY and its own column list; a column's REFERENCES keeps the
    // column set above.
    if (IsWord("FOREIGN")) {
      Next();
      if (!IsIdentWord("KEY") || Token().Quoted) {
        Expect(tok::kIdent);
      }
      Next();
      constraint->KeyColumns = ParseNameList();
    }
    ReadForeignKey(*constraint, table);
    Log("Foreign key: " + constraint->Ddl().GetCreateSQL());
  } else if (IsWord("PRIMARY") || IsWord("UNIQUE")) {
    const bool primary = IsWord("PRIMARY");
    constraint->SetConstraintType(primary ? TConstraintType::PrimaryKey : TConstraintType::Unique);
    Next();
    if (primary) {
      if (!IsIdentWord("KEY") || Token().Quoted) {
        Expect(tok::kIdent);
      }
      Next();
    }
    if (Kind() == tok::kOpenParen) {
      constraint->KeyColumns = ParseNameList();
    }
    ReadUsingIndex(*constraint);
    AddDependency(constraint.get(), table);
  } else {
    Error("Missing: PRIMARY... or UNIQUE...");
    return nullptr;
  }
  return constraint;
}

// The constraint must not be null, since its type is read at once.
void TIbParser::ConstraintClause::File(std::unique_ptr<TCtrData> constraint, bool own_statement,
                                       TTblData* table) {
  // Indexed by the numeric value of TConstraintType, so the order here must follow that enum. The
  // log text below depends on 15 for a primary key and 17 for a unique one.
  static constexpr std::uint8_t kTypeCodes[] = {15, 17, 16, 18};
  const std::uint8_t type = kTypeCodes[static_cast<int>(constraint->ConstraintType)];
  bool duplicate = false;
  if (constraint->ConstraintType == TConstraintType::PrimaryKey) {
    const TCtrData* existing = nullptr;
    const auto same_table_key = [&](const TCtrData& other) {
      return other.ConstraintType == TConstraintType::PrimaryKey && other.TableName == constraint->TableName;
    };
    for (const auto& pending : p_.building_.constraints) {
      if (same_table_key(*pending)) {
        existing = pending.get();
      }
    }
    // The container is searched only when the statement being read has no primary key pending for
    // the table.
    if (existing == nullptr && objects_ != nullptr) {
      for (const auto& object : objects_->Objects) {
        if (object->IsConstraint() && same_table_key(static_cast<const TCtrData&>(*object))) {
          existing = static_cast<const TCtrData*>(object.get());
        }
      }
    }
    if (existing != nullptr) {
      duplicate = true;
      Warning("Duplicate Primary Key, Table: " + FormatName(constraint->TableName) + " (convert to Unique)");
      Warning(existing->Ddl().GetCreateSQL());
      Warning(constraint->Ddl().GetCreateSQL());
      // Changed between the two warnings, so that the log shows the constraint first as written
      // and then as a unique key.
      constraint->SetConstraintType(TConstraintType::Unique);
      Warning(constraint->Ddl().GetCreateSQL());
      Warning("");
    }
  }
  if (own_statement) {
    Log(std::string(type == 15   ? "Primary key: "
                    : type == 17 ? "Unique: "
                                 : "") +
        constraint->Ddl().GetCreateSQL());
    // Made before the return below, so the statement is recorded even without a container or for
    // an internal object.
    Statement(TStatementKind::Statement, 1, type, constraint->Name, constraint->TableName);
  }
  // Either name is enough: a constraint with an ordinary name on a QVS$ table is internal too.
  const bool internal =
      IgnoreQVS() && (constraint->Name.starts_with("QVS$") || constraint->TableName.starts_with("QVS$"));
  if (duplicate || internal || objects_ == nullptr) {
    return;
  }
  if (p_.building_.table != nullptr) {
    // Held back until the table itself is filed; meanwhile later constraints of the statement can
    // find it here.
    p_.building_.constraints.push_back(std::move(constraint));
  } else if (table != nullptr || objects_->FindTable(constraint->TableName) != nullptr) {
    Add(std::move(constraint));
  }
}

}  // namespace dbc

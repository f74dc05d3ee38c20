// Columns, their attributes and constraints as DDL scripts write them; the data type clause is
// data_type_clause.cpp.
#include "base/text/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/ddl_parser.h"
#include "fb/field_type_codes.h"

namespace dbc {
namespace {
constexpr std::string_view kTypeWords[] = {"BLOB",      "CHAR",    "CHARACTER", "CSTRING",  "DATE",
                                           "DECIMAL",   "DEC",     "DOUBLE",    "FLOAT",    "INTEGER",
                                           "INT",       "NUMERIC", "REAL",      "SMALLINT", "TIME",
                                           "TIMESTAMP", "VARCHAR", "NCHAR",     "BIGINT",   "BOOLEAN"};

}  // namespace

std::unique_ptr<TFldData> TIbParser::ParseColumn(TDbObj* table) {
  auto column = std::make_unique<TFldData>(objects_);
  column->SetName(ReadName());
  if (table != nullptr) {
    column->ParentName = table->Name;
    column->ParentObject = table;
  }
  ParseDataType(*column, false);
  return column;
}

void TIbParser::ParseColumnAttributes(TFldData& column, bool is_domain, TTblData* table) {
  if (table == nullptr && column.ParentObject != nullptr && column.ParentObject->IsTable()) {
    table = static_cast<TTblData*>(column.ParentObject);
  }
  for (;;) {
    if (IsIdentWord("GENERATED") && !Token().Quoted) {
      Next();  // BY
      Next();  // DEFAULT
      Next();  // AS
      Next();  // IDENTITY
      Next();
      column.Identity = 1;
      column.NotNull = true;  // the server makes an identity column NOT NULL by itself
    } else if (IsWord("DEFAULT") || Kind() == tok::kEquals) {
      Next();
      column.DefaultSource = ParseDefaultValue(column);
    } else if (IsWord("NOT")) {
      Next();
      ExpectWord("NULL");
      Next();
      column.NotNull = true;
    } else if (IsWord("NULL")) {
      Next();
      column.ExplicitNull = true;
    } else if (IsWord("COLLATE")) {
      Next();
      column.CollationName = ReadName();
    } else if (IsWord("BY")) {
      Next();
      if (IsWord("DESCRIPTOR")) {
        column.ByDescriptor = true;
      } else if (IsWord("VALUE")) {
        column.ByValue = true;
      } else {
        Error("BY DESCRIPTOR / BY VALUE expected");
      }
      Next();
    } else if (IsWord("CHECK") && is_domain) {
      Next();
      column.SetCheckSource(tz_.ReadParenthesizedFromToken());
    } else if (IsWord("CONSTRAINT") && is_domain) {
      Next();
      if (Kind() == tok::kIdent) {
        Next();  // a domain check's own name is not kept
      }
      ExpectWord("CHECK");
    } else if (!is_domain && (IsWord("CHECK") || IsWord("CONSTRAINT") || IsWord("FOREIGN") ||
                              IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("REFERENCES"))) {
      const std::string table_name = table != nullptr ? table->Name : column.ParentName;
      auto constraint = ParseConstraint(nullptr, &column, table_name, table);
      if (constraint) {
        AddConstraint(std::move(constraint), false, table);
      }
    } else {
      return;
    }
  }
}

std::string TIbParser::ParseDefaultValue(TFldData& /*column*/) {
  const std::size_t start = Token().Start;
  std::size_t end = Token().End;
  if (IsWord("DATE") || IsWord("TIME") || IsWord("TIMESTAMP")) {
    Next();
    if (Kind() == tok::kString) {
      end = Token().End;
      Next();
    }
  } else if (Kind() == tok::kMinus || Kind() == tok::kPlus || Kind() == tok::kIntroducer) {
    Next();
    end = Token().End;
    Next();
  } else if (IsWord("CURRENT_TIME") || IsWord("CURRENT_TIMESTAMP") || IsWord("LOCALTIME") ||
             IsWord("LOCALTIMESTAMP")) {
    Next();
    if (Kind() == tok::kOpenParen) {
      tz_.ReadParenthesizedFromToken();
      return tz_.SourceBetween(start, Token().Start);
    }
  } else if (Kind() == tok::kOpenParen) {
    tz_.ReadParenthesizedFromToken();
    return tz_.SourceBetween(start, Token().Start);
  } else if (Kind() == tok::kIdent || Kind() == tok::kInteger || Kind() == tok::kFloat ||
             Kind() == tok::kString || IsWord("CURRENT_DATE") || IsWord("NULL") || IsWord("USER")) {
    Next();
  } else {
    Error("DEFAUT <value> error...");
    Next();
  }
  return tz_.SourceBetween(start, end);
}

std::vector<std::string> TIbParser::ParseNameList() {
  std::vector<std::string> names;
  if (!ExpectAndNext(tok::kOpenParen)) {
    return names;
  }
  for (;;) {
    names.push_back(ReadName());
    if (Kind() != tok::kComma) {
      break;
    }
    Next();
  }
  ExpectAndNext(tok::kCloseParen);
  return names;
}

void TIbParser::ParseUsingIndex(TCtrData& constraint) {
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

void TIbParser::ParseForeignKey(TCtrData& constraint, TTblData* table) {
  ExpectWord("REFERENCES");
  Next();
  constraint.SetRefTableName(ReadName());
  if (Kind() == tok::kOpenParen) {
    constraint.RefColumns = ParseNameList();
  } else {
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
    Next();
    (on_delete ? constraint.DeleteRule : constraint.UpdateRule) = rule;
  }
  ParseUsingIndex(constraint);
  if (objects_ != nullptr) {
    AddDependency(&constraint, table);
    AddDependency(&constraint, objects_->FindTable(constraint.RefTableName));
  }
}

std::vector<std::string> TIbParser::PrimaryKeyColumns(const std::string& table) const {
  // Without a column list a foreign key refers to the primary key, maybe one of the same statement.
  for (const auto& pending : pending_constraints_) {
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

std::unique_ptr<TCtrData> TIbParser::ParseConstraint(std::unique_ptr<TCtrData> constraint, TFldData* column,
                                                     const std::string& table_name, TTblData* table) {
  if (!constraint) {
    constraint = std::make_unique<TCtrData>(objects_);
  }
  if (IsWord("CONSTRAINT")) {
    Next();
    constraint->SetName(ReadName());
  }
  constraint->SetTableName(table != nullptr ? table->Name : table_name);
  if (column != nullptr) {
    constraint->KeyColumns = {column->Name};
  }
  if (IsWord("CHECK")) {
    constraint->SetConstraintType(TConstraintType::Check);
    ReadBody(*constraint, std::string::npos);
    Log("Check: " + constraint->GetCreateSQL());
  } else if (IsWord("FOREIGN") || IsWord("REFERENCES")) {
    constraint->SetConstraintType(TConstraintType::ForeignKey);
    if (IsWord("FOREIGN")) {
      Next();
      if (!IsIdentWord("KEY") || Token().Quoted) {
        Expect(tok::kIdent);
      }
      Next();
      constraint->KeyColumns = ParseNameList();
    }
    ParseForeignKey(*constraint, table);
    Log("Foreign key: " + constraint->GetCreateSQL());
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
    ParseUsingIndex(*constraint);
    AddDependency(constraint.get(), table);
  } else {
    Error("Missing: PRIMARY... or UNIQUE...");
    return nullptr;
  }
  return constraint;
}

void TIbParser::AddConstraint(std::unique_ptr<TCtrData> constraint, bool own_statement, TTblData* table) {
  static constexpr std::uint8_t kTypeCodes[] = {15, 17, 16, 18};
  const std::uint8_t type = kTypeCodes[static_cast<int>(constraint->ConstraintType)];
  bool duplicate = false;
  if (constraint->ConstraintType == TConstraintType::PrimaryKey) {
    const TCtrData* existing = nullptr;
    const auto same_table_key = [&](const TCtrData& other) {
      return other.ConstraintType == TConstraintType::PrimaryKey && other.TableName == constraint->TableName;
    };
    for (const auto& pending : pending_constraints_) {
      if (same_table_key(*pending)) {
        existing = pending.get();
      }
    }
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
      Warning(existing->GetCreateSQL());
      Warning(constraint->GetCreateSQL());
      constraint->SetConstraintType(TConstraintType::Unique);
      Warning(constraint->GetCreateSQL());
      Warning("");
    }
  }
  if (own_statement) {
    Log(std::string(type == 15   ? "Primary key: "
                    : type == 17 ? "Unique: "
                                 : "") +
        constraint->GetCreateSQL());
    Statement(TStatementKind::Statement, 1, type, constraint->Name, constraint->TableName);
  }
  const bool internal =
      IgnoreQVS() && (constraint->Name.starts_with("QVS$") || constraint->TableName.starts_with("QVS$"));
  if (duplicate || internal || objects_ == nullptr) {
    return;
  }
  if (defer_constraints_) {
    pending_constraints_.push_back(std::move(constraint));
  } else if (table != nullptr || objects_->FindTable(constraint->TableName) != nullptr) {
    Add(std::move(constraint));
  }
}

}  // namespace dbc

// Data types, column attributes and constraints as DDL scripts write them.
#include "base/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/ddl_parser.h"
#include "fb/field_type_codes.h"

namespace dbc {
namespace {

// The comparer's type code, the catalog's, and the byte length of the storage.
struct TypeCodes {
  int field_type;
  fb::FieldTypeCode raw_type;
  int length;
};

using enum fb::FieldTypeCode;

void SetType(TFldData& column, TypeCodes codes) {
  column.FieldType = codes.field_type;
  column.RawFieldType = codes.raw_type;
  column.FieldLength = codes.length;
  column.Precision = 0;
  column.Scale = 0;
}

// The storage the server picks for an exact number of this precision.
TypeCodes ExactStorage(int field_type, int precision, int dialect, bool is_decimal) {
  if (dialect == 1 && precision > 9) {
    return {field_type, kDouble, 8};  // dialect 1 keeps wide exact numbers as doubles
  }
  if (precision < 5 && !is_decimal) {
    return {field_type, kSmallint, 2};
  }
  if (precision < 10) {
    return {field_type, kInteger, 4};
  }
  if (precision < 19) {
    return {field_type, kBigint, 8};
  }
  return {field_type, kInt128, 16};
}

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

void TIbParser::ParsePrecision(TFldData& column) {
  column.Precision = 9;
  column.Scale = 0;
  if (Kind() != tok::kOpenParen) {
    return;
  }
  Next();
  if (Expect(tok::kInteger)) {
    column.Precision = static_cast<int>(Token().IntValue);
  }
  Next();
  if (Kind() == tok::kComma) {
    Next();
    if (Expect(tok::kInteger)) {
      column.Scale = static_cast<int>(Token().IntValue);
    }
    Next();
  }
  ExpectAndNext(tok::kCloseParen);
}

void TIbParser::ParseCharLength(TFldData& column) {
  column.FieldLength = 1;
  column.CharLength = 1;
  if (Kind() != tok::kOpenParen) {
    return;
  }
  Next();
  if (Expect(tok::kInteger)) {
    column.CharLength = static_cast<int>(Token().IntValue);
    column.FieldLength = column.CharLength;
    const std::string charset = base::AsciiUpper(ServerOptions.DBCharSet());
    if (charset == "UTF8") {
      column.FieldLength = 4 * column.CharLength;
    } else if (charset == "UNICODE_FSS") {
      column.FieldLength = 3 * column.CharLength;
    }
  }
  Next();
  ExpectAndNext(tok::kCloseParen);
}

void TIbParser::ParseArrayDims(TFldData& column) {
  Next();  // [
  while (!AtStatementEnd()) {
    const bool negative_low = Kind() == tok::kMinus;
    if (negative_low) {
      Next();
    }
    int low = Expect(tok::kInteger) ? static_cast<int>(Token().IntValue) : 0;
    low = negative_low ? -low : low;
    Next();
    int high = 0;
    if (Kind() == tok::kColon) {
      Next();
      const bool negative = Kind() == tok::kMinus;
      if (negative) {
        Next();
      }
      high = Expect(tok::kInteger) ? static_cast<int>(Token().IntValue) : 0;
      high = negative ? -high : high;
      Next();
    }
    column.ArrayDims.emplace_back(low, high);
    if (Kind() != tok::kComma) {
      break;
    }
    Next();
  }
  ExpectAndNext(tok::kCloseBracket);
}

void TIbParser::ParseDataType(TFldData& column, bool is_domain) {
  const int dialect = ServerOptions.SQLDialect;
  bool computed = false;
  const auto character = [&](TypeCodes codes) {
    SetType(column, codes);
    column.CharsetId = ServerOptions.CharsetID();
    column.CollationId = 0;
    ParseCharLength(column);
  };
  if (IsWord("SMALLINT")) {
    SetType(column, {ftype::kSmallint, kSmallint, 2});
    Next();
  } else if (IsWord("INTEGER") || IsWord("INT")) {
    SetType(column, {ftype::kInteger, kInteger, 4});
    Next();
  } else if (IsWord("BIGINT")) {
    SetType(column, {ftype::kBigint, kBigint, 8});
    Next();
  } else if (IsWord("FLOAT")) {
    SetType(column, {ftype::kFloat, kFloat, 4});
    Next();
  } else if (IsWord("REAL")) {
    SetType(column, {ftype::kReal, kFloat, 4});
    Next();
  } else if (IsWord("DOUBLE")) {
    SetType(column, {ftype::kDoublePrecision, kDouble, 8});
    Next();
    ExpectWord("PRECISION");
    Next();
  } else if (IsWord("NUMERIC") || IsWord("DECIMAL") || IsWord("DEC")) {
    const bool is_decimal = !IsWord("NUMERIC");
    const int field_type = is_decimal ? ftype::kDecimal : ftype::kNumeric;
    Next();
    ParsePrecision(column);
    const int precision = column.Precision;
    const int scale = column.Scale;
    SetType(column, ExactStorage(field_type, precision, dialect, is_decimal));
    column.Precision = precision;
    column.Scale = scale;
    column.SubType = dialect == 1 && column.RawFieldType == kDouble ? 0 : (is_decimal ? 2 : 1);
  } else if (IsIdentWord("DECFLOAT") && !Token().Quoted) {
    SetType(column, {ftype::kDecFloat34, kDecFloat34, 16});
    Next();
    if (Kind() == tok::kOpenParen) {
      Next();
      if (Kind() == tok::kInteger && Token().IntValue == 16) {
        SetType(column, {ftype::kDecFloat16, kDecFloat16, 8});
      }
      Next();
      ExpectAndNext(tok::kCloseParen);
    }
  } else if (IsWord("DATE")) {
    SetType(column,
            dialect == 1 ? TypeCodes{ftype::kTimestamp, kTimestamp, 8} : TypeCodes{ftype::kDate, kDate, 4});
    Next();
  } else if (IsWord("TIME") || IsWord("TIMESTAMP")) {
    const bool time = IsWord("TIME");
    SetType(column, time ? TypeCodes{ftype::kTime, kTime, 4} : TypeCodes{ftype::kTimestamp, kTimestamp, 8});
    Next();
    if (IsWord("WITH") || IsWord("WITHOUT")) {
      const bool with = IsWord("WITH");
      Next();  // TIME
      Next();  // ZONE
      Next();
      if (with) {
        SetType(column, time ? TypeCodes{ftype::kTimeTz, kTimeTz, 8}
                             : TypeCodes{ftype::kTimestampTz, kTimestampTz, 12});
      }
    }
  } else if (IsWord("CHAR") || IsWord("CHARACTER") || IsWord("NCHAR")) {
    const bool national = IsWord("NCHAR");
    Next();
    const bool varying = IsWord("VARYING");
    if (varying) {
      Next();
    }
    character(varying ? TypeCodes{ftype::kVarchar, kVarchar, 0} : TypeCodes{ftype::kChar, kChar, 0});
    if (national) {
      column.CharsetName = "ISO8859_1";
    }
  } else if (IsWord("VARCHAR")) {
    Next();
    character({ftype::kVarchar, kVarchar, 0});
  } else if (IsWord("CSTRING")) {
    Next();
    SetType(column, {ftype::kCString, kCstring, 0});
    ParseCharLength(column);
  } else if ((IsIdentWord("BINARY") || IsIdentWord("VARBINARY")) && !Token().Quoted) {
    bool varying = IsIdentWord("VARBINARY");
    Next();
    if (!varying && IsWord("VARYING")) {
      varying = true;
      Next();
    }
    SetType(column, varying ? TypeCodes{ftype::kVarchar, kVarchar, 0} : TypeCodes{ftype::kChar, kChar, 0});
    column.SubType = 1;
    column.CharsetId = 1;
    column.CollationId = 0;
    ParseCharLength(column);
  } else if (IsWord("BOOLEAN")) {
    SetType(column, {ftype::kBoolean, kBoolean, 1});
    Next();
  } else if (IsWord("BLOB")) {
    SetType(column, {ftype::kBlob, kBlob, 8});
    column.SegmentSize = 80;
    Next();
    ParseBlobDetails(column);
  } else if (IsWord("COMPUTED")) {
    computed = true;
    ReadBody(column, Token().End);
  } else if (IsIdentWord("TYPE") && !Token().Quoted) {
    Next();
    ExpectWord("OF");
    Next();
    column.TypeOf = true;
    if (IsWord("COLUMN")) {
      Next();
      ParseTypeOfColumn(column);
    } else {
      column.FieldType = 97;
      column.DomainName = ReadName();
    }
  } else if (Kind() == tok::kIdent || Kind() == tok::kString) {
    column.FieldType = 97;
    column.DomainName = Kind() == tok::kString ? Token().Literal : Token().Text;
    Next();
  } else {
    Expect(tok::kIdent);
    return;
  }
  if (!computed && IsWord("COMPUTED")) {
    ReadBody(column, Token().End);
  }
  if (Kind() == tok::kOpenBracket) {
    ParseArrayDims(column);
  }
  if (IsWord("CHARACTER")) {
    Next();
    ExpectWord("SET");
    Next();
    column.CharsetName = Token().Text;
    if (base::AsciiSameText(column.CharsetName, ServerOptions.DBCharSet())) {
      column.CharsetName.clear();
    }
    Next();
  }
  ParseColumnAttributes(column, is_domain, nullptr);
}

void TIbParser::ParseBlobDetails(TFldData& column) {
  if (Kind() == tok::kOpenParen) {
    Next();
    if (Expect(tok::kInteger)) {
      column.SegmentSize = static_cast<int>(Token().IntValue);
    }
    Next();
    if (Kind() == tok::kComma) {
      Next();
      const bool negative = Kind() == tok::kMinus;
      if (negative) {
        Next();
      }
      column.SubType = static_cast<int>(negative ? -Token().IntValue : Token().IntValue);
      Next();
    }
    ExpectAndNext(tok::kCloseParen);
    return;
  }
  while (IsWord("SUB_TYPE") || IsWord("SEGMENT")) {
    if (IsWord("SUB_TYPE")) {
      Next();
      const bool negative = Kind() == tok::kMinus;
      if (Kind() == tok::kMinus || Kind() == tok::kPlus) {
        Next();
      }
      if (Kind() == tok::kInteger) {
        column.SubType = static_cast<int>(negative ? -Token().IntValue : Token().IntValue);
      } else if (IsIdentWord("BINARY")) {
        column.SubType = 0;
      } else if (IsIdentWord("TEXT")) {
        column.SubType = 1;
      } else if (IsIdentWord("BLR")) {
        column.SubType = 2;
      } else {
        Error("Unknown blob-subtype.");
      }
      Next();
    } else {
      Next();
      ExpectWord("SIZE");
      Next();
      if (Expect(tok::kInteger)) {
        column.SegmentSize = static_cast<int>(Token().IntValue);
      }
      Next();
    }
  }
}

void TIbParser::ParseTypeOfColumn(TFldData& column) {
  const std::string relation = ReadName();
  ExpectAndNext(tok::kDot);
  const std::string source_column = ReadName();
  column.TypeOfRelation = relation;
  column.TypeOfColumn = source_column;
  if (column.ParentObject == nullptr) {
    Error("Ooops!");
    return;
  }
  if (objects_ == nullptr) {
    return;
  }
  AddDependency(column.ParentObject, objects_->FindObjectOfKinds(relation, ObjKind::Table, ObjKind::View));
  if (const TFldData* const source = objects_->FindTableColumn(relation, source_column)) {
    column.DomainName = source->DomainName;
    column.FieldType = source->FieldType;
    column.RawFieldType = source->RawFieldType;
    column.FieldLength = source->FieldLength;
    column.CharLength = source->CharLength;
    column.Precision = source->Precision;
    column.Scale = source->Scale;
  }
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

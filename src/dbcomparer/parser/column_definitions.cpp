// Columns and their attributes as DDL scripts write them; the data type clause is
// data_type_clause.cpp, constraints constraint_clause.cpp.
#include "base/text/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/clause_readers.h"
#include "fb/field_type_codes.h"

namespace dbc {
namespace {
// Turns a column's text into a TFldData: name and owner first, then the data type, then the
// attributes that follow it. ReadColumn sets the owner before it reads the type, because
// ReadAttributes finds the table through it. Constraints written on a column go to
// ConstraintClause, which reads and files them, while a domain's CHECK stays in the column itself.
// Default values are kept as source text, cut out by token positions.
constexpr std::string_view kTypeWords[] = {"BLOB",      "CHAR",    "CHARACTER", "CSTRING",  "DATE",
                                           "DECIMAL",   "DEC",     "DOUBLE",    "FLOAT",    "INTEGER",
                                           "INT",       "NUMERIC", "REAL",      "SMALLINT", "TIME",
                                           "TIMESTAMP", "VARCHAR", "NCHAR",     "BIGINT",   "BOOLEAN"};

}  // namespace

std::unique_ptr<TFldData> TIbParser::ColumnClause::ReadColumn(TDbObj* table) {
  auto column = std::make_unique<TFldData>(objects_);
  column->SetName(ReadName());
  if (table != nullptr) {
    column->ParentName = table->Name;
    column->ParentObject = table;
  }
  ReadDataType(*column, false);
  return column;
}

// Takes attributes in whatever order they come and returns at the first token that starts none of
// them, leaving it to the caller. A new branch must move the cursor, or the loop would not end.
void TIbParser::ColumnClause::ReadAttributes(TFldData& column, bool is_domain, TTblData* table) {
  // The owner is cast only after IsTable, as a column may also belong to another kind of object.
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
      column.DefaultSource = ReadDefaultValue();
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
      // The condition is taken by the tokenizer as one parenthesized piece, so the cursor must
      // already be past CHECK.
      column.SetCheckSource(tz_.ReadParenthesizedFromToken());
    } else if (IsWord("CONSTRAINT") && is_domain) {
      Next();
      if (Kind() == tok::kIdent) {
        Next();  // a domain check's own name is not kept
      }
      // CHECK is not stepped over here: the next round of the loop reads it in the branch above.
      ExpectWord("CHECK");
    } else if (!is_domain && (IsWord("CHECK") || IsWord("CONSTRAINT") || IsWord("FOREIGN") ||
                              IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("REFERENCES"))) {
      // Without a table object the constraint still gets its table by name, from the column's
      // ParentName.
      const std::string table_name = table != nullptr ? table->Name : column.ParentName;
      ConstraintClause constraints(p_);
      if (auto constraint = constraints.Read(nullptr, &column, table_name, table)) {
        constraints.File(std::move(constraint), false, table);
      }
    } else {
      return;
    }
  }
}

std::string TIbParser::ColumnClause::ReadDefaultValue() {
  const std::size_t start = Token().Start;
  // For a value of one token this end is final. The branches below move it when the value has a
  // second token: for -1, start is at the minus and end is after the 1.
  std::size_t end = Token().End;
  if (IsWord("DATE") || IsWord("TIME") || IsWord("TIMESTAMP")) {
    Next();
    // DATE, TIME or TIMESTAMP with a string after it is one value, so end moves to the end of the
    // string.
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
      // With a precision, as in CURRENT_TIMESTAMP(3), the text runs up to the start of the token
      // after the parenthesis; without one, the word alone is returned below.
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
    // The bad token is passed, so that the attribute loop does not meet it again.
    Next();
  }
  return tz_.SourceBetween(start, end);
}

}  // namespace dbc

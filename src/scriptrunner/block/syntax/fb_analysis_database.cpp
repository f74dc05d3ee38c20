/*
 * Answers the parse analysis from the server: Prepare describes a statement without executing it,
 * and DomainType and ColumnType read the system tables through the shared QueryType. Each request
 * opens its own read-committed transaction on the one attachment. Both paths turn byte lengths
 * into character lengths with BytesPerCharacter, which remembers its answers for the life of the
 * object. An fb::Error thrown by a request is turned into a message, an empty optional or a
 * default instead of reaching the caller. TypeText and DateTextLength run no query of their own.
 */
#include "scriptrunner/block/syntax/fb_analysis_database.h"

#include <algorithm>

#include "fb/error.h"
#include "fb/sql_type.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/toolbox/fb_types.h"

namespace qvs {
namespace {

// Values of RDB$FIELD_TYPE, compared in QueryType. Prepare gets the API's SQL type codes and
// compares with fb::SqlType instead; the two numberings must not be mixed.
constexpr int kCatalogChar = 14;
constexpr int kCatalogVarChar = 37;

// What a failing plan request leaves in the plan's place.
std::string Unavailable(const std::string& message) {
  return "Unavailable:\r\n(" + message + ")";
}

}  // namespace

FbAnalysisDatabase::FbAnalysisDatabase(fb::Attachment& attachment, ServerCode server_code)
    : attachment_(attachment), server_code_(server_code) {}

AnalysisDatabase::Prepared FbAnalysisDatabase::Prepare(std::string_view sql, bool plan, bool detailed_plan) {
  Prepared result;
  try {
    fb::Transaction transaction(attachment_, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(transaction, sql);
    if (plan) {
      // The inner try keeps a failed plan from ending the whole request: its message takes the
      // plan's place and the columns are still described.
      try {
        result.plan = statement.Plan(false);
      } catch (const fb::Error& error) {
        result.plan = Unavailable(error.what());
      }
    }
    if (detailed_plan) {
      try {
        result.detailed_plan = statement.Plan(true);
      } catch (const fb::Error& error) {
        result.detailed_plan = Unavailable(error.what());
      }
    }
    for (const fb::ColumnInfo& column : statement.Columns()) {
      TFieldInfo field;
      // The alias comes first because it is the name the statement's result shows; an empty one
      // falls back to the column's own name.
      field.name = column.alias.empty() ? column.name : column.alias;
      field.type = static_cast<int>(column.type);
      field.sub_type = column.sub_type;
      field.scale = column.scale;
      field.byte_length = static_cast<int>(column.length);
      field.charset_id = static_cast<int>(column.charset);
      field.char_length = field.byte_length;
      // The lowest bit of an SQL type code is the nullable flag, so 448 and 449 are both VARCHAR.
      // The flag stays in field.type, and TypeText masks it again.
      const auto type = static_cast<fb::SqlType>(field.type & ~1);
      if (type == fb::SqlType::kVarying || type == fb::SqlType::kText) {
        // The length arrives in bytes: 40 bytes in a character set of 4 bytes per character give
        // 10 characters. The max keeps a zero from the catalog out of the division.
        field.char_length = field.byte_length / std::max(1, BytesPerCharacter(field.charset_id));
      }
      result.columns.push_back(std::move(field));
    }
  } catch (const fb::Error& error) {
    result.error = error.what();
  }
  return result;
}

// Opens a second transaction on a cache miss, even while Prepare's statement is still open.
int FbAnalysisDatabase::BytesPerCharacter(int charset_id) {
  const auto known = bytes_per_character_.find(charset_id);
  if (known != bytes_per_character_.end()) {
    return known->second;
  }
  int bytes = 1;
  try {
    fb::Transaction transaction(attachment_, fb::TransactionParams::ReadCommitted());
    fb::Statement query(
        transaction,
        "select RDB$BYTES_PER_CHARACTER from RDB$CHARACTER_SETS where RDB$CHARACTER_SET_ID = :ID");
    query.SetParam("ID", fb::Value(charset_id));
    query.Execute();
    if (query.Fetch() && !query.IsNull(0)) {
      bytes = static_cast<int>(query.Get(0).AsInt64());
    }
  } catch (const fb::Error&) {
    // an unknown character set counts one byte per character
  }
  // The fallback of 1 is stored as well, so a missing or failing character set is asked for once
  // and not again.
  bytes_per_character_[charset_id] = bytes;
  return bytes;
}

// Binds `names` to the "?" markers in order and reads one row. The select list must give type,
// length, scale, subtype, character set and precision in this order, since the columns are read by
// position.
std::optional<TFieldInfo> FbAnalysisDatabase::QueryType(const std::string& sql,
                                                        std::initializer_list<std::string_view> names) {
  try {
    fb::Transaction transaction(attachment_, fb::TransactionParams::ReadCommitted());
    fb::Statement query(transaction, sql);
    std::size_t index = 0;
    for (const std::string_view name : names) {
      query.SetParam(index++, fb::Value(name));
    }
    query.Execute();
    if (!query.Fetch()) {
      return std::nullopt;
    }
    const auto integer = [&](std::size_t column) {
      // Catalog columns that do not apply to a type are NULL and count as 0.
      return query.IsNull(column) ? 0 : static_cast<int>(query.Get(column).AsInt64());
    };
    TFieldInfo type;
    type.type = integer(0);
    type.byte_length = integer(1);
    type.scale = integer(2);
    type.sub_type = integer(3);
    type.charset_id = integer(4);
    type.precision = integer(5);
    type.char_length = type.byte_length;
    if (type.type == kCatalogChar || type.type == kCatalogVarChar) {
      type.char_length = type.byte_length / std::max(1, BytesPerCharacter(type.charset_id));
    }
    return type;
  } catch (const fb::Error&) {
    return std::nullopt;  // the variable keeps what it declares
  }
}

std::optional<TFieldInfo> FbAnalysisDatabase::DomainType(std::string_view domain) {
  return QueryType(
      "select RDB$FIELD_TYPE, RDB$FIELD_LENGTH, RDB$FIELD_SCALE, RDB$FIELD_SUB_TYPE, RDB$CHARACTER_SET_ID, "
      "RDB$FIELD_PRECISION from RDB$FIELDS where RDB$FIELD_NAME = ?",
      {domain});
}

std::optional<TFieldInfo> FbAnalysisDatabase::ColumnType(std::string_view relation, std::string_view column) {
  return QueryType(
      "select F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, F.RDB$FIELD_SCALE, F.RDB$FIELD_SUB_TYPE, "
      "F.RDB$CHARACTER_SET_ID, F.RDB$FIELD_PRECISION from RDB$RELATION_FIELDS R "
      "join RDB$FIELDS F on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
      "where R.RDB$RELATION_NAME = ? and R.RDB$FIELD_NAME = ?",
      {relation, column});
}

// With `sql_type` the code is one from Prepare, which is mapped to the catalog's numbering first;
// otherwise it is already a catalog code.
std::string FbAnalysisDatabase::TypeText(const TFieldInfo& type, bool sql_type) const {
  const int code = sql_type ? SQLTypeToFieldType(type.type & ~1) : type.type;
  return IBTypeToStr(code, type.sub_type, type.byte_length, type.scale, 0, type.char_length, type.precision,
                     attachment_.SqlDialect(), true, server_code_);
}

// Takes catalog type codes. The default is 10 + 1 + 13 = 24 and also answers for codes that are no
// date type.
int FbAnalysisDatabase::DateTextLength(int type) const {
  // As the server writes them: 2024-03-05, 12:30:45.1230, and both with a blank between.
  switch (type) {
    case 12:
      return 10;
    case 13:
      return 13;
    default:
      return 24;
  }
}

}  // namespace qvs

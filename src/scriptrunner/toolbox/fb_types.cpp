/*
 * Translates the numeric codes of server versions, column types and SQL security into text or
 * catalog numbers, and converts between text, optional booleans and a three-way integer. Apart
 * from the version list, which is built once and then shared, the functions keep no state and
 * depend only on their arguments. Codes without a match yield 0, an empty string or null rather
 * than an error.
 */
#include "scriptrunner/toolbox/fb_types.h"

#include "fb/field_type_text.h"
#include "fb/sql_type.h"

#include <array>
#include <cstdlib>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. C++ makes this initialization happen once even when several threads arrive together.
const base::StringList& ServerVersionNames() {
  static const base::StringList names = [] {
    base::StringList list;
    const std::pair<const char*, ServerCode> entries[] = {
        {"Unknown", ServerCode::kNone},          {"Firebird 1.0", ServerCode::kFB10},
        {"Firebird 1.5", ServerCode::kFB15},     {"Firebird 2.0", ServerCode::kFB20},
        {"Firebird 2.1", ServerCode::kFB21},     {"Firebird 2.5", ServerCode::kFB25},
        {"Firebird 3.0", ServerCode::kFB30},     {"Firebird 4.0", ServerCode::kFB40},
        {"InterBase 5.x", ServerCode::kIB5X},    {"InterBase 6.1", ServerCode::kIB61},
        {"InterBase 6.5", ServerCode::kIB65},    {"InterBase 7.0", ServerCode::kIB70},
        {"InterBase 7.1", ServerCode::kIB71},    {"InterBase 7.5", ServerCode::kIB75},
        {"InterBase 2007", ServerCode::kIB2007}, {"InterBase 2009", ServerCode::kIB2009},
        {"Yaffil 1.0", ServerCode::kYA10},
    };
    // The code travels as the item's object, so a version can be found from its name without
    // relying on the item's position.
    for (const auto& [name, code] : entries) {
      list.AddObject(name, static_cast<int>(code));
    }
    return list;
  }();
  return names;
}

// The catalog values are packed in the order fb::FieldTypeText expects. The server version matters
// only as a yes or no: kFB40 sets the last flag, and every other code, kNone included, clears it.
std::string IBTypeToStr(int field_type, int sub_type, int field_length, int scale, int segment_size,
                        int char_length, int precision, int dialect, bool with_size,
                        ServerCode server_version) {
  return fb::FieldTypeText(
      {fb::FieldTypeCodeOf(field_type), sub_type, field_length, scale, segment_size, char_length, precision},
      dialect, with_size, server_version == ServerCode::kFB40);
}

int SQLTypeToFieldType(int sql_type) {
  using fb::SqlType;
  using enum fb::FieldTypeCode;
  // Not a catalog code: the number the type of an untyped NULL parameter is known by.
  constexpr int kNullTypeNumber = 299;
  // Each SQL type stands here once, paired with its catalog number. A type added to fb::SqlType
  // needs a row of its own, or the function returns 0 for it.
  static constexpr std::pair<SqlType, int> kFieldTypes[] = {
      {SqlType::kVarying, fb::CatalogNumber(kVarchar)},
      {SqlType::kText, fb::CatalogNumber(kChar)},
      {SqlType::kDouble, fb::CatalogNumber(kDouble)},
      {SqlType::kFloat, fb::CatalogNumber(kFloat)},
      {SqlType::kLong, fb::CatalogNumber(kInteger)},
      {SqlType::kShort, fb::CatalogNumber(kSmallint)},
      {SqlType::kTimestamp, fb::CatalogNumber(kTimestamp)},
      {SqlType::kBlob, fb::CatalogNumber(kBlob)},
      {SqlType::kDFloat, fb::CatalogNumber(kDFloat)},
      {SqlType::kArray, fb::CatalogNumber(kArray)},
      {SqlType::kQuad, fb::CatalogNumber(kQuad)},
      {SqlType::kTime, fb::CatalogNumber(kTime)},
      {SqlType::kDate, fb::CatalogNumber(kDate)},
      {SqlType::kInt64, fb::CatalogNumber(kBigint)},
      {SqlType::kInt128, fb::CatalogNumber(kInt128)},
      {SqlType::kTimestampTz, fb::CatalogNumber(kTimestampTz)},
      {SqlType::kTimeTz, fb::CatalogNumber(kTimeTz)},
      {SqlType::kDecFloat16, fb::CatalogNumber(kDecFloat16)},
      {SqlType::kDecFloat34, fb::CatalogNumber(kDecFloat34)},
      {SqlType::kBoolean, fb::CatalogNumber(kBoolean)},
      {SqlType::kNull, kNullTypeNumber},
  };
  // The comparison is exact, so a type that still carries its null bit finds no row and gives 0.
  for (const auto& [type, field_type] : kFieldTypes) {
    if (static_cast<int>(type) == sql_type) {
      return field_type;
    }
  }
  return 0;
}

// An empty string stands for a value other than 1 or 2, so a caller can append the result without
// a test.
std::string SQLSecurityToStr(int value) {
  switch (value) {
    case 1:
      return "SQL SECURITY INVOKER";
    case 2:
      return "SQL SECURITY DEFINER";
    default:
      return std::string();
  }
}

// Keeps null apart from false, which a plain bool could not: StrToBoolVariant turns " true " into
// true and this gives 2, while "yes" becomes null and gives 0.
int VarToTriBool(std::optional<bool> value) {
  if (!value.has_value()) {
    return 0;
  }
  return *value ? 2 : 1;
}

std::optional<bool> StrToBoolVariant(std::string_view text) {
  const std::string value = base::Utf8UpperCase(base::Trim(text));
  if (value == "TRUE" || value == "1") {
    return true;
  }
  if (value == "FALSE" || value == "0") {
    return false;
  }
  return std::nullopt;
}

}  // namespace qvs

/*
 * Translates a model type into the field type, sizes, sub-type and scale the catalog stores. Most
 * types map straight through one switch. NUMERIC and DECIMAL first settle a precision, which then
 * picks the integer storage. A type code without a case comes back as a default CatalogType.
 */
#include "dbmodel/ddl/catalog_type.h"

#include <cstdlib>

#include "fb/field_type_codes.h"

namespace dbm {
namespace {

// NUMERIC and DECIMAL without a precision take the one their storage size implies.
int ExactPrecision(const TypeData& type) {
  // An explicit precision wins over the length. Without one, a length of 8 gives 15, and a length
  // other than 4 or 8 gives 0, meaning unknown.
  if (type.Precision != 0) {
    return type.Precision;
  }
  return type.Length == 4 ? 9 : (type.Length == 8 ? 15 : 0);
}

fb::FieldTypeCode ExactStorage(int precision) {
  // Precision 4 still fits a SMALLINT, 5 to 9 take an INTEGER, and 10 upwards a BIGINT.
  return precision <= 4 ? fb::FieldTypeCode::kSmallint
                        : (precision <= 9 ? fb::FieldTypeCode::kInteger : fb::FieldTypeCode::kBigint);
}

}  // namespace

CatalogType CatalogTypeOf(const TypeData& type) {
  CatalogType catalog;
  switch (type.TypeCode) {
    case kTypeSmallint:
      catalog.field_type = fb::FieldTypeCode::kSmallint;
      catalog.length = 2;
      break;
    case kTypeInteger:
      catalog.field_type = fb::FieldTypeCode::kInteger;
      catalog.length = 4;
      break;
    case kTypeFloat:
      catalog.field_type = fb::FieldTypeCode::kFloat;
      catalog.length = 4;
      break;
    case kTypeDate:
      catalog.field_type = fb::FieldTypeCode::kDate;
      catalog.length = 4;
      break;
    case kTypeTime:
      catalog.field_type = fb::FieldTypeCode::kTime;
      catalog.length = 4;
      break;
    case kTypeChar:
    case kTypeVarchar:
      catalog.field_type =
          type.TypeCode == kTypeChar ? fb::FieldTypeCode::kChar : fb::FieldTypeCode::kVarchar;
      // The model's single length fills both the byte and the character length; the character set
      // plays no part here.
      catalog.length = type.Length;
      catalog.char_length = type.Length;
      break;
    case kTypeDouble:
      catalog.field_type = fb::FieldTypeCode::kDouble;
      catalog.length = 8;
      break;
    case kTypeTimestamp:
      catalog.field_type = fb::FieldTypeCode::kTimestamp;
      catalog.length = 8;
      break;
    case kTypeBlob:
      catalog.field_type = fb::FieldTypeCode::kBlob;
      catalog.length = 8;
      catalog.sub_type = type.BlobSubType;
      // For a blob the model's Length is the segment size, not the size of the field.
      catalog.segment_size = type.Length;
      break;
    case kTypeNumeric:
    case kTypeDecimal: {
      const int precision = ExactPrecision(type);
      if (precision == 0) {
        // With no usable precision the result keeps its defaults, as for an unknown type.
        break;
      }
      catalog.field_type = ExactStorage(precision);
      // The length follows the chosen storage, not type.Length: precision 5 gives 4 bytes even if
      // the model says 8.
      catalog.length = catalog.field_type == fb::FieldTypeCode::kSmallint
                           ? 2
                           : (catalog.field_type == fb::FieldTypeCode::kInteger ? 4 : 8);
      catalog.sub_type = type.TypeCode == kTypeNumeric ? 1 : 2;
      catalog.precision = precision;
      // The catalog scale is negative for decimals, so a model scale of 2 or -2 becomes -2 either
      // way.
      catalog.scale = -std::abs(type.Scale);
      break;
    }
    case kTypeBigint:
      catalog.field_type = fb::FieldTypeCode::kBigint;
      catalog.length = 8;
      break;
    case kTypeBoolean:
      catalog.field_type = fb::FieldTypeCode::kBoolean;
      catalog.length = 1;
      break;
    case kTypeMoney:
    case kTypeNMoney:
      catalog.field_type = fb::FieldTypeCode::kBigint;
      catalog.length = 8;
      catalog.sub_type = type.TypeCode == kTypeMoney ? 5 : 4;
      catalog.scale = -std::abs(type.Scale);
      break;
    default:
      break;
  }
  return catalog;
}

}  // namespace dbm

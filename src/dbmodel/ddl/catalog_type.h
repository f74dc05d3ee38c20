#pragma once

#include "dbmodel/ddl/ddl_items.h"
#include "fb/field_type_codes.h"

namespace dbm {

// The catalog's description of a model type: field type code, sub-type, lengths, scale and
// precision as RDB$FIELDS holds them.
struct CatalogType {
  fb::FieldTypeCode field_type{};
  int sub_type = 0;
  int length = 0;
  int char_length = 0;
  int scale = 0;  // negative for decimals
  int precision = 0;
  int segment_size = 0;
};
CatalogType CatalogTypeOf(const TypeData& type);

}  // namespace dbm

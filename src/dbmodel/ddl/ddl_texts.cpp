// The type and trigger type texts of DDL items, as the catalog writes them.
#include "dbmodel/ddl/catalog_type.h"
#include "dbmodel/ddl/ddl_items.h"
#include "fb/field_type_text.h"
#include "fb/trigger_type.h"

namespace dbm {
std::string TypeText(const TypeData& type) {
  const CatalogType catalog = CatalogTypeOf(type);
  const std::string text =
      fb::FieldTypeText({catalog.field_type, catalog.sub_type, catalog.length, catalog.scale,
                         catalog.segment_size, catalog.char_length, catalog.precision},
                        3, true, false);
  return text.empty() ? "UNKNOWN" : text;
}

// The model numbers table trigger types from 0 where the catalog starts at 1; only the plain
// table forms the catalog itself would write are accepted.
std::string TriggerTypeText(std::int32_t code) {
  const std::int64_t catalog = std::int64_t{code} + 1;
  if (catalog < 1 || catalog > 114) {
    return {};
  }
  const fb::TriggerType type = fb::DecodeTriggerType(catalog);
  if (type.actions == 0 || fb::EncodeTriggerType(type) != catalog) {
    return {};
  }
  return fb::TriggerTypeText(catalog);
}

}  // namespace dbm

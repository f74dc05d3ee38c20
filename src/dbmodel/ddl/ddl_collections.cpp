/*
 * Adds key lookups and sorted loading of domains to the generic collection.
 */
#include "dbmodel/ddl/ddl_collections.h"

#include "base/text/ascii_case.h"
#include "base/text/collation.h"

namespace dbm {

TCKey* TCKeys::PrimaryKey() const {
  for (const auto& key : Items()) {
    if (key->Kind == kPrimaryKey) {
      return key.get();
    }
  }
  return nullptr;
}

bool TCKeys::IsForeignKeyColumn(std::string_view column) const {
  for (const auto& key : Items()) {
    if (key->Kind != kForeignKey) {
      continue;
    }
    for (const std::string& name : key->Columns) {
      // Letter case is ignored here, unlike in FindByName, which needs an exact match.
      if (base::AnsiSameText(name, column)) {
        return true;
      }
    }
  }
  return false;
}

void TCDomains::LoadFromStream(const ModelReader& in, const Chunk& record) {
  // The base load appends, so the sort also moves domains that were already in the list, and
  // indexes taken earlier may change.
  TCCollection::LoadFromStream(in, record);
  auto& items = MutableItems();
  std::stable_sort(items.begin(), items.end(), [](const auto& left, const auto& right) {
    return base::AnsiCompareText(left->Name, right->Name) < 0;
  });
}

}  // namespace dbm

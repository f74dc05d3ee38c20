/*
 * Defines and fills a small parent-key tree for tests: call OpenGroupTree first, then AppendGroups
 * as often as needed.
 */
#pragma once

#include <initializer_list>

#include "data/mem_tree.h"

// A goods-group tree in memory: OID, OPARENT, ONAME.
struct GroupRow {
  int oid;
  int parent;
  const char* name;
};

inline void OpenGroupTree(data::MemTree& tree) {
  tree.AddFieldDef({"OID", data::FieldKind::kInteger});
  tree.AddFieldDef({"OPARENT", data::FieldKind::kInteger});
  tree.AddFieldDef({"ONAME", data::FieldKind::kString, 40});
  tree.SetTreeFields("OID", "OPARENT");
  tree.Open();
}

// Rows are posted in list order, which sets their record indexes, and a parent key may name a
// later row.
inline void AppendGroups(data::MemTree& tree, std::initializer_list<GroupRow> rows) {
  for (const GroupRow& row : rows) {
    tree.Append();
    tree.FieldByName("OID").SetAsInteger(row.oid);
    tree.FieldByName("OPARENT").SetAsInteger(row.parent);
    tree.FieldByName("ONAME").SetAsString(row.name);
    tree.Post();
  }
}

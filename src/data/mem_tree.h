#pragma once

#include <set>
#include <string>
#include <vector>

#include "data/mem_table.h"

namespace data {

// An in-memory table read as a tree: each record's parent field names the key field of its parent.
// Records whose parent is missing (or that sit in a loop of parents) are roots. Positions are those
// of the visible records.
class MemTree : public MemTable {
 public:
  explicit MemTree(std::string name = {});

  void SetTreeFields(std::string key_field, std::string parent_field);
  const std::string& key_field() const { return key_field_; }
  const std::string& parent_field() const { return parent_field_; }

  // -1 for a root.
  int ParentOf(int row) const;
  // Children of a record in record order; row -1 gives the roots.
  const std::vector<int>& ChildrenOf(int row) const;
  int Depth(int row) const;

  // Appends a record under the record with the given key; the caller fills it and posts.
  void AppendChild(const fb::Value& parent_key);
  // Deletes the current record and everything below it.
  void DeleteNode();
  // Locates the record with the key.
  bool LocateKey(const fb::Value& key);

  bool IsExpanded(int row) const;
  void SetExpanded(int row, bool expanded);
  void ExpandAll();
  void CollapseAll();

 private:
  void Invalidate() { built_ = false; }
  void Build() const;
  std::string KeyText(int row) const;

  std::string key_field_;
  std::string parent_field_;
  std::set<std::string> expanded_;  // keys as text
  mutable bool built_ = false;
  mutable std::vector<int> parents_;
  mutable std::vector<std::vector<int>> children_;  // index row + 1
};

}  // namespace data

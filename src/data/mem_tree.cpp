/*
 * Derives a tree from flat records by matching each parent field to a key field as text. The
 * parent and child lists are a cache of row positions, built at the first question and dropped
 * when the data changes. Expansion is stored apart from it, by key text, so it outlasts rebuilds
 * and follows a record whose position moves.
 */
#include "data/mem_tree.h"

#include <map>

#include "data/data_error.h"

namespace data {

MemTree::MemTree(std::string name) : MemTable(std::move(name)) {
  AddListener([this](const DataEvent& e) {
    // The events named here leave the built tree in place; any other drops it. SetExpanded itself
    // sends kLayoutChanged, so opening a node costs no rebuild.
    if (e.kind != DataEvent::Kind::kCurrentChanged && e.kind != DataEvent::Kind::kStateChanged &&
        e.kind != DataEvent::Kind::kLayoutChanged && e.kind != DataEvent::Kind::kDestroyed) {
      Invalidate();
    }
  });
}

void MemTree::SetTreeFields(std::string key_field, std::string parent_field) {
  key_field_ = std::move(key_field);
  parent_field_ = std::move(parent_field);
  Invalidate();
}

// Null keys give empty text, so all records without a key share one expansion state.
std::string MemTree::KeyText(int row) const {
  const fb::Value& v = ValueAt(row, FieldByName(key_field_).index());
  return v.IsNull() ? std::string() : v.AsString();
}

void MemTree::Build() const {
  if (built_) {
    return;
  }
  const int count = RecordCount();
  parents_.assign(static_cast<std::size_t>(count), -1);
  // The extra slot, index 0, collects the roots and exists even when there are no records.
  children_.assign(static_cast<std::size_t>(count) + 1, {});
  if (count > 0) {
    const int key = FieldByName(key_field_).index();
    const int parent = FieldByName(parent_field_).index();
    std::map<std::string, int> by_key;
    for (int row = 0; row < count; ++row) {
      const fb::Value& k = ValueAt(row, key);
      if (!k.IsNull()) {
        // emplace keeps the first record of a duplicated key, so later duplicates never receive
        // children.
        by_key.emplace(k.AsString(), row);
      }
    }
    for (int row = 0; row < count; ++row) {
      const fb::Value& p = ValueAt(row, parent);
      if (p.IsNull()) {
        continue;
      }
      const auto it = by_key.find(p.AsString());
      // A record that names itself as parent stays a root.
      if (it != by_key.end() && it->second != row) {
        parents_[static_cast<std::size_t>(row)] = it->second;
      }
    }
    // A loop of parents would hide its members: the first member of each loop becomes a root.
    std::vector<char> state(static_cast<std::size_t>(count), 0);  // 0 new, 1 on the path, 2 done
    // Follows parents upward until a root or a row already seen. With parents 0 to 1, 1 to 2 and 2
    // to 0, the walk from 0 returns to 0 while it is still on the path, so row 0 is cut loose, 2
    // hangs under 0 and 1 under 2. Reaching a row marked 2 means the rest was checked earlier, so
    // each row is walked once.
    for (int start = 0; start < count; ++start) {
      std::vector<int> path;
      int row = start;
      while (row >= 0 && state[static_cast<std::size_t>(row)] == 0) {
        state[static_cast<std::size_t>(row)] = 1;
        path.push_back(row);
        row = parents_[static_cast<std::size_t>(row)];
      }
      if (row >= 0 && state[static_cast<std::size_t>(row)] == 1) {
        parents_[static_cast<std::size_t>(row)] = -1;
      }
      for (const int r : path) {
        state[static_cast<std::size_t>(r)] = 2;
      }
    }
    for (int row = 0; row < count; ++row) {
      children_[static_cast<std::size_t>(parents_[static_cast<std::size_t>(row)] + 1)].push_back(row);
    }
  }
  built_ = true;
}

int MemTree::ParentOf(int row) const {
  Build();
  return row >= 0 && row < static_cast<int>(parents_.size()) ? parents_[static_cast<std::size_t>(row)] : -1;
}

// The reference points into the cache, so it must not be kept across a data change. A row below -1
// wraps to a huge slot and gets the empty list.
const std::vector<int>& MemTree::ChildrenOf(int row) const {
  static const std::vector<int> kNone;
  Build();
  const auto slot = static_cast<std::size_t>(row + 1);
  return slot < children_.size() ? children_[slot] : kNone;
}

// The walk ends because Build has cut every loop of parents.
int MemTree::Depth(int row) const {
  int depth = 0;
  for (int p = ParentOf(row); p >= 0; p = ParentOf(p)) {
    ++depth;
  }
  return depth;
}

void MemTree::AppendChild(const fb::Value& parent_key) {
  Append();
  FieldByName(parent_field_).SetValue(parent_key);
}

void MemTree::DeleteNode() {
  if (!Active() || IsEmpty()) {
    throw Error(name() + ": Cannot perform this operation on an empty dataset");
  }
  CheckBrowseMode();
  // Keys of the node and its descendants, collected before any row moves.
  std::vector<fb::Value> keys;
  // A node's key is collected before those of its descendants, so the reverse pass below deletes
  // children first: node A with children B and C gives A, C, B and deletes B, C, A. Keys are used
  // because each deletion can shift row positions and invalidates the tree.
  std::vector<int> stack{RecNo()};
  const int key = FieldByName(key_field_).index();
  while (!stack.empty()) {
    const int row = stack.back();
    stack.pop_back();
    keys.push_back(ValueAt(row, key));
    for (const int child : ChildrenOf(row)) {
      stack.push_back(child);
    }
  }
  DisableControls();
  try {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      if (LocateKey(*it)) {
        Delete();
      }
    }
  } catch (...) {
    // Matches DisableControls when a deletion throws; records already deleted stay deleted.
    EnableControls();
    throw;
  }
  EnableControls();
}

bool MemTree::LocateKey(const fb::Value& key) {
  return Locate(key_field_, key);
}

bool MemTree::IsExpanded(int row) const {
  return expanded_.contains(KeyText(row));
}

void MemTree::SetExpanded(int row, bool expanded) {
  if (row < 0 || row >= RecordCount()) {
    return;
  }
  if (expanded) {
    expanded_.insert(KeyText(row));
  } else {
    expanded_.erase(KeyText(row));
  }
  Notify(DataEvent::Kind::kLayoutChanged, row);
}

void MemTree::ExpandAll() {
  for (int row = 0; row < RecordCount(); ++row) {
    expanded_.insert(KeyText(row));
  }
  Notify(DataEvent::Kind::kLayoutChanged);
}

void MemTree::CollapseAll() {
  // Also drops the keys of deleted records, which DeleteNode leaves in the set.
  expanded_.clear();
  Notify(DataEvent::Kind::kLayoutChanged);
}

}  // namespace data

#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dbmodel/ddl/ddl_items.h"
#include "dbmodel/file/model_stream.h"

namespace dbm {

// An ordered list of DDL items that owns them, with the upper-case option it copies into each.
template <typename T, std::int16_t ListTag, std::int16_t MemberTag>
class TCCollection {
 public:
  static constexpr std::int16_t kListTag = ListTag;
  static constexpr std::int16_t kMemberTag = MemberTag;

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  T* GetItem(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
  }
  // The first item of exactly that name.
  T* FindByName(std::string_view name) const {
    for (const auto& item : items_) {
      if (item->Name == name) {
        return item.get();
      }
    }
    return nullptr;
  }
  T& Add() {
    items_.push_back(std::make_unique<T>());
    items_.back()->UpperCaseNames = upper_case_;
    return *items_.back();
  }
  void Clear() { items_.clear(); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  const std::vector<std::unique_ptr<T>>& Items() const { return items_; }

  bool UpperCaseNames() const { return upper_case_; }
  void SetUpperCaseNames(bool option) {
    upper_case_ = option;
    for (const auto& item : items_) {
      item->UpperCaseNames = option;
    }
  }

  void SaveToStream(ModelWriter& out) const {
    const std::size_t mark = out.BeginRecord(ListTag);
    for (const auto& item : items_) {
      item->SaveToStream(out);
    }
    out.EndRecord(mark);
  }
  // Appends one item per member chunk; other chunks are skipped.
  void LoadFromStream(const ModelReader& in, const Chunk& record) {
    in.ReadRecord(record, [&](const Chunk& chunk) {
      if (chunk.tag == MemberTag) {
        Add().LoadFromStream(in, chunk);
      }
    });
  }

 protected:
  std::vector<std::unique_ptr<T>>& MutableItems() { return items_; }

 private:
  std::vector<std::unique_ptr<T>> items_;
  bool upper_case_ = false;
};

class TCFields : public TCCollection<TCField, 250, 300> {};

class TCIndexes : public TCCollection<TCIndex, 251, 450> {};

class TCKeys : public TCCollection<TCKey, 252, 350> {
 public:
  // The first primary key.
  TCKey* PrimaryKey() const;
  // True when a foreign key lists the column (any letter case).
  bool IsForeignKeyColumn(std::string_view column) const;
};

class TCChecks : public TCCollection<TCCheck, 253, 500> {};
class TCTriggers : public TCCollection<TCTrigger, 254, 400> {};

class TCDomains : public TCCollection<TCDomain, 255, 550> {
 public:
  // After reading, the domains are sorted by name in any letter case (equal names keep their order).
  void LoadFromStream(const ModelReader& in, const Chunk& record);
};

class TCProcedures : public TCCollection<TCProcedure, 256, 800> {};
class TCExceptions : public TCCollection<TCException, 257, 1000> {};
class TCGenerators : public TCCollection<TCGenerator, 258, 1100> {};

}  // namespace dbm

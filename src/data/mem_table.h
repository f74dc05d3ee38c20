#pragma once

#include <string>
#include <vector>

#include "data/dataset.h"

namespace data {

// A dataset that lives only in memory: fields declared by the program or copied from another
// dataset; posts and deletes change only the memory.
class MemTable : public DataSet {
 public:
  using DataSet::DataSet;

  struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::kString;
    int size = 0;
    int scale = 0;
  };

  // Declares a field; takes effect at the next Open.
  void AddFieldDef(FieldDef def);
  const std::vector<FieldDef>& field_defs() const { return defs_; }
  // Takes the fields (with their presentation) and the visible records of `source`, and opens.
  void CopyFrom(const DataSet& source);
  // Removes every record, keeps the table open.
  void EmptyTable();

 protected:
  void DoOpen() override;

 private:
  std::vector<FieldDef> defs_;
  std::vector<std::vector<fb::Value>> pending_rows_;
};

}  // namespace data

#pragma once

#include <cstddef>
#include <vector>

#include "fb/statement.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TBlockQuery;
class TVar;

// The INTO variables of a loop matched with their columns once, for the copy of each row: an
// integer column goes into a variable that keeps it as it is as a plain integer, with no value of
// the client's in between; every other column converts as FetchIntoVars does.
class RowTargets {
 public:
  // `whole_row`: a single variable takes the row as an array when the row has two columns or more.
  // `verify`: each integer column stored as it is is checked against the general conversion.
  RowTargets(const std::vector<TVar*>& targets, const std::vector<fb::ColumnInfo>& columns, bool whole_row,
             bool verify = false);

  void Store(const TBlockQuery& query) const;

 private:
  struct Target {
    TVar* var;
    std::size_t column;
    VarType integer;  // the kind an integer column goes in as; kEmpty: converted
  };

  std::vector<Target> targets_;
  TVar* whole_row_ = nullptr;
  bool verify_;
};

}  // namespace qvs

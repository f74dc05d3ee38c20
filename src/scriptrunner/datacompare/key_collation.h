#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "fb/statement.h"
#include "fb/value.h"
#include "scriptrunner/datacompare/comparer_job.h"
#include "scriptrunner/datacompare/comparison_side.h"
#include "scriptrunner/datacompare/select_text.h"

namespace qvs {

// The order of a pair's text keys that the target collates (UNICODE_CI makes 'abc' and 'ABC' one
// key): values whose bytes differ are compared by the target's server, under the target column's
// collation, since only the server knows it. Both sides are read in that order (PairSelect).
class KeyCollation {
 public:
  KeyCollation(ComparisonSide& target, const TxQVSDataComparerJob& job, const NameFormatter& format_name);
  KeyCollation(const KeyCollation&) = delete;
  KeyCollation& operator=(const KeyCollation&) = delete;
  ~KeyCollation();

  // The master's value of key column `key` against the target's (or two of one side): <0, 0 or >0.
  int Compare(std::size_t key, const fb::Value& a, const fb::Value& b);
  bool Collated(std::size_t key) const { return key < columns_.size() && columns_[key].compare != nullptr; }
  // The master's column has another collation than the target's: its own order and uniqueness do
  // not tell the target's, so the master's rows are checked against it one by one.
  bool MasterOrderedOtherwise(std::size_t key) const {
    return Collated(key) && columns_[key].master_otherwise;
  }

 private:
  struct Column {
    std::unique_ptr<fb::Statement> compare;
    bool master_otherwise = false;
  };

  ComparisonSide& target_;
  std::vector<Column> columns_;
};

}  // namespace qvs

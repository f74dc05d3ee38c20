#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scriptrunner/datacompare/comparer_job.h"
#include "scriptrunner/datacompare/comparer_options.h"
#include "scriptrunner/datacompare/comparison_run.h"
#include "scriptrunner/datacompare/key_collation.h"
#include "scriptrunner/datacompare/row_reader.h"
#include "scriptrunner/datacompare/select_text.h"
#include "scriptrunner/datacompare/sync_statements.h"

namespace qvs {

// The comparison of one pair: both sides read in key order and merged. Equal keys compare their
// rows column by column, the key's own bytes too (a key that the target's collation finds equal
// may be spelled otherwise); a key on one side only is a row to insert or to delete.
class PairComparison {
 public:
  // Opens both SELECTs, the target's first; errors of the server propagate. on_step runs after
  // every row read from either side; target_name formats a name for the target's statements.
  PairComparison(const TxQVSDataComparerOptions& options, ComparisonRun& run, TxQVSDataComparerJob& job,
                 TxQVSDataComparerStatistics& totals, std::function<void()> on_step,
                 const NameFormatter& target_name);

  const PairColumns& Columns() const { return columns_; }
  void Merge();
  // Statements produced for the pair.
  std::int64_t Produced() const { return produced_; }

 private:
  struct Side {
    ComparisonSide& connection;
    std::unique_ptr<RowReader> reader;
    const fb::Value* row = nullptr;
    std::vector<fb::Value> last_key;
    const char* name;
  };

  void Advance(Side& side);
  int CompareKeys(const fb::Value* master, const fb::Value* target);
  // The order of a side's row against the one it read before, as its SELECT orders them.
  int CompareToLast(const Side& side) const;
  // Fills changed_ with the columns to update; true when there is one.
  bool RowChanged(const fb::Value* master, const fb::Value* target);
  bool SameCell(const fb::Value* master, const fb::Value* target, std::size_t column);
  bool SameBlob(const fb::Value& master, const fb::Value& target, std::size_t column);
  void Produce(SyncStatement statement);

  const TxQVSDataComparerOptions& options_;
  ComparisonRun& run_;
  TxQVSDataComparerJob& job_;
  TxQVSDataComparerStatistics& totals_;
  std::function<void()> on_step_;
  Side master_;
  Side target_;
  PairColumns columns_;
  std::unique_ptr<KeyCollation> collation_;
  // Some key is compared by the target's server.
  bool collated_keys_ = false;
  // Per key column: equal keys may differ in how they are written.
  std::vector<bool> spelled_keys_;
  // The first column the row comparison looks at: the first such key, else the first after the key.
  std::size_t first_compared_ = 0;
  std::vector<bool> hash_columns_;
  std::vector<std::size_t> changed_;
  std::int64_t produced_ = 0;
};

}  // namespace qvs

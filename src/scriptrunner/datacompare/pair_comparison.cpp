/*
 * Merges the two sorted row streams of a pair and turns their differences into statements for the
 * output. The constructor opens both SELECTs and works out which columns are keys, hashes or data;
 * Merge() then starts the readers and holds one current row per side. Advance() moves a side on
 * and checks that its keys strictly rise, CompareKeys() tells which side is behind, and
 * RowChanged() leaves in changed_ the columns for the update. Columns are matched by position, so
 * both SELECTs must list them in the same order.
 */
#include "scriptrunner/datacompare/pair_comparison.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "scriptrunner/datacompare/cell_compare.h"

namespace qvs {
namespace {

constexpr std::size_t kPumpEverySteps = 1024;

// Which columns of a pair's SELECT hold BLOBs compared by their hash: those are read lazily,
// their content fetched only when a statement needs it.
std::vector<bool> LazyBlobColumns(const TxQVSDataComparerJob& job, bool use_hash) {
  // The flags follow the SELECT's layout: the keys, then the fields, with a hash column just
  // before each hashed BLOB. One key, a text and a hashed BLOB give false, false, false, true.
  std::vector<bool> lazy(job.MasterKeyFields.size(), false);
  for (const TableField& field : job.MasterFields) {
    const bool hashed = use_hash && field.type == fb::FieldTypeCode::kBlob;
    if (hashed) {
      lazy.push_back(false);
    }
    lazy.push_back(hashed);
  }
  return lazy;
}

std::string_view InMemory(const fb::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value.storage())) {
    return *text;
  }
  return value.Get<fb::Bytes>().data;
}

// The content of a cell, piece by piece: held in the row, or read from its side.
class CellPieces {
 public:
  CellPieces(ComparisonSide& side, const fb::Value& value, const fb::ColumnInfo& column) {
    if (value.Is<fb::BlobId>()) {
      pieces_ = side.OpenBlob(value.Get<fb::BlobId>(), column);
    } else {
      held_ = std::string(InMemory(value));
    }
  }
  std::optional<std::string> Next() {
    if (pieces_) {
      return pieces_->Next();
    }
    // The held content is given out once as a single piece; the exchange leaves nullopt, which
    // ends the sequence on the next call.
    return std::exchange(held_, std::nullopt);
  }

 private:
  std::unique_ptr<BlobPieces> pieces_;
  std::optional<std::string> held_;
};

// The two sides may cut the same content differently, so the overlap of the current pieces is
// compared and each side refills on its own. With pieces of 3 and 5 bytes, 3 are compared, then
// the first side fetches its next piece for the remaining 2. Empty pieces are passed over by the
// refill.
bool SameContent(CellPieces& a, CellPieces& b) {
  std::string piece_a;
  std::string piece_b;
  std::size_t at_a = 0;
  std::size_t at_b = 0;
  while (true) {
    if (at_a == piece_a.size()) {
      if (std::optional<std::string> next = a.Next()) {
        piece_a = std::move(*next);
        at_a = 0;
        continue;
      }
    }
    if (at_b == piece_b.size()) {
      if (std::optional<std::string> next = b.Next()) {
        piece_b = std::move(*next);
        at_b = 0;
        continue;
      }
    }
    const bool end_a = at_a == piece_a.size();
    const bool end_b = at_b == piece_b.size();
    // A side is at its end only if its refill above brought nothing. The contents are equal when
    // both end together; if one ends first, it is a mere prefix of the other.
    if (end_a || end_b) {
      return end_a && end_b;
    }
    const std::size_t n = std::min(piece_a.size() - at_a, piece_b.size() - at_b);
    if (std::memcmp(piece_a.data() + at_a, piece_b.data() + at_b, n) != 0) {
      return false;
    }
    at_a += n;
    at_b += n;
  }
}

}  // namespace

PairComparison::PairComparison(const TxQVSDataComparerOptions& options, ComparisonRun& run,
                               TxQVSDataComparerJob& job, TxQVSDataComparerStatistics& totals,
                               std::function<void()> on_step, const NameFormatter& target_name)
    : options_(options),
      run_(run),
      job_(job),
      totals_(totals),
      on_step_(std::move(on_step)),
      master_{*run.master, nullptr, nullptr, {}, "master"},
      target_{*run.target, nullptr, nullptr, {}, "target"} {
  collation_ = std::make_unique<KeyCollation>(*run.target, job, target_name);
  for (std::size_t i = 0; i < job.MasterKeyFields.size(); ++i) {
    collated_keys_ = collated_keys_ || collation_->Collated(i);
  }
  const std::vector<bool> lazy = LazyBlobColumns(job, run.use_hash);
  target_.reader = std::make_unique<RowReader>(target_.connection, job.TargetSelect, lazy);
  master_.reader = std::make_unique<RowReader>(master_.connection, job.MasterSelect, lazy);
  columns_.master = master_.reader->Columns();
  columns_.target = target_.reader->Columns();
  columns_.key_count = job.MasterKeyFields.size();
  // Keys that compare equal may still be written otherwise: texts (a case, trailing blanks) and
  // floating-point values (-0.0); other keys that compare equal are the same value.
  const auto spelled = [](fb::SqlType type) {
    return type == fb::SqlType::kText || type == fb::SqlType::kVarying || type == fb::SqlType::kFloat ||
           type == fb::SqlType::kDouble || type == fb::SqlType::kDFloat;
  };
  // Starts as "no key needs a look", which is the first column after the key. For keys INTEGER,
  // VARCHAR, INTEGER it drops to 1, and RowChanged() still skips column 2 through spelled_keys_.
  first_compared_ = columns_.key_count;
  for (std::size_t i = 0; i < columns_.key_count; ++i) {
    spelled_keys_.push_back(spelled(columns_.master.at(i).type) || spelled(columns_.target.at(i).type));
    if (spelled_keys_.back()) {
      first_compared_ = std::min(first_compared_, i);
    }
  }
  for (const fb::ColumnInfo& column : columns_.target) {
    const bool hash = run.use_hash && column.alias.starts_with(kHashColumnPrefix);
    hash_columns_.push_back(hash);
    // Hash and dummy columns serve the SELECT alone and are kept out of the statements written for
    // the target.
    columns_.written.push_back(!hash && column.alias != kDummyColumn);
    columns_.names.push_back(target_name(column.alias));
  }
}

void PairComparison::Advance(Side& side) {
  const std::size_t keys = columns_.key_count;
  if (side.row != nullptr) {
    // The key is copied before Next(), because the reader may release the batch that holds the
    // current row during that call.
    side.last_key.assign(side.row, side.row + keys);
  }
  side.row = side.reader->Next();
  // The first row has no predecessor to be checked against, and the end of the rows needs no
  // check.
  if (side.row == nullptr || side.last_key.empty()) {
    return;
  }
  int order = 0;
  if (collated_keys_) {
    order = CompareToLast(side);
  } else {
    for (std::size_t i = 0; i < keys && order == 0; ++i) {
      order = CompareKeyValues(side.row[i], side.last_key[i]);
    }
  }
  // A merge over rows out of order would turn rows present on both sides into inserts and deletes.
  if (order <= 0) {
    const std::string& table = &side == &master_ ? job_.MasterTable : job_.TargetTable;
    // Keys the master keeps apart may be one under the target's collation: that is where they clash.
    for (std::size_t i = 0; order == 0 && &side == &master_ && i < keys; ++i) {
      if (CompareKeyValues(side.row[i], side.last_key[i]) != 0) {
        throw std::runtime_error("Rows of table " + table +
                                 " in the master database have keys that are one key "
                                 "under the collation of the target's column " +
                                 job_.TargetKeyFields.at(i).name + " ('" + side.last_key[i].AsString() +
                                 "' and '" + side.row[i].AsString() + "'); the table cannot be compared");
      }
    }
    throw std::runtime_error("The rows of table " + table + " in the " + side.name +
                             " database do not come in the order of their key (" +
                             (order == 0 ? "the key is not unique" : "its values are ordered otherwise") +
                             "); the table cannot be compared");
  }
}

// Goes through the key columns until one decides. For most collated keys a mere difference counts
// as "greater", which spares a query to the server for each row read.
int PairComparison::CompareToLast(const Side& side) const {
  for (std::size_t i = 0; i < columns_.key_count; ++i) {
    const fb::Value& value = side.row[i];
    const fb::Value& last = side.last_key[i];
    int order = CompareKeyValues(value, last);
    if (order != 0 && collation_->Collated(i) && !value.IsNull() && !last.IsNull()) {
      // The server ordered the rows under the collation the comparison uses, and a side's own
      // unique key keeps them apart under it; unless the master collates otherwise than the target.
      order = &side == &master_ && collation_->MasterOrderedOtherwise(i) ? collation_->Compare(i, value, last)
                                                                         : 1;
    }
    if (order != 0) {
      return order;
    }
  }
  return 0;
}

int PairComparison::CompareKeys(const fb::Value* master, const fb::Value* target) {
  for (std::size_t i = 0; i < columns_.key_count; ++i) {
    int order = CompareKeyValues(master[i], target[i]);
    // Equal values never reach the server, so its query is paid only for collated texts that
    // differ. Nulls keep the order CompareKeyValues() gave them, since the server's CASE cannot
    // order them.
    if (order != 0 && collation_->Collated(i) && !master[i].IsNull() && !target[i].IsNull()) {
      order = collation_->Compare(i, master[i], target[i]);
    }
    if (order != 0) {
      return order;
    }
  }
  return 0;
}

bool PairComparison::SameBlob(const fb::Value& master, const fb::Value& target, std::size_t column) {
  if (master.IsNull() || target.IsNull()) {
    return master.IsNull() && target.IsNull();
  }
  // When both contents came with their rows they are compared in memory. If just one is an id, the
  // other is wrapped as a single piece, so a small BLOB can be compared with one left in the
  // database.
  if (!master.Is<fb::BlobId>() && !target.Is<fb::BlobId>()) {
    return InMemory(master) == InMemory(target);
  }
  CellPieces master_pieces(master_.connection, master, columns_.master[column]);
  CellPieces target_pieces(target_.connection, target, columns_.target[column]);
  return SameContent(master_pieces, target_pieces);
}

bool PairComparison::SameCell(const fb::Value* master, const fb::Value* target, std::size_t column) {
  const fb::ColumnInfo& master_column = columns_.master[column];
  const fb::ColumnInfo& target_column = columns_.target[column];
  if (master_column.type == fb::SqlType::kBlob || target_column.type == fb::SqlType::kBlob) {
    // The hash sits one column before its BLOB, so comparing the hashes decides the cell and the
    // BLOB's content is not fetched.
    if (run_.use_hash && column > 0 && hash_columns_[column - 1]) {
      return SameValue(master[column - 1], target[column - 1], false);
    }
    return SameBlob(master[column], target[column], column);
  }
  // CHAR on one side is enough: its values come padded with blanks, while a VARCHAR on the other
  // side does not.
  const bool fixed = master_column.type == fb::SqlType::kText || target_column.type == fb::SqlType::kText;
  return SameValue(master[column], target[column], fixed);
}

bool PairComparison::RowChanged(const fb::Value* master, const fb::Value* target) {
  changed_.clear();
  const std::size_t width = columns_.master.size();
  for (std::size_t i = first_compared_; i < width; ++i) {
    // Keys that cannot differ in spelling are already known to be equal here. Hash columns are
    // skipped because SameCell() uses them when it reaches their BLOB; on their own they are
    // nothing to update.
    if ((i < columns_.key_count && !spelled_keys_[i]) || hash_columns_[i] || SameCell(master, target, i)) {
      continue;
    }
    if (!options_.UpdateAllColumns) {
      changed_.push_back(i);
      continue;
    }
    for (std::size_t j = i; j < width; ++j) {
      if (!hash_columns_[j]) {
        changed_.push_back(j);
      }
    }
    break;
  }
  return !changed_.empty();
}

void PairComparison::Produce(SyncStatement statement) {
  ++produced_;
  run_.output->Pass(std::move(statement));
  // The sizes are copied after every statement, so the totals follow the files while the merge is
  // still running.
  if (run_.files) {
    totals_.ScriptFileSize = run_.files->ScriptFileSize();
    totals_.BlobFileSize = run_.files->BlobFileSize();
  }
}

// Both rows stay in place until the smaller key has been dealt with. Master keys 1, 2, 4 against
// target keys 2, 3, 4 give an insert of 1, a row comparison at 2, a delete of 3 and a row
// comparison at 4.
void PairComparison::Merge() {
  const TxQVSDataComparerOptions& options = options_;
  TxQVSDataComparerStatistics& totals = totals_;
  SyncStatementWriter& writer = *run_.writer;
  // The readers must run before the first Advance(): Next() waits for a batch that only the reader
  // thread delivers.
  target_.reader->Start();
  master_.reader->Start();
  Advance(master_);
  Advance(target_);
  std::size_t steps = 0;
  while (master_.row != nullptr || target_.row != nullptr) {
    // An exhausted side counts as being behind every key, so the rest of the master becomes
    // inserts and the rest of the target deletes.
    const int order = master_.row == nullptr   ? 1
                      : target_.row == nullptr ? -1
                                               : CompareKeys(master_.row, target_.row);
    if (order < 0 && options.ProcessINSERTs) {
      ++job_.Inserts;
      ++totals.TotalInserts;
      Produce(writer.Insert(master_.row, options.UseUpdateOrInsert));
    } else if (order > 0 && options.ProcessDELETEs) {
      ++job_.Deletes;
      ++totals.TotalDeletes;
      Produce(writer.Delete(target_.row));
    } else if (order == 0 && options.ProcessUPDATEs && RowChanged(master_.row, target_.row)) {
      // With UseUpdateOrInsert, changed_ only decides whether a statement is needed, and the whole
      // master row is written. Otherwise changed_ must be used now, as the next RowChanged()
      // clears it.
      ++job_.Updates;
      ++totals.TotalUpdates;
      Produce(options.UseUpdateOrInsert ? writer.Insert(master_.row, true)
                                        : writer.Update(master_.row, target_.row, changed_));
    }
    // Rows count as processed and the sides move on even when the options suppress the statement.
    // Equal keys advance both sides, which keeps the merge in step.
    if (order <= 0) {
      ++job_.MasterRecordsProcessed;
      ++totals.TotalMasterRecordsProcessed;
      Advance(master_);
    }
    if (order >= 0) {
      ++job_.TargetRecordsProcessed;
      ++totals.TotalTargetRecordsProcessed;
      Advance(target_);
    }
    on_step_();
    // QueueStatement() pumps by itself, but a long stretch of equal rows queues nothing; pumping
    // here still delivers the worker's reports and feeds it.
    if (run_.online && ++steps % kPumpEverySteps == 0) {
      run_.online->Pump();
    }
  }
}

}  // namespace qvs

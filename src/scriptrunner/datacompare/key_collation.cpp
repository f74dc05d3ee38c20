/*
 * Prepares one comparison statement for each key whose target column is collated, and runs it on
 * RDB$DATABASE, which has a single row, so that the server itself orders two values. Other keys
 * get an empty slot, which keeps positions in columns_ equal to key positions. The statements live
 * in the target's transaction, so they are built, run and destroyed under that side's lock.
 */
#include "scriptrunner/datacompare/key_collation.h"

#include <mutex>
#include <string>

#include "fb/error.h"

namespace qvs {

KeyCollation::KeyCollation(ComparisonSide& target, const TxQVSDataComparerJob& job,
                           const NameFormatter& format_name)
    : target_(target) {
  std::lock_guard lock(target_.Lock());
  for (const TableField& key : job.MasterKeyFields) {
    Column column;
    const TableField* target_field = job.Field(false, key.name);
    if (target_field != nullptr && target_field->Collated()) {
      const std::string a = UnderTargetCollation("?", *target_field, &key, format_name);
      const std::string& b = a;
      column.compare =
          std::make_unique<fb::Statement>(target_.Transaction(),
                                          "SELECT CASE WHEN " + a + " = " + b + " THEN 0 WHEN " + a + " < " +
                                              b + " THEN -1 ELSE 1 END FROM RDB$DATABASE",
                                          fb::StatementOptions{.named_params = false});
      column.master_otherwise = !key.SameCollation(*target_field);
    }
    columns_.push_back(std::move(column));
  }
}

KeyCollation::~KeyCollation() {
  // Clearing here destroys the statements while the lock is held; the vector's own destructor
  // would run after its release.
  std::lock_guard lock(target_.Lock());
  columns_.clear();
}

// Call it only where Collated() is true, otherwise the statement pointer is null. Settle nulls
// beforehand: a null makes both conditions unknown, and the CASE then answers 1.
int KeyCollation::Compare(std::size_t key, const fb::Value& a, const fb::Value& b) {
  fb::Statement& compare = *columns_.at(key).compare;
  std::lock_guard lock(target_.Lock());
  // Each marker is a parameter of its own: a and b twice over.
  compare.SetParam(std::size_t{0}, a);
  compare.SetParam(std::size_t{1}, b);
  compare.SetParam(std::size_t{2}, a);
  compare.SetParam(std::size_t{3}, b);
  compare.Execute();
  if (!compare.Fetch()) {
    throw fb::Error("the target database did not compare two key values");
  }
  const std::int64_t order = compare.Get(0).AsInt64();
  compare.Close();
  return static_cast<int>(order);
}

}  // namespace qvs

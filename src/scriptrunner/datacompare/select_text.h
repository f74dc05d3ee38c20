#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "scriptrunner/datacompare/comparer_job.h"
#include "scriptrunner/datacompare/comparer_options.h"

namespace qvs {

// Columns a pair's SELECTs carry only for the comparison.
inline constexpr std::string_view kHashColumnPrefix = "QVS$TDC$HASH_";
inline constexpr std::string_view kDummyColumn = "QVS$DUMMY_FIELD";

using NameFormatter = std::function<std::string(std::string_view)>;

// `operand` as text of the target key column's character set under its collation, long enough
// for either side's values: the form in which a collated key is ordered and compared.
std::string UnderTargetCollation(const std::string& operand, const TableField& target,
                                 const TableField* master, const NameFormatter& format_name);

// The ordered SELECT of one side of a pair. Both sides read the master's columns in the same
// order: the key, then the other stored columns (a BLOB preceded by its hash column when `hash`
// options are given), or the dummy column when there are none. Keys are ordered as the comparison
// sees them: text that the target collates (case-insensitive, dictionary) under the target's
// collation on both sides, other text by its UTF-8 bytes.
std::string PairSelect(const TxQVSDataComparerJob& job, bool master, const NameFormatter& format_name,
                       const TxQVSDataComparerOptions* hash);

}  // namespace qvs

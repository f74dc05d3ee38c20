#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scriptrunner/datacompare/table_catalog.h"

namespace qvs {

// One table pair of a comparison and what its comparison produced.
struct TxQVSDataComparerJob {
  // Written to the script, never handed to the online worker.
  bool NoOnlineSync = false;
  // Left out: a table is missing or has no unique key.
  bool Skipped = false;
  std::int64_t Inserts = 0;
  std::int64_t Updates = 0;
  std::int64_t Deletes = 0;
  std::int64_t MasterRecordsProcessed = 0;
  std::int64_t TargetRecordsProcessed = 0;
  // Key columns in key order, and the other stored columns in position order.
  std::vector<TableField> MasterKeyFields;
  std::vector<TableField> TargetKeyFields;
  std::vector<TableField> MasterFields;
  std::vector<TableField> TargetFields;
  std::string MasterTable;
  std::string TargetTable;
  std::string DeletesFileName;
  std::string WhereClause;
  std::string MasterSelect;
  std::string TargetSelect;

  std::int64_t Differences() const { return Inserts + Updates + Deletes; }
  // A column of one side by name, key or not; null when the side has none of that name.
  const TableField* Field(bool master, const std::string& name) const {
    for (const TableField& field : master ? MasterKeyFields : TargetKeyFields) {
      if (field.name == name) {
        return &field;
      }
    }
    for (const TableField& field : master ? MasterFields : TargetFields) {
      if (field.name == name) {
        return &field;
      }
    }
    return nullptr;
  }
};

// Counters of one run over all its pairs.
struct TxQVSDataComparerStatistics {
  std::int64_t QueueCount = 0;
  std::int64_t QueueExecuted = 0;
  std::int64_t ScriptFileSize = 0;
  std::int64_t BlobFileSize = 0;
  std::int64_t TotalInserts = 0;
  std::int64_t TotalUpdates = 0;
  std::int64_t TotalDeletes = 0;
  std::int64_t TotalMasterRecordsProcessed = 0;
  std::int64_t TotalTargetRecordsProcessed = 0;

  std::int64_t TotalDifferences() const { return TotalInserts + TotalUpdates + TotalDeletes; }
  std::int64_t TotalRecordsProcessed() const {
    return TotalMasterRecordsProcessed + TotalTargetRecordsProcessed;
  }
};

}  // namespace qvs

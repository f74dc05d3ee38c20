#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "scriptrunner/datacompare/comparison_side.h"
#include "scriptrunner/datacompare/script_files.h"
#include "scriptrunner/datacompare/sync_worker.h"

namespace qvs {

// One statement produced for a difference, with what decides where it may go.
struct SyncStatement {
  std::string text;
  SyncStatementKind kind = SyncStatementKind::kInsert;
  // Values of its parameter markers, for the online worker.
  std::vector<TThreadedStatementParam> params;
  bool uses_blob_file = false;
};

// The columns both sides read for a pair, in the order of their SELECTs: the key first.
struct PairColumns {
  std::vector<fb::ColumnInfo> master;
  std::vector<fb::ColumnInfo> target;
  std::size_t key_count = 0;
  // The column names as statements write them.
  std::vector<std::string> names;
  // Columns that exist only to compare (the hash columns, the dummy column) are not written.
  std::vector<bool> written;
};

// How values are written into the statements.
struct LiteralSettings {
  bool to_file = false;
  bool sync_online = false;
  bool blobs_as_hex = false;
  // The target takes x'..' literals.
  bool hex_octets = true;
  // Longest hexadecimal BLOB literal the target reads, in bytes; 0 for none.
  std::int64_t blob_hex_limit = 0;
  bool include_old_values = false;
  bool include_milliseconds = false;
};

// Writes the DELETE, INSERT (or UPDATE OR INSERT) and UPDATE statements of a pair. Every value
// becomes a literal that reads back exactly; BLOBs (and OCTETS text where the target takes no
// hexadecimal literals) become short hexadecimal literals, references into the BLOB file, or
// parameters of the online worker.
class SyncStatementWriter {
 public:
  SyncStatementWriter(LiteralSettings settings, SyncScriptFiles* files, ComparisonSide& master);

  void BeginPair(const PairColumns& columns, std::string target_table);
  SyncStatement Delete(const fb::Value* target_row);
  // The head is built by the first statement of the pair and reused.
  SyncStatement Insert(const fb::Value* master_row, bool update_or_insert);
  SyncStatement Update(const fb::Value* master_row, const fb::Value* target_row,
                       const std::vector<std::size_t>& changed);

  std::int64_t BlobValuesWritten() const { return blob_values_written_; }

 private:
  std::string FieldValueToSQL(const fb::Value& value, const fb::ColumnInfo& column,
                              const fb::ColumnInfo& other, SyncStatement& statement);
  std::string BlobValueToSQL(const fb::Value& value, const fb::ColumnInfo& column, SyncStatement& statement);
  std::string OldValueText(const fb::Value& value, std::size_t column, bool& trimmed);
  std::string KeyConditions(const fb::Value* row, const std::vector<fb::ColumnInfo>& columns,
                            SyncStatement& statement);
  // The content of a master cell when it is shorter than `limit` bytes.
  std::optional<std::string> ContentBelow(const fb::Value& value, const fb::ColumnInfo& column,
                                          std::int64_t limit);
  std::string WholeContent(const fb::Value& value, const fb::ColumnInfo& column);

  LiteralSettings settings_;
  SyncScriptFiles* files_;
  ComparisonSide& master_;
  const PairColumns* columns_ = nullptr;
  std::string target_table_;
  std::string insert_head_;
  std::int64_t blob_values_written_ = 0;
};

}  // namespace qvs
